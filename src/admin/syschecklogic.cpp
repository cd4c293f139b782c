/*
 * Implements the system check without its window: free helpers that read drives, files and
 * parameter texts, and SystemCheck, which runs the check as a queue of stages. begin() resets the
 * state and plan() fills stages_ with closures; next() runs plain work stages until one yields a
 * Read, whose data set the caller opens before calling its rows() or, on a tolerated error,
 * failed(). Stages pass values on through *found_ and through report, problem and saved_, so a
 * later stage relies on fields that an earlier read's rows() filled. buildSystemReport drives the
 * same queue at once; the backup-history file is written first and the system report last.
 */
#include "admin/syschecklogic.h"

#include "oracle/common/error.h"
#include "oracle/oracledataset.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/maincontext.h"
#include "shell/textops.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <algorithm>

namespace admin::syscheck {

namespace {

// The backup-history file name, matched in any letter case by collectFiles.
const QString kHistoryFile = QStringLiteral("SHRANI.HST");
// 1024 * 1024 bytes; divisions by it truncate, so 1.5 MB of space shows as 1.
constexpr qint64 kMegabyte = 1048576;
constexpr qint64 kFullDriveMb = 50;  // less free than this on a data drive is a problem

// Runs a query on a scratch data set (its variables dropped).
QString text(OracleDataSet* ds, const char* column) { return ds->fieldByName(QLatin1String(column)).asString(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The machine

QString Environment::readOracleHome() const { return QString::fromLocal8Bit(qgetenv("ORACLE_HOME")); }

// Both failure cases return {}, that is 0 free and 0 total, so a missing drive reads as full and
// is left out of the disk section.
DriveSpace Environment::driveSpace(QChar drive) const
{
    const QString folder = platform::localPath(QString(drive) + QStringLiteral(":\\"));
    if (!QFileInfo(folder).isDir())
        return {};
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return {};
    return {storage.bytesAvailable() / kMegabyte, storage.bytesTotal() / kMegabyte};
}

// A folder's own files are appended before its subfolders are entered, and entries come sorted by
// name, so the list order is deterministic for newestFile's tie rule.
void collectFiles(const QString& folder, const QString& name, bool recurse, QList<FoundFile>& list)
{
    const QDir dir(platform::localPath(folder));
    if (!dir.exists())
        return;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.isFile() && entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            list.append({entry.filePath(), entry.lastModified()});
    // Symbolic links to folders are skipped below so that a link loop cannot recurse forever.
    if (!recurse)
        return;
    for (const QFileInfo& entry : entries)
        if (entry.isDir() && !entry.isSymLink())
            collectFiles(entry.filePath(), name, true, list);
}

// The comparison is strict, so among files with the same time the earliest in the list wins: times
// 5, 9, 9 keep the first 9.
std::optional<FoundFile> newestFile(const QList<FoundFile>& files)
{
    std::optional<FoundFile> newest;
    for (const FoundFile& f : files)
        if (!newest || f.modified > newest->modified)
            newest = f;
    return newest;
}

// Only the folder itself is summed, not its subfolders; a missing folder gives 0 bytes and 0
// files.
FileSizes sumFileSizes(const QString& folder, const QString& mask)
{
    FileSizes sizes;
    const QDir dir(platform::localPath(folder));
    if (!dir.exists())
        return sizes;
    // Qt's wildcard "*.*" matches only names that contain a dot, so it is widened to "*" to count
    // every file.
    const QString filter = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    for (const QFileInfo& f : dir.entryInfoList({filter}, filters)) {
        sizes.bytes += f.size();
        ++sizes.count;
    }
    return sizes;
}

// ---------------------------------------------------------------------------------------
// Texts

QString dataFileDrives(const QStringList& fileNames, const QString& oracleHome)
{
    // Only a file's predecessor is compared, so the skipping relies on the names arriving sorted.
    // Example: "C:\a", "C:\b", "D:\c" with home "E:\ora" give "  C  D  E".
    QString drives;
    QString previous;
    for (const QString& file : fileNames) {
        if (file.isEmpty() || file.left(2) == previous)
            continue;
        previous = file.left(2);
        drives += QStringLiteral("  ") + file.at(0);
    }
    // The home is added only when it is not empty, since at(0) needs a character; its letter is
    // found in the list without regard to case.
    if (!oracleHome.isEmpty() && !onDriveList(drives, oracleHome.at(0)))
        drives += QStringLiteral("  ") + oracleHome.at(0);
    return drives;
}

// A plain substring test on the list's text: each entry is one character, so any letter match
// counts.
bool onDriveList(const QString& drives, QChar drive) { return drives.contains(drive, Qt::CaseInsensitive); }

QString withThousands(qint64 n)
{
    // A fixed US-English locale keeps the comma separators independent of the system locale:
    // 1234567 gives "1,234,567".
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(n);
}

QString archivePath(const QString& oracleHome, const QString& standbyArchiveDest)
{
    // mid past the end gives an empty string, so a destination shorter than 14 characters leaves
    // just the upper-cased home.
    return (oracleHome + standbyArchiveDest.mid(13, 100)).toUpper();
}

Archiving archivingState(const QString& logArchiveStart)
{
    // Surrounding blanks and letter case are ignored; an empty value, as a failed parameter read
    // leaves it, is Unknown.
    const QString state = logArchiveStart.trimmed().toUpper();
    if (state == QLatin1String("TRUE"))
        return Archiving::On;
    if (state == QLatin1String("FALSE"))
        return Archiving::Off;
    return Archiving::Unknown;
}

QStringList tablesByCount(const std::vector<TTableInfo>& tables)
{
    // The sort runs on a copy; stable_sort keeps tables with equal counts in the order they were
    // counted, e.g. counts 5, 9, 5 give 9, then the first 5, then the second.
    std::vector<TTableInfo> sorted = tables;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TTableInfo& a, const TTableInfo& b) { return a.Count > b.Count; });
    QStringList lines;
    for (const TTableInfo& t : sorted)
        lines << t.Name + QStringLiteral("     \t\t\t") + QString::number(t.Count);
    return lines;
}

// ---------------------------------------------------------------------------------------
// The check

struct SystemCheck::Found {
    // The Oracle home upper-cased, filled by the first read stage.
    QString home;
    QString logArchiveStart;
    // Raw parameter values; empty when their read failed.
    QString standbyDest;
    // The dataFileDrives list, used by the disk-space step to decide which full drives are
    // problems.
    QString drives;
    QStringList dataFiles;
    // Set by any disabled foreign-key row; turned into a problem one stage later.
    bool disabled = false;
    std::vector<TTableInfo> tables;
    // Filled by the table query's rows() before the count stages are queued.
    std::vector<std::pair<QString, QString>> toCount;  // owner, table
};

// found_ is allocated once here; stages capture a reference to *found_, which stays valid for the
// object's life.
SystemCheck::SystemCheck(MainContext& main, const Environment& environment, StateSink& sink)
    : main_(main), environment_(environment), sink_(sink), found_(std::make_unique<Found>())
{
}

SystemCheck::~SystemCheck() = default;

void SystemCheck::heading(const QString& text)
{
    // Every section heading is followed by a line of 74 underscores.
    report << text << QString(74, u'_');
}

void SystemCheck::threeEmptyLines() { report << QString() << QString() << QString(); }

// A parameter of the instance; empty when the server gives none or the read fails.
SystemCheck::Read SystemCheck::parameterRead(const QString& name, QString& value)
{
    // The value is bound by reference, so it must outlive the Read; the callers pass fields of
    // *found_.
    OracleDataSet* ds = main_.quDynSistem;
    ds->close();
    ds->deleteVariables();
    ds->setSql(QStringLiteral("select value from v$parameter where name=:name"));
    ds->declareVariable(QStringLiteral("name"), VariableType::String);
    ds->setVariable(QStringLiteral("name"), name);
    return {ds,
            [ds, &value] {
                // A parameter the server does not list gives no row and so an empty value; closing
                // frees quDynSistem for the next read.
                value = ds->isEmpty() ? QString() : text(ds, "VALUE");
                ds->close();
            },
            [ds, &value] {
                // A failed open clears the value, which later reads as an empty, unknown state.
                value.clear();
                ds->close();
            }};
}

// The rows callback runs with the data set open; failed is left empty, so an open error on such a
// read ends the run.
SystemCheck::Read SystemCheck::query(OracleDataSet* ds, const QString& sql, std::function<void()> rows)
{
    ds->close();
    ds->deleteVariables();
    ds->setSql(sql);
    return {ds,
            [ds, rows = std::move(rows)] {
                rows();
                ds->close();
            },
            {}};
}

bool SystemCheck::save(const QString& fileName)
{
    // savedTo is set before writing, so it names the target even when the write fails.
    savedTo = platform::localPath(fileName);
    if (platform::writeTextLines(platform::localPathForWrite(fileName), report))
        return true;
    platform::showMessage(QStringLiteral("Cannot write file \"%1\".").arg(platform::displayPath(savedTo)));
    return false;
}

bool SystemCheck::findNewestBackupHistory(const QString& name)
{
    const QString target = name.toUpper();
    QList<FoundFile> found;
    // Both drives are searched through every subfolder; the newest file among both wins.
    collectFiles(QStringLiteral("c:\\"), kHistoryFile, true, found);
    collectFiles(QStringLiteral("d:\\"), kHistoryFile, true, found);
    const std::optional<FoundFile> newest = newestFile(found);

    // The organisation's header from meVhod starts the report.
    main_.userVhodniParametri();
    report = main_.meVhod;
    bool failed = false;
    const char* label = "laDatotekaShrOpoz";
    if (newest) {
        const QString shown = platform::displayPath(newest->path);
        const std::optional<QString> history = platform::readText(newest->path);
        if (history)
            report << platform::splitLines(*history);
        // A failed backup is recognised only by this word in the history's text; an unreadable
        // history is shown but not marked failed.
        if (history && history->contains(QStringLiteral("NEUSPEŠNO"))) {
            failed = true;
            sink_.showCheckState(label, StateColour::Normal, shown + QStringLiteral("  NAPAKE pri shranjevanjih !"));
        } else {
            sink_.showCheckState(label, StateColour::Normal, shown);
        }
    } else {
        report << QStringLiteral("SHRANI.HST datoteke ni na C in D disku!");
        sink_.showCheckState(label, StateColour::Normal, QStringLiteral("NI NASEL"));
        failed = true;
    }
    // A problem puts "!" before the ending: name "sh123" gives "SH123!.txt".
    const bool saved = save(target + (failed ? QStringLiteral("!") : QString()) + QStringLiteral(".txt"));
    // The label is marked after saving, whatever the save's outcome.
    if (failed)
        sink_.markProblem(label);
    // Cleared so the system report does not start with the history's lines.
    report.clear();
    return saved;
}

bool SystemCheck::buildSystemReport(const QString& reportName, const QString& historyName)
{
    begin(reportName, historyName);
    while (std::optional<Read> read = next()) {
        try {
            // Only open is guarded, so an error inside rows() always reaches the caller.
            read->dataSet->open();
        } catch (const ora::OracleError&) {
            // A read without a failed handler rethrows, ending the whole check with the error.
            if (!read->failed)
                throw;
            read->failed();
            continue;
        }
        read->rows();
    }
    // saved_ is true only when the final stage ran and its save succeeded.
    return finished();
}

void SystemCheck::begin(const QString& reportName, const QString& historyName)
{
    // All run state is reset so the same object can run the check again.
    problem = false;
    saved_ = false;
    report.clear();
    *found_ = Found{};
    stages_.clear();
    plan(reportName, historyName);
}

std::optional<SystemCheck::Read> SystemCheck::next()
{
    while (!stages_.empty()) {
        // The front stage is moved out before it runs, because a stage may push new stages to the
        // front of stages_.
        const StageFn stage = std::move(stages_.front());
        stages_.pop_front();
        Stage s = stage();
        // A stopping stage discards the rest, so nothing after it runs.
        if (s.stop) {
            stages_.clear();
            return std::nullopt;
        }
        // Work-only stages return no read, and the loop goes on to the next stage.
        if (s.read)
            return s.read;
    }
    return std::nullopt;
}

// The stages of the whole check, in their order.
void SystemCheck::plan(const QString& reportName, const QString& historyName)
{
    OracleDataSet* const outer = main_.quDynSistem;
    OracleDataSet* const inner = main_.quDynSistem1;
    Found& f = *found_;
    // Wraps a closure as a stage that yields no read.
    const auto work = [this](std::function<void()> w) {
        stages_.push_back([w = std::move(w)] {
            w();
            return Stage{};
        });
    };
    // Wraps a closure as a stage yielding its Read; the code before its return runs before the
    // data set is opened.
    const auto read = [this](std::function<Read()> r) { stages_.push_back([r = std::move(r)] { return Stage{r()}; }); };

    // 1, 2: the backup history, then the header.
    stages_.push_back([this, historyName] {
        sink_.showCheckState("laDatotekaShr", StateColour::Red);
        // A history file that cannot be written stops the run before any database read.
        if (!findNewestBackupHistory(historyName))
            return Stage{{}, true};
        sink_.showCheckState("laDatotekaShr", StateColour::Normal);
        main_.userVhodniParametri();
        report = main_.meVhod;
        return Stage{};
    });

    // 3: the Oracle home and archiving.
    read([this, &f] {
        f.home = environment_.readOracleHome().toUpper();
        // A failed read of this parameter is tolerated and leaves the archiving state unknown.
        return parameterRead(QStringLiteral("log_archive_start"), f.logArchiveStart);
    });
    read([this, &f] { return parameterRead(QStringLiteral("standby_archive_dest"), f.standbyDest); });

    // 4 to 7: the drives Oracle uses.
    read([this, outer, &f] {
        heading(QStringLiteral("ORACLE - SPLOŠNO   "));
        sink_.showCheckState("laOracle", StateColour::Red);
        return query(outer, QStringLiteral("select file_name from dba_data_files order by file_name"), [outer, &f] {
            for (outer->first(); !outer->eof(); outer->next())
                f.dataFiles << text(outer, "FILE_NAME");
        });
    });
    // Runs after the data-file query's rows(), so f.dataFiles, f.home and both parameters are
    // filled.
    work([this, &f] {
        const QString archive = archivePath(f.home, f.standbyDest);
        const Archiving archiving = archivingState(f.logArchiveStart);
        // Archive space is summed only when archiving is on: 3,145,728 bytes in c:\prenos show as
        // "3 Mb".
        const qint64 archiveBytes =
            archiving == Archiving::On ? sumFileSizes(QStringLiteral("c:\\prenos"), QStringLiteral("*.*")).bytes : 0;
        f.drives = dataFileDrives(f.dataFiles, f.home);
        report << QStringLiteral("ORACLE UPORABLJA DISKE: ") + f.drives
               << QStringLiteral("ARHIVIRANJE : ") + f.logArchiveStart << QStringLiteral("POT ZA ARHIVIRANJE : ") + archive
               << QStringLiteral("ARHIVIRANJE ZASEDE : ") + withThousands(archiveBytes / kMegabyte) + QStringLiteral(" Mb");
        threeEmptyLines();
        sink_.showCheckState("laOracle", StateColour::Normal);
        switch (archiving) {
        case Archiving::Off:
            sink_.showCheckState("laOracleOpoz", StateColour::Red, QStringLiteral("ARHIVIRANJE NI VKLOPLJENO"));
            break;
        case Archiving::On:
            sink_.showCheckState("laOracleOpoz", StateColour::Green, QStringLiteral("VKLOPLJENO"));
            break;
        case Archiving::Unknown:
            sink_.showCheckState("laOracleOpoz", StateColour::Normal, QStringLiteral("?"));
            break;
        }

        // 8: disk space.
        sink_.showCheckState("laZasedenost", StateColour::Red);
        heading(QStringLiteral("ZASEDENOST (DISKI) "));
        QString fullDrives;
        for (const QChar drive : {u'C', u'D', u'E'}) {
            const DriveSpace space = environment_.driveSpace(drive);
            // A drive is a problem only when Oracle uses it; a drive that gives 0 free counts as
            // full too.
            if (space.freeMb < kFullDriveMb && onDriveList(f.drives, drive)) {
                problem = true;
                fullDrives += QStringLiteral("  ") + drive;
            }
            // A drive with no total (missing) gets no report line.
            if (space.totalMb > 0)
                report << QStringLiteral("DISK ") + drive + QStringLiteral(" :  ") + QStringLiteral("  VELIKOST: ") +
                              withThousands(space.totalMb) + QStringLiteral(" Mb") + QStringLiteral("    PROSTO: ") +
                              withThousands(space.freeMb) + QStringLiteral(" Mb");
        }
        threeEmptyLines();
        // The outcome label follows only the drives found full here; problem keeps them for the
        // report's name.
        if (fullDrives.isEmpty())
            sink_.showCheckState("laZasedenostOpoz", StateColour::Green, QStringLiteral("OK"));
        else
            sink_.showCheckState("laZasedenostOpoz", StateColour::Red, QStringLiteral("ZASEDENI DISKI ") + fullDrives);
    });

    // 9: tablespaces; a full one (no free extents) shows 0, and the order is by number.
    read([this, outer] {
        // The query sorts by free space as a number and shows missing free space as 0, so full
        // tablespaces come first.
        heading(QStringLiteral("ZASEDENOST (TABLESPACE) ) "));
        return query(
            outer,
            QStringLiteral(
                "select a.tablespace_name  tablespace,  to_char(nvl(df.bytes,0),'999,990.99') velikost,  "
                "to_char(nvl(f.freeSpace,0),'999,990.99') prosto from dba_tablespaces a,"
                "(select tablespace_name,sum(bytes)/(1024*1024) freeSpace  from dba_free_space   group by "
                "tablespace_name) f,(select tablespace_name,sum(bytes)/(1024*1024) bytes from dba_data_files  group "
                "by tablespace_name) df  where a.tablespace_name like 'VLMR%' and "
                "a.tablespace_name=df.tablespace_name(+)  and  a.tablespace_name=f.tablespace_name(+)  "
                "order by nvl(f.freeSpace,0), a.tablespace_name"),
            [this, outer] {
                for (outer->first(); !outer->eof(); outer->next())
                    report << text(outer, "TABLESPACE") + QStringLiteral("    \t") + text(outer, "VELIKOST") +
                                  QStringLiteral(" velikost(M)\t") + text(outer, "PROSTO") + QStringLiteral(" prosto(M)");
            });
    });

    // 10: disabled foreign keys.
    read([this, outer, &f] {
        threeEmptyLines();
        sink_.showCheckState("laZasedenost", StateColour::Normal);
        sink_.showCheckState("laUkinjeniKonstrainti", StateColour::Red);
        heading(QStringLiteral("IZKLOPLJENI KOSTRAINTI "));
        return query(outer,
                     QStringLiteral("select table_name,constraint_name,r_constraint_name from dba_constraints where "
                                    "owner in ('VLMR','KORNAB') and status='DISABLED' and  constraint_type='R' "
                                    "order by table_name"),
                     [this, outer, &f] {
                         for (outer->first(); !outer->eof(); outer->next()) {
                             report << text(outer, "TABLE_NAME") + QStringLiteral("    \t") +
                                           text(outer, "CONSTRAINT_NAME") + QStringLiteral("    \t") +
                                           text(outer, "R_CONSTRAINT_NAME");
                             // Any returned row marks the check as having disabled keys.
                             f.disabled = true;
                         }
                     });
    });

    // 11: the executed scripts of the registry.
    read([this, outer, &f] {
        // The previous read's rows() have run by now, so f.disabled is final.
        problem = problem || f.disabled;
        threeEmptyLines();
        if (f.disabled)
            sink_.showCheckState("laUkinjeniKonstraintiOpoz", StateColour::Red, QStringLiteral("NOK"));
        else
            sink_.showCheckState("laUkinjeniKonstraintiOpoz", StateColour::Green, QStringLiteral("OK"));
        sink_.showCheckState("laUkinjeniKonstrainti", StateColour::Normal);
        heading(QStringLiteral("IZVEDENE SKRIPTE "));
        return query(outer,
                     QStringLiteral("select script_name from zaqi_util.zaqi_exs  group by script_name "
                                    "order by script_name desc"),
                     [this, outer] {
                         for (outer->first(); !outer->eof(); outer->next())
                             report << text(outer, "SCRIPT_NAME");
                     });
    });

    // 12, 13: the row count of every application table, largest first, a read each.
    read([this, outer, inner, &f] {
        threeEmptyLines();
        sink_.showCheckState("laZapisi", StateColour::Red);
        heading(QStringLiteral("ŠTEVILO ZAPISOV V TABELAH"));
        return query(outer,
                     QStringLiteral("select owner,table_name from dba_tables where owner in ('VLMR','KORNAB')  "
                                    "order by table_name"),
                     [this, outer, inner, &f] {
                         // All tables are collected before counting starts, so the counts cannot
                         // disturb the outer data set.
                         for (outer->first(); !outer->eof(); outer->next())
                             f.toCount.emplace_back(text(outer, "OWNER"), text(outer, "TABLE_NAME"));
                         // The counts come next, before the stages that follow.
                         for (auto t = f.toCount.rbegin(); t != f.toCount.rend(); ++t) {
                             const QString owner = t->first;
                             const QString table = t->second;
                             // Owner and table are copied into the closure, so each stage keeps
                             // its own names.
                             stages_.push_front([this, inner, owner, table, &f] {
                                 return Stage{query(inner,
                                                    QStringLiteral("select count(*) stevec from ") +
                                                        shell::sqlName(owner) + u'.' + shell::sqlName(table),
                                                    [this, inner, owner, table, &f] {
                                                        // The only column is the count; its value is read
                                                        // while inner is open.
                                                        const qint64 count = inner->field(0).asInteger();
                                                        const QString name = owner + u'.' + table;
                                                        // The label shows each counted table as progress.
                                                        sink_.showCheckState("laZapisiOpoz", StateColour::Green, name);
                                                        f.tables.push_back({name, count});
                                                    })};
                             });
                         }
                     });
    });

    // 14, 15.
    work([this, reportName, &f] {
        // Every count stage has run before this final stage, so f.tables is complete.
        report << tablesByCount(f.tables);
        threeEmptyLines();
        sink_.showCheckState("laZapisi", StateColour::Normal);
        sink_.showCheckState("laZapisiOpoz", StateColour::Green, QStringLiteral("OK"));
        // problem collects full drives and disabled keys; a history failure does not affect it.
        sink_.showCheckState("laKonec", problem ? StateColour::Red : StateColour::Green, QStringLiteral("KONČANO"));
        // saved_ records whether this last write succeeded, which is what finished() reports.
        saved_ = save(reportName + (problem ? QStringLiteral("!") : QString()) + QStringLiteral(".txt"));
    });
}

}  // namespace admin::syscheck
