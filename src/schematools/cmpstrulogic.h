#pragma once
// What the structure comparison (cmpstru.h) computes without widgets: taking a snapshot
// from the server's ZAQI_UTIL.PCKSTRUKTURE, comparing a reference snapshot with a current
// one into difference entries, the grid's and the difference file's texts.
//
// A snapshot is a sequence of blocks: a header line "###TYPE#NAME#", then the object's
// lines up to the next "###"; "###END##" ends it. In a TABLE block each line is a name
// (column, constraint, index) and its definition; "#CON" announces the constraints,
// "#IND" the indexes; lines of system-generated names ("SYS_") are not compared. Blocks
// of other types are compared as a whole.
//
// Both texts are brought to one line end before they are compared, so a snapshot from a
// file (CR LF), from an editor (LF) or with CR alone compares the same. Table lines are
// matched as whole lines, each current line at most once; a reference line that has no
// equal is looked up by its first word at the start of a current line.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

class OracleSession;

namespace cmpstru {

// One difference: the object's type and name and the difference text (lines separated
// by CR LF).
struct tipError {
    QString tip;
    QString ime;
    QString napaka;
    bool operator==(const tipError&) const = default;
};

// The texts a comparison writes, in the session's language.
struct CompareTexts {
    QString notExists = QStringLiteral("DOES NOT EXISTS");
    QString notEqual = QStringLiteral("NOT EQUAL");
    static CompareTexts forLanguage(bool slovenian);
};

constexpr int kMaxEntries = 500;

struct Comparison {
    std::vector<tipError> entries;
    bool limitReached = false;  // a further difference was refused: the comparison stopped
};

// Compares the reference snapshot with the current one, block by block of the reference.
Comparison compareSnapshots(const QString& reference, const QString& current, const CompareTexts& texts = {},
                            int limit = kMaxEntries);

// The difference text of one block's two bodies (leading blanks and line breaks already
// removed, lines separated by LF); empty when they are equal.
QString compareBodies(const QString& type, const QString& reference, const QString& current,
                      const CompareTexts& texts = {});

// The type and the name of a header line "###TYPE#NAME#".
tipError headerParts(QStringView header);

// The text of an entry's third grid column: the first line of its difference, followed
// by " ....." when it has more lines.
QString gridText(const tipError& entry);
// The difference text for a memo (lines separated by LF).
QString memoText(const tipError& entry);

// The difference file (.dfr): the organisation header's lines, then per entry a line
// of type, " ", name and two blanks, followed by the lines of its difference, each
// indented by six blanks.
QStringList differenceFileLines(const QStringList& header, const std::vector<tipError>& entries);

// Taking a snapshot: GETALLSTRUCTURE(user, name, type) prepares it on the session,
// GETFROMTABLE hands out its lines until "NULL". The type "ALL" (or empty) asks for
// every type. `progress` (if set) is told the number of lines read so far, now and
// then, on the calling thread; `cancel` (if set) stops the reading. Stops with an
// error after maxLines lines (a package that never says "NULL"). Server errors
// (ora::OracleError) reach the caller.
struct SnapshotRequest {
    QString user;
    QString name;
    QString type;
};
QStringList takeSnapshot(OracleSession* session, const SnapshotRequest& request,
                         const std::function<void(int)>& progress = {}, const std::atomic<bool>* cancel = nullptr,
                         int maxLines = 10'000'000);

}  // namespace cmpstru
