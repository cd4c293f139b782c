#pragma once
// Names that a statement has to write in double quotes, for the tables of cases of the
// windows that put names into statements. Each comes with the object that the name
// written without quotes would reach instead ("" when it reaches none but fails), so
// that a test can show that the statement acted on the named object and on no other.
#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

struct AwkwardName {
    const char* label;  // what the case is about
    QString name;       // as the dictionary holds it
    QString decoy;      // what the name reads as without quotes ("" none)
};

inline const std::vector<AwkwardName>& awkwardNames()
{
    static const std::vector<AwkwardName> names = {
        {"plain", "PLAIN_T", ""},
        {"mixed case", "Mixed_T", "MIXED_T"},
        {"small letters", "lower_t", "LOWER_T"},
        {"blank", "WITH BLANK", ""},
        {"quote inside", "O'Brien", ""},
        {"comment inside", "CUT--OFF", "CUT"},
        {"reads as SQL", "PLAIN_T TO PUBLIC --", "PLAIN_T"},
    };
    return names;
}

// Every name of the cases and every decoy, once each.
inline QStringList awkwardObjects()
{
    QStringList all;
    for (const AwkwardName& n : awkwardNames())
        for (const QString& s : {n.name, n.decoy})
            if (!s.isEmpty() && !all.contains(s))
                all << s;
    return all;
}

}  // namespace testsupport
