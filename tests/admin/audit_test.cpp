// The audit console against the simulated server: the audit tables with their triggers,
// the counts, switching the triggers of every owner, and the parameter.
#include "admin/audit.h"
#include "admin/jobpanel.h"
#include "oracle/oraclesession.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <tuple>

#include "jobfixture.h"
#include "support/scriptedmessages.h"

namespace {

using testsupport::ScriptedMessages;
constexpr int OK = 1;

TEST(AuditTables, SourceTableIsTheNameAfterThePrefix)
{
    EXPECT_EQ(admin::audit::sourceTable(QStringLiteral("AUD_PARTNERJI")), "PARTNERJI");
    EXPECT_EQ(admin::audit::sourceTable(QStringLiteral("AUD_NAROCILA_POSTAVKE")), "NAROCILA_POSTAVKE");
    EXPECT_EQ(admin::audit::sourceTable(QStringLiteral("AUD")), "");
}

class Audit : public jobtest::JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        // A second owner's audit trigger, and a trigger whose name only looks like one.
        for (const char* s : {"create table kornab.kupci (id number)",
                              "create trigger kornab.audit_kupci before insert on kornab.kupci for each row begin null; end;",
                              "create trigger kornab.auditlog before insert on kornab.kupci for each row begin null; end;"})
            asSystem(QLatin1String(s));
    }
    TfmAudit& open()
    {
        window = WindowTest::open<TfmAudit>();
        window->show();
        EXPECT_TRUE(stepsEnded(window));  // the opening reads and the job's row, on the worker
        return *window;
    }
    void press(const char* button)
    {
        c<QPushButton>(button)->click();
        ASSERT_TRUE(stepsEnded(window)) << button;
    }
    template <class T>
    T* c(const char* name) const
    {
        return part<T>(window, name);
    }
    QString counts() const { return c<QLabel>("laEnabledCount")->text() + "/" + c<QLabel>("laDisabledCount")->text(); }
    QStringList statuses()
    {
        return rows(QStringLiteral("select owner, trigger_name, status from dba_triggers "
                                   "where trigger_name like 'AUDIT%' order by owner, trigger_name"));
    }
    TfmAudit* window = nullptr;
};

TEST_F(Audit, ListsTheAuditTablesWithTheirTriggers)
{
    open();
    QStringList lines = memoLines(c<QPlainTextEdit>("meAudit"));
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"ZAQI_AUDIT.AUD_NAROCILA\t\tNAROCILA\t\ttrigger:AUDIT_NAROCILA (ENABLED)",
                                  "ZAQI_AUDIT.AUD_PARTNERJI\t\tPARTNERJI\t\ttrigger:AUDIT_PARTNERJI (ENABLED)",
                                  "ZAQI_AUDIT.AUD_PR107PAR"}));
    EXPECT_EQ(c<QComboBox>("cbAuditParam")->currentText(), "FALSE");
    EXPECT_EQ(counts(), "3/");
}

// Every owner's AUDIT_ triggers, each named with its owner; AUDITLOG is not one of them.
TEST_F(Audit, SwitchesTheTriggersOfEveryOwner)
{
    asSystem(QStringLiteral("grant dba to zaqi_util"));
    connect(QStringLiteral("ZAQI_UTIL"));
    open();
    press("btDisableTrigg");
    EXPECT_EQ(statuses(), (QStringList{"KORNAB|AUDITLOG|ENABLED", "KORNAB|AUDIT_KUPCI|DISABLED",
                                       "VLMR|AUDIT_NAROCILA|DISABLED", "VLMR|AUDIT_PARTNERJI|DISABLED"}));
    EXPECT_EQ(counts(), "/3");
    sessionStatements();
    // One that fails is reported; the others are switched and the counts read again.
    failNext(QStringLiteral("ALTER TRIGGER KORNAB\\."), 4098);
    {
        ScriptedMessages answers{OK};
        press("btEnableTrigg");
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("Trigger KORNAB.AUDIT_KUPCI was not switched:")));
    }
    EXPECT_EQ(counts(), "2/1");
    press("btEnableTrigg");
    EXPECT_EQ(counts(), "3/");
    // All enabled: nothing to alter.
    sessionStatements();
    press("btEnableTrigg");
    EXPECT_TRUE(sessionStatements().filter(QStringLiteral("ALTER TRIGGER"), Qt::CaseInsensitive).isEmpty());
}

