/*
 * Reads version markers out of source lines and trigger bodies, turns records into
 * TYPE#NAME#VERSION#TIMESTAMP# lines and back, and compares a version file with the records read
 * from the database. Every step filters by the same comma-separated type list through typeChosen.
 * compare sets inFile on each record that a file line matches, and its second loop reports the
 * records still unmarked, so the records must enter a compare with inFile false.
 */
#include "sqltools/checkverlogic.h"

namespace checkver {

namespace {

const QString kMarker = QStringLiteral("ZAQI_VERSION");
constexpr int kFieldLength = 100;
constexpr int kTriggerWindow = 50;

// Six characters from the "V" of the first "'V", else from the start.
QString versionIn(const QString& text)
{
    // The cut starts one past the quote, on the "V". For "v := 'V01.02';" it yields "V01.02".
    // Without "'V" it yields the first six characters, and mid returns fewer when the text is
    // shorter.
    const qsizetype p = text.indexOf(QStringLiteral("'V"));
    return text.mid(p < 0 ? 0 : p + 1, 6);
}

}  // namespace

bool typeChosen(const QString& type, const QString& typeList)
{
    // Appending "," to both sides keeps a type from matching a longer name. "PACKAGE," is not
    // found in "PACKAGE BODY,", while type "PACKAGE" with list "FUNCTION,PACKAGE" matches through
    // "FUNCTION,PACKAGE,".
    return (typeList + u',').contains(type + u',');
}

QString markerVersion(const QString& line) { return versionIn(line); }

QString triggerVersion(const QString& body)
{
    const qsizetype at = body.indexOf(kMarker);
    if (at < 0)
        return {};
    // The "'V" must lie within 50 characters of the marker's start. Otherwise versionIn falls back
    // to the window's first six characters, "ZAQI_V".
    return versionIn(body.mid(at, kTriggerWindow));
}

void setVersion(std::vector<VerRecord>& records, const QString& type, const QString& name, const QString& version)
{
    for (VerRecord& r : records) {
        // Only the first record with this type and name is updated, and any later duplicate keeps
        // its version.
        if (r.type == type && r.name == name) {
            r.version = version;
            return;
        }
    }
}

std::optional<VerLine> parseVerLine(const QString& line)
{
    QStringList fields;
    qsizetype from = 0;
    // Text after the fourth "#" is ignored. Each field is cut to 100 characters before it is
    // stored.
    for (int i = 0; i < 4; ++i) {
        const qsizetype hash = line.indexOf(u'#', from);
        if (hash < 0)
            return std::nullopt;
        fields << line.mid(from, hash - from).left(kFieldLength);
        from = hash + 1;
    }
    return VerLine{fields[0], fields[1], fields[2], fields[3]};
}

QString verLine(const VerRecord& record)
{
    const QString version = record.version.isEmpty() ? kNoVersion : record.version;
    return record.type + u'#' + record.name + u'#' + version + u'#' + record.timestamp + u'#';
}

QStringList verFileLines(const std::vector<VerRecord>& records, const QString& typeList)
{
    QStringList lines;
    for (const VerRecord& r : records)
        if (typeChosen(r.type, typeList))
            lines << verLine(r);
    return lines;
}

std::vector<ResultRow> compare(std::vector<VerRecord>& records, const QStringList& fileLines,
                               const QString& typeList, bool compareTimestamp, const QString& notExisting)
{
    std::vector<ResultRow> rows;
    for (const QString& text : fileLines) {
        const std::optional<VerLine> line = parseVerLine(text);
        if (!line || !typeChosen(line->type, typeList))
            continue;
        VerRecord* found = nullptr;
        for (VerRecord& r : records) {
            if (r.type == line->type && r.name == line->name) {
                found = &r;
                break;
            }
        }
        if (found) {
            // A record with no marker adds no row, even when the file expects a version. It is
            // still marked inFile below, so the second loop does not report it either.
            if (found->version != kNoVersion) {
                if (found->version != line->version)
                    rows.push_back({line->type, line->name, line->version, found->version});
                else if (compareTimestamp && found->timestamp < line->timestamp)
                    rows.push_back({line->type, line->name, line->timestamp, found->timestamp});
            }
            found->inFile = true;
        } else if (line->version != kNoVersion && line->version != QLatin1String("V00.00")) {
            // The same text in both languages.
            rows.push_back({line->type, line->name, line->version, QStringLiteral("not EXIST")});
        }
    }
    // These are the database objects of a chosen type that have a marker but that no file line
    // matched.
    for (const VerRecord& r : records) {
        if (!r.inFile && typeChosen(r.type, typeList) && r.version != kNoVersion)
            rows.push_back({r.type, r.name, notExisting, r.version});
    }
    return rows;
}

std::vector<ResultRow> versionRows(const std::vector<VerRecord>& records, const QString& typeList)
{
    std::vector<ResultRow> rows;
    QString lastType;
    bool first = true;
    for (const VerRecord& r : records) {
        if (!typeChosen(r.type, typeList))
            continue;
        // The type is blanked while it repeats. PACKAGE, PACKAGE, FUNCTION is shown as "PACKAGE",
        // "", "FUNCTION".
        rows.push_back({first || r.type != lastType ? r.type : QString(), r.name, QString(), r.version});
        lastType = r.type;
        first = false;
    }
    return rows;
}

}  // namespace checkver
