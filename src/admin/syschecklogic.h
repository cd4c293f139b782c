#pragma once
// The system check (sysCheck) without its window: the checks of the server machine and
// of the application schemas, and the two plain-text reports they write.
//
// The backup-history report: the organisation's header, then the newest "SHRANI.HST"
// found on drives C: and D: (its text holding "NEUSPEŠNO" is a problem), or a line that
// none was found (a problem). The system report: the header, then sections, each a
// heading, a line of 74 underscores, its lines and (most) three empty lines: the Oracle
// installation and archiving, disk space, the VLMR tablespaces, the disabled foreign
// keys of VLMR and KORNAB, the executed scripts of the script registry and the row count
// of every VLMR and KORNAB table, largest first. A problem puts "!" into the report's
// file name. Both texts are Slovenian in either language and are written in UTF-8.
//
// The machine this program runs on stands in for the database server's Windows machine:
// drive X: is the folder the Windows path "X:\" names (platform/paths.h), its space that
// of the file system holding it (QStorageInfo); the Oracle home is $ORACLE_HOME.
//
// The tablespace section lists a full tablespace (one without free extents) with 0 free
// and sorts by the free space as a number. An archiving state the server does not give
// (the parameter is missing) is shown as unknown, not as switched on.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MainContext;
class OracleDataSet;
struct TTableInfo;

namespace admin::syscheck {

// Colours of the state labels: the window-text colour, red 255, green 32768.
enum class StateColour { Normal, Red, Green };

// The labels the check reports to (the window's state labels, by component name).
class StateSink {
public:
    virtual ~StateSink() = default;
    // Sets the label's font colour and, when a text is given, its text; the window
    // repaints before the check goes on.
    virtual void showCheckState(const char* label, StateColour colour, const std::optional<QString>& text = {}) = 0;
    // The label's background turns red (a problem of the backup history).
    virtual void markProblem(const char* label) = 0;
};

struct DriveSpace {
    qint64 freeMb = 0;
    qint64 totalMb = 0;
};

// What the check reads of the machine besides files; tests replace it.
class Environment {
public:
    virtual ~Environment() = default;
    // The Oracle home (the value ORACLE_HOME under SOFTWARE\ORACLE\HOME0 on the server's
    // Windows): $ORACLE_HOME here; empty when it is not set.
    virtual QString readOracleHome() const;
    // Free and total space of a drive in whole megabytes: of the file system that holds
    // the drive's folder; 0 and 0 when the folder does not exist.
    virtual DriveSpace driveSpace(QChar drive) const;
};

struct FoundFile {
    QString path;  // local path
    QDateTime modified;
};

// Every file named `name` (any letter case) in the folder (a Windows or local path), with
// its modification time and path; with recurse also in every subfolder, depth first,
// names in order (links to folders are not followed).
void collectFiles(const QString& folder, const QString& name, bool recurse, QList<FoundFile>& list);

// The newest of the files; the first one found among files of the same time.
std::optional<FoundFile> newestFile(const QList<FoundFile>& files);

struct FileSizes {
    qint64 bytes = 0;
    int count = 0;
};
// Total size and number of the files of the folder whose names match the wildcard
// ("*.*" is every file).
FileSizes sumFileSizes(const QString& folder, const QString& mask);

// The drives of the data files (the file names in name order): two blanks and a file's
// first character whenever its first two characters differ from the previous file's;
// then the Oracle home's first character the same way when the list lacks it (letters
// compared without regard to case; nothing for an empty home).
QString dataFileDrives(const QStringList& fileNames, const QString& oracleHome);
// Whether a drive letter is in such a list (without regard to case).
bool onDriveList(const QString& drives, QChar drive);

// A whole number with thousands separators ("1,234,567").
QString withThousands(qint64 n);

// The archive path: the Oracle home followed by standby_archive_dest from its 14th
// character on (at most 100 characters), upper-cased.
QString archivePath(const QString& oracleHome, const QString& standbyArchiveDest);

enum class Archiving { On, Off, Unknown };
// The state of log_archive_start: "TRUE" on, "FALSE" off (any letter case), anything
// else (the parameter is missing) unknown.
Archiving archivingState(const QString& logArchiveStart);

// The lines of the tables by falling count: name, five blanks, three tabs, count; equal
// counts keep their order.
QStringList tablesByCount(const std::vector<TTableInfo>& tables);

// The check itself, on the main window's session and its scratch data sets quDynSistem
// and quDynSistem1. It goes a read of the database at a time: next() does the work up to
// the next read and gives it (its data set set up, not yet open); whoever opens it (on a
// worker, or at once) then calls its rows() with the data set open, or, when the open
// failed, failed() for a read that tolerates that (the parameter reads); any other
// database error ends the run where it is. nullopt: the run has ended (finished() tells
// whether both reports were written).
class SystemCheck {
public:
    SystemCheck(MainContext& main, const Environment& environment, StateSink& sink);
    ~SystemCheck();

    struct Read {
        OracleDataSet* dataSet = nullptr;
        std::function<void()> rows;
        std::function<void()> failed;  // empty: a failure ends the run
    };
    // The whole check: the backup history to `historyName`, then the system report to
    // `reportName` + ("!" on a problem) + ".txt".
    void begin(const QString& reportName, const QString& historyName);
    std::optional<Read> next();
    // Both files were written.
    bool finished() const { return saved_; }
    // The same check at once, each read opened here. False when a file cannot be written;
    // a database error reaches the caller.
    bool buildSystemReport(const QString& reportName, const QString& historyName);

    // The backup-history report, saved to upper(name) + ("!" on a problem) + ".txt".
    // False when the file cannot be written (the report says so).
    bool findNewestBackupHistory(const QString& name);

    // Where the last report was written (local path), whether it had a problem, and the
    // lines of the system report as they were saved.
    QString savedTo;
    bool problem = false;
    QStringList report;

private:
    // What comes before the next read, and the read (none: the stage only works; stop:
    // the run ends).
    struct Stage {
        std::optional<Read> read;
        bool stop = false;
    };
    using StageFn = std::function<Stage()>;
    void heading(const QString& text);
    void threeEmptyLines();
    Read parameterRead(const QString& name, QString& value);
    Read query(OracleDataSet* ds, const QString& sql, std::function<void()> rows);
    bool save(const QString& fileName);
    void plan(const QString& reportName, const QString& historyName);

    MainContext& main_;
    const Environment& environment_;
    StateSink& sink_;
    std::deque<StageFn> stages_;
    bool saved_ = false;
    // What the stages pass on.
    struct Found;
    std::unique_ptr<Found> found_;
};

}  // namespace admin::syscheck