TEST_F(Audit, ChangesTheParameter)
{
    open();
    c<QComboBox>("cbAuditParam")->setCurrentText(QStringLiteral("TRUE"));
    press("btChangeAudit");
    EXPECT_EQ(rows(QStringLiteral("select val1_107 from vlmr.pr107par where attr_007='Auditing'")), QStringList{"TRUE"});
    EXPECT_FALSE(c<QComboBox>("cbAuditParam")->isEditable());
}

TEST_F(Audit, HostedInstallationNamesTheAuditUser)
{
    for (bool hosted : {false, true}) {
        main->currMoreInstall = hosted;
        sessionStatements();
        open();
        EXPECT_EQ(sessionStatements().filter(QStringLiteral("setAuditUser"), Qt::CaseInsensitive).size(), hosted ? 1 : 0);
        window->close();
    }
}

TEST_F(Audit, TextsInBothLanguages)
{
    for (const char* language : {"ANG", "SLO"}) {
        const bool sl = QLatin1String(language) == QLatin1String("SLO");
        connect(QStringLiteral("SYSTEM"), QLatin1String(language));
        TfmAudit& w = open();
        EXPECT_EQ(w.windowTitle(), "AUDITING");
        // Shown at its designed size, the window fits in the main window and shows all it has.
        EXPECT_LE(w.width(), 1090);
        EXPECT_GE(w.width(), w.minimumSizeHint().width());
        EXPECT_GE(w.height(), w.minimumSizeHint().height());
        EXPECT_EQ(c<QLabel>("laAuditParam")->text(), sl ? "Audit parameter:" : "Auditing param:");
        EXPECT_EQ(c<QPushButton>("btRefresh")->text(), QString::fromUtf8(sl ? "&Osveži" : "&Refresh"));
        EXPECT_EQ(c<QPushButton>("btEnableTrigg")->text(), "Enable Triggers");
        window->close();
    }
}

// The lists, the counts, the switching of the triggers and the parameter's change wait
// for the server on the worker: while the server holds one of them the window answers,
// and a break ends it with the server's message.
TEST_F(Audit, TheWindowAnswersWhileTheServerHoldsItsStatements)
{
    TfmAudit& w = open();
    c<QComboBox>("cbAuditParam")->setCurrentText(QStringLiteral("TRUE"));
    // What is held, its statement, the button that asks for it.
    using Held = std::tuple<const char*, const char*, const char*>;
    for (const auto& [what, pattern, button] : {Held{"the audit tables", "owner='ZAQI_AUDIT'", "btRefresh"},
                                                Held{"a table's trigger", "table_name=:tabela", "btRefresh"},
                                                Held{"a trigger switched", "ALTER TRIGGER", "btDisableTrigg"},
                                                Held{"the counts", "group by status", "btEnableTrigg"},
                                                Held{"the parameter", "update vlmr.pr107par", "btChangeAudit"}}) {
        SCOPED_TRACE(what);
        whileTheServerHolds(&w, QLatin1String(pattern), [&] { c<QPushButton>(button)->click(); });
    }
    // The broken change wrote nothing and left no transaction.
    EXPECT_EQ(rows(QStringLiteral("select val1_107 from vlmr.pr107par where attr_007='Auditing'")), QStringList{"FALSE"});
    EXPECT_FALSE(main->osOracle->inTransaction());
}

}  // namespace
