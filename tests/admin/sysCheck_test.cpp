// The system check against the simulated demo database, with the machine's drives and
// Oracle home replaced: the two reports line by line, the state labels, the problems
// that put "!" into the names, the backup-history search and the batch command SISTEM.
#include "admin/sysCheck.h"
#include "admin/syschecklogic.h"
#include "oracle/sim/server.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/mainstate.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <mutex>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using admin::syscheck::DriveSpace;
using testsupport::ScriptedMessages;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// The machine of the tests: without a home; the demo's data files lie on D:, which has
// room unless a test says otherwise.
struct FakeMachine : admin::syscheck::Environment {
    QString home;
    std::map<QChar, DriveSpace> drives = {{u'D', {50000, 100000}}};
    QString readOracleHome() const override { return home; }
    DriveSpace driveSpace(QChar drive) const override
    {
        const auto it = drives.find(drive);
        return it == drives.end() ? DriveSpace{} : it->second;
    }
};

const QStringList kHeader = {QString(48, u'*'), "DEMO D.O.O.", "Glavna cesta 1,1000 Ljubljana", "+386 1 123 45 67",
                             QString(48, u'*'), "", "", ""};
const QString kRule(74, u'_');

class SysCheck : public testsupport::WindowTest {
protected:
    TfmSysCheck& open(const FakeMachine& machine)
    {
        window = WindowTest::open<TfmSysCheck>();
        window->setEnvironment(std::make_unique<FakeMachine>(machine));
        window->setEdShrani(QStringLiteral("C:\\REP\\SIDEMO"));
        window->setEdShraniSHR(QStringLiteral("C:\\REP\\SHDEMO"));
        window->show();
        return *window;
    }
    void start()
    {
        part<QPushButton>(window, "btStart")->click();
        EXPECT_TRUE(stepsEnded(window));
    }
    // A report's local path ("C:\REP\name").
    static QString report(const QString& name) { return platform::localPath("C:\\REP\\" + name); }
    QStringList lines(const QString& name) const
    {
        const std::optional<QStringList> read = platform::readTextLines(report(name));
        EXPECT_TRUE(read) << name.toStdString();
        return read.value_or(QStringList{});
    }
    QLabel* label(const char* name) const { return part<QLabel>(window, name); }
    static QColor colour(QLabel* l) { return l->palette().color(QPalette::WindowText); }
    // A file below the data folder's drives, modified at the time.
    void historyFile(const QString& path, const QByteArray& text, const QDateTime& modified) const
    {
        const QString file = dataDir() + "/drives/" + path;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.flush();
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // The lines of the table counts: every application table, largest first, equal
    // counts in the order of the table names.
    QStringList expectedCounts()
    {
        QList<QStringList> tables = rowsOf("select owner, table_name from dba_tables where owner in ('VLMR','KORNAB') "
                                           "order by table_name");
        std::vector<std::pair<QString, qint64>> counts;
        for (const QStringList& t : tables)
            counts.emplace_back(t[0] + '.' + t[1], rowsOf("select count(*) from " + t[0] + '.' + t[1])[0][0].toLongLong());
        std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList out;
        for (const auto& [name, count] : counts)
            out << name + "     \t\t\t" + QString::number(count);
        return out;
    }
    // The lines of one section of a report: from its heading to the next three empty lines.
    static QStringList section(const QStringList& report, const QString& heading)
    {
        const qsizetype from = report.indexOf(heading);
        if (from < 0)
            return {};
        QStringList out;
        for (qsizetype i = from; i < report.size(); ++i) {
            out << report[i];
            if (out.size() >= 3 && out.mid(out.size() - 3) == QStringList{"", "", ""})
                break;
        }
        return out;
    }

    TfmSysCheck* window = nullptr;
};

// ---------------------------------------------------------------------------------------
// The texts of the checks

TEST_F(SysCheck, DrivesOfTheDataFilesAndTheOracleHome)
{
    struct Case {
        QStringList files;
        QString home;
        QString drives;
    };
    const Case cases[] = {
        {{"D:\\ORA\\A.DBF", "D:\\ORA\\B.DBF", "E:\\ORA\\C.DBF"}, "C:\\ORANT", "  D  E  C"},
        {{"D:\\ORA\\A.DBF", "D:\\ORA\\B.DBF"}, "E:\\ORACLE", "  D  E"},
        {{"D:\\ORA\\A.DBF"}, "D:\\ORACLE", "  D"},
        {{"d:\\ora\\a.dbf"}, "D:\\ORACLE", "  d"},  // the home's drive is on the list in small letters
        {{"D:\\ORA\\A.DBF"}, "", "  D"},
        {{}, "", ""},
        {{"/u01/oradata/a.dbf", "/u01/oradata/b.dbf"}, "/opt/oracle", "  /"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin::syscheck::dataFileDrives(c.files, c.home), c.drives) << c.files.join(' ').toStdString();
    EXPECT_TRUE(admin::syscheck::onDriveList("  d", u'D'));
    EXPECT_FALSE(admin::syscheck::onDriveList("  /", u'C'));
}

TEST_F(SysCheck, ArchivingStateAndPath)
{
    using admin::syscheck::Archiving;
    EXPECT_EQ(admin::syscheck::archivingState("TRUE"), Archiving::On);
    EXPECT_EQ(admin::syscheck::archivingState("true"), Archiving::On);
    EXPECT_EQ(admin::syscheck::archivingState("FALSE"), Archiving::Off);
    EXPECT_EQ(admin::syscheck::archivingState(""), Archiving::Unknown);
    EXPECT_EQ(admin::syscheck::archivePath("c:\\orant", "%ORACLE_HOME%\\database\\archive"),
              "C:\\ORANT\\DATABASE\\ARCHIVE");
    EXPECT_EQ(admin::syscheck::archivePath("c:\\orant", "?/dbs/arch"), "C:\\ORANT");
    EXPECT_EQ(admin::syscheck::withThousands(1234567), "1,234,567");
    EXPECT_EQ(admin::syscheck::withThousands(0), "0");
}

TEST_F(SysCheck, TablesByFallingCountKeepTheirOrderAmongEqualCounts)
{
    const std::vector<TTableInfo> tables = {{"VLMR.A", 5}, {"VLMR.B", 0}, {"KORNAB.C", 7}, {"VLMR.D", 5}, {"VLMR.E", 0}};
    EXPECT_EQ(admin::syscheck::tablesByCount(tables),
              (QStringList{"KORNAB.C     \t\t\t7", "VLMR.A     \t\t\t5", "VLMR.D     \t\t\t5", "VLMR.B     \t\t\t0",
                           "VLMR.E     \t\t\t0"}));
}

// ---------------------------------------------------------------------------------------
// The reports of the demo database

TEST_F(SysCheck, TheDemoReportWithItsProblems)
{
    // The home on E:, whose 40 MB free make it full; D:, with the data files, is full with
    // 30 MB free; C: is fine. A disabled foreign key; no backup history anywhere.
    sql("alter table vlmr.postavke disable constraint postavke_artikli_fk");
    FakeMachine machine;
    machine.home = "e:\\oracle";
    machine.drives = {{u'C', {5000, 10000}}, {u'D', {30, 100000}}, {u'E', {40, 2000}}};
    open(machine);
    start();

    // The backup history: the header and the missing file, "!" in the name.
    EXPECT_EQ(lines("SHDEMO!.txt"), (kHeader + QStringList{"SHRANI.HST datoteke ni na C in D disku!"}));
    EXPECT_FALSE(QFile::exists(report("SHDEMO.txt")));
    EXPECT_EQ(label("laDatotekaShrOpoz")->text(), "NI NASEL");
    EXPECT_TRUE(label("laDatotekaShrOpoz")->autoFillBackground());
    EXPECT_EQ(label("laDatotekaShrOpoz")->palette().color(QPalette::Window), kRed);

    // The system report, section by section.
    EXPECT_FALSE(QFile::exists(report("SIDEMO.txt")));
    const QStringList r = lines("SIDEMO!.txt");
    EXPECT_EQ(r.mid(0, 8), kHeader);
    EXPECT_EQ(section(r, "ORACLE - SPLOŠNO   "),
              (QStringList{"ORACLE - SPLOŠNO   ", kRule, "ORACLE UPORABLJA DISKE:   D  E", "ARHIVIRANJE : FALSE",
                           "POT ZA ARHIVIRANJE : E:\\ORACLE", "ARHIVIRANJE ZASEDE : 0 Mb", "", "", ""}));
    EXPECT_EQ(section(r, "ZASEDENOST (DISKI) "),
              (QStringList{"ZASEDENOST (DISKI) ", kRule, "DISK C :    VELIKOST: 10,000 Mb    PROSTO: 5,000 Mb",
                           "DISK D :    VELIKOST: 100,000 Mb    PROSTO: 30 Mb",
                           "DISK E :    VELIKOST: 2,000 Mb    PROSTO: 40 Mb", "", "", ""}));
    // The full tablespace is there, with 0 free, before the one with room.
    EXPECT_EQ(section(r, "ZASEDENOST (TABLESPACE) ) "),
              (QStringList{"ZASEDENOST (TABLESPACE) ) ", kRule,
                           "VLMR_IX    \t      10.00 velikost(M)\t       0.00 prosto(M)",
                           "VLMR_PR    \t     200.00 velikost(M)\t     195.38 prosto(M)", "", "", ""}));
    EXPECT_EQ(section(r, "IZKLOPLJENI KOSTRAINTI "),
              (QStringList{"IZKLOPLJENI KOSTRAINTI ", kRule, "POSTAVKE    \tPOSTAVKE_ARTIKLI_FK    \tARTIKLI_PK", "",
                           "", ""}));
    EXPECT_EQ(section(r, "IZVEDENE SKRIPTE "), (QStringList{"IZVEDENE SKRIPTE ", kRule, "DEMO_INSTALL", "", "", ""}));
    const QStringList counts = expectedCounts();
    ASSERT_EQ(counts.size(), 22);
    EXPECT_EQ(counts.mid(0, 2), (QStringList{"VLMR.POSTAVKE     \t\t\t3000", "VLMR.NAROCILA     \t\t\t1000"}));
    EXPECT_EQ(section(r, "ŠTEVILO ZAPISOV V TABELAH"),
              (QStringList{"ŠTEVILO ZAPISOV V TABELAH", kRule} + counts + QStringList{"", "", ""}));
    // Nothing else: the header and the six sections.
    EXPECT_EQ(r.size(), 8 + 9 + 8 + 7 + 6 + 6 + 2 + 22 + 3);

    // The labels: outcomes in red and green, the check labels back to normal.
    EXPECT_EQ(label("laOracleOpoz")->text(), "ARHIVIRANJE NI VKLOPLJENO");
    EXPECT_EQ(colour(label("laOracleOpoz")), kRed);
    EXPECT_EQ(label("laZasedenostOpoz")->text(), "ZASEDENI DISKI   D  E");
    EXPECT_EQ(colour(label("laZasedenostOpoz")), kRed);
    EXPECT_EQ(label("laUkinjeniKonstraintiOpoz")->text(), "NOK");
    EXPECT_EQ(colour(label("laUkinjeniKonstraintiOpoz")), kRed);
    EXPECT_EQ(label("laZapisiOpoz")->text(), "OK");
    EXPECT_EQ(colour(label("laZapisiOpoz")), kGreen);
    EXPECT_EQ(label("laKonec")->text(), "KONČANO");
    EXPECT_EQ(colour(label("laKonec")), kRed);
    for (const char* name : {"laDatotekaShr", "laOracle", "laZasedenost", "laUkinjeniKonstrainti", "laZapisi"})
        EXPECT_NE(colour(label(name)), kRed) << name;
    EXPECT_EQ(part<QPlainTextEdit>(window, "meVhod")->toPlainText(), r.join('\n'));
}

TEST_F(SysCheck, ACleanRunAndTheNewestBackupHistory)
{
    // Three histories on C: and D:; the newest wins and its failure marks only the
    // history report. C: has 40 MB free but holds no data file; D:, with them, has room.
    const QDateTime day(QDate(2015, 3, 1), QTime(12, 0));
    historyFile("c/backup/shrani.hst", "staro NEUSPEŠNO\r\n", day);
    historyFile("d/a/b/SHRANI.HST", "Shranjevanje 2.3.2015 USPEŠNO\r\nkonec\r\n", day.addDays(1));
    historyFile("c/zadnji/SHRANI.HST", "prej\r\n", day.addSecs(3600));
    FakeMachine machine;
    machine.drives = {{u'C', {40, 1000}}, {u'D', {5000, 100000}}};
    open(machine);
    start();

    EXPECT_EQ(lines("SHDEMO.txt"), (kHeader + QStringList{"Shranjevanje 2.3.2015 USPEŠNO", "konec"}));
    EXPECT_EQ(label("laDatotekaShrOpoz")->text(), "D:\\a\\b\\SHRANI.HST");
    EXPECT_FALSE(label("laDatotekaShrOpoz")->autoFillBackground());
    const QStringList r = lines("SIDEMO.txt");
    EXPECT_EQ(section(r, "ORACLE - SPLOŠNO   ").mid(2, 1), QStringList{"ORACLE UPORABLJA DISKE:   D"});
    EXPECT_EQ(section(r, "ZASEDENOST (DISKI) ").mid(2, 2),
              (QStringList{"DISK C :    VELIKOST: 1,000 Mb    PROSTO: 40 Mb", "DISK D :    VELIKOST: 100,000 Mb    PROSTO: 5,000 Mb"}));
    EXPECT_EQ(label("laZasedenostOpoz")->text(), "OK");
    EXPECT_EQ(label("laUkinjeniKonstraintiOpoz")->text(), "OK");
    EXPECT_EQ(colour(label("laUkinjeniKonstraintiOpoz")), kGreen);
    EXPECT_EQ(colour(label("laKonec")), kGreen);

    // The newest history now reports a failure: "!" in its name, not in the system report's.
    historyFile("c/novo/SHRANI.HST", "Shranjevanje NEUSPEŠNO\r\n", day.addDays(2));
    QFile::remove(report("SIDEMO.txt"));
    start();
    EXPECT_EQ(lines("SHDEMO!.txt"), (kHeader + QStringList{"Shranjevanje NEUSPEŠNO"}));
    EXPECT_EQ(label("laDatotekaShrOpoz")->text(), "C:\\novo\\SHRANI.HST  NAPAKE pri shranjevanjih !");
    EXPECT_TRUE(label("laDatotekaShrOpoz")->autoFillBackground());
    EXPECT_TRUE(QFile::exists(report("SIDEMO.txt")));
    EXPECT_FALSE(QFile::exists(report("SIDEMO!.txt")));
}

TEST_F(SysCheck, ArchivingOnCountsTheArchiveFolderAndAnUnknownStateIsShownSo)
{
    QDir().mkpath(dataDir() + "/drives/c/prenos");
    for (const char* name : {"a.arc", "b"}) {
        QFile f(dataDir() + "/drives/c/prenos/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1536 * 1024, 'x'));
    }
    sql("alter system set log_archive_start=TRUE");
    open(FakeMachine{});
    start();
    const QStringList on = section(lines("SIDEMO.txt"), "ORACLE - SPLOŠNO   ");
    EXPECT_EQ((QStringList{on.value(3), on.value(5)}), (QStringList{"ARHIVIRANJE : TRUE", "ARHIVIRANJE ZASEDE : 3 Mb"}));
    EXPECT_EQ(label("laOracleOpoz")->text(), "VKLOPLJENO");
    EXPECT_EQ(colour(label("laOracleOpoz")), kGreen);

    // The parameter cannot be read: neither switched on nor off.
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        // The name is bound: the first parameter read is log_archive_start's.
        server->hooks().faults.push_back({QRegularExpression("v\\$parameter where name=:name"), 1, 942, {}});
    }
    start();
    const QStringList unknown = section(lines("SIDEMO.txt"), "ORACLE - SPLOŠNO   ");
    EXPECT_EQ((QStringList{unknown.value(3), unknown.value(5)}), (QStringList{"ARHIVIRANJE : ", "ARHIVIRANJE ZASEDE : 0 Mb"}));
    EXPECT_EQ(label("laOracleOpoz")->text(), "?");
    EXPECT_NE(colour(label("laOracleOpoz")), kGreen);
    EXPECT_NE(colour(label("laOracleOpoz")), kRed);
}

TEST_F(SysCheck, ADatabaseErrorStopsTheRunWithTheServersMessage)
{
    open(FakeMachine{});
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().faults.push_back({QRegularExpression("dba_constraints"), 1, 1031, {}});
    }
    ScriptedMessages answers{1};
    start();
    EXPECT_EQ(answers.texts(), QStringList{"ORA-01031: insufficient privileges"});
    EXPECT_FALSE(QFile::exists(report("SIDEMO.txt")));
    EXPECT_FALSE(QFile::exists(report("SIDEMO!.txt")));
    EXPECT_EQ(colour(label("laUkinjeniKonstrainti")), kRed) << "left as it was";
    EXPECT_TRUE(part<QPushButton>(window, "btStart")->isEnabled());
}

// ---------------------------------------------------------------------------------------
// The window and the batch command

TEST_F(SysCheck, TheBatchCommandNamesTheReportsAndStartsOnceShown)
{
    testsupport::RecordingBatchHost host(*main);
    shell::registerWindowClass<TfmSysCheck>();
    for (const auto& [line, report, history] :
         {std::tuple{"SISTEM C:\\REP\\X.TXT", "C:\\REP\\SIDEMO", "C:\\REP\\SHDEMO"},
          std::tuple{"SISTEM", "a:\\SIDEMO", "a:\\SHDEMO"}}) {
        shell::BatchCall call(host, shell::splitCommand(line), 2);
        TfmSysCheck::batchSistem(call);
        auto* w = qobject_cast<TfmSysCheck*>(host.shown.data());
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(host.modal);
        EXPECT_TRUE(w->pAuto);
        EXPECT_EQ(w->edShrani(), report);
        EXPECT_EQ(w->edShraniSHR(), history);
        if (QLatin1String(line) == QLatin1String("SISTEM")) {
            delete w;
            continue;
        }
        // Shown, it starts by itself and stays open.
        QPointer<TfmSysCheck> alive = w;
        w->setEnvironment(std::make_unique<FakeMachine>());
        w->show();
        const QString written = platform::localPath("C:\\REP\\SIDEMO.txt");
        for (int i = 0; i < 300 && !QFile::exists(written); ++i)
            QTest::qWait(100);
        EXPECT_TRUE(QFile::exists(written));
        QTest::qWait(200);
        EXPECT_TRUE(alive && alive->isVisible());
        EXPECT_EQ(part<QLabel>(w, "laKonec")->text(), "KONČANO");
        delete w;
    }
}

TEST_F(SysCheck, OpensWithBlankOutcomesAndItsTextsInEitherLanguage)
{
    for (const char* language : {"ENG", "SLO"}) {
        main->currLanguage = QLatin1String(language);
        auto* w = WindowTest::open<TfmSysCheck>();
        const bool slo = QLatin1String(language) == QLatin1String("SLO");
        EXPECT_EQ(w->windowTitle(), slo ? "ORACLE - pregled" : "Oracle check");
        EXPECT_EQ(part<QLabel>(w, "laZapisi")->text(), slo ? "Število zapisov v tabelah" : "Nr.of records in tables");
        EXPECT_EQ(part<QPushButton>(w, "btStart")->text(), slo ? "&Začni" : "&Start");
        EXPECT_EQ(part<QLabel>(w, "laOracle")->text(), "ORACLE ");
        for (const char* name : {"laDatotekaShrOpoz", "laOracleOpoz", "laZasedenostOpoz", "laUkinjeniKonstraintiOpoz",
                                 "laZapisiOpoz", "laKonec"})
            EXPECT_EQ(part<QLabel>(w, name)->text(), "") << name;
        EXPECT_FALSE(w->pAuto);
        // The names a run without a batch command writes to.
        EXPECT_EQ(w->edShrani(), "a:\\SIDEMO");
        EXPECT_EQ(w->edShraniSHR(), "a:\\SHDEMO");
        delete w;
    }
}

}  // namespace
