// The audit console against the simulated server: the audit tables with their triggers,
// the counts, switching the triggers of every owner, and the parameter.
#include "admin/audit.h"
#include "admin/jobpanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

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
        EXPECT_TRUE(stepsEnded(window));  // the job's row, read on the worker
        return *window;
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
    c<QPushButton>("btDisableTrigg")->click();
    EXPECT_EQ(statuses(), (QStringList{"KORNAB|AUDITLOG|ENABLED", "KORNAB|AUDIT_KUPCI|DISABLED",
                                       "VLMR|AUDIT_NAROCILA|DISABLED", "VLMR|AUDIT_PARTNERJI|DISABLED"}));
    EXPECT_EQ(counts(), "/3");
    sessionStatements();
    // One that fails is reported; the others are switched and the counts read again.
    failNext(QStringLiteral("ALTER TRIGGER KORNAB\\."), 4098);
    {
        ScriptedMessages answers{OK};
        c<QPushButton>("btEnableTrigg")->click();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("Trigger KORNAB.AUDIT_KUPCI was not switched:")));
    }
    EXPECT_EQ(counts(), "2/1");
    c<QPushButton>("btEnableTrigg")->click();
    EXPECT_EQ(counts(), "3/");
    // All enabled: nothing to alter.
    sessionStatements();
    c<QPushButton>("btEnableTrigg")->click();
    EXPECT_TRUE(sessionStatements().filter(QStringLiteral("ALTER TRIGGER"), Qt::CaseInsensitive).isEmpty());
}

TEST_F(Audit, ChangesTheParameter)
{
    open();
    c<QComboBox>("cbAuditParam")->setCurrentText(QStringLiteral("TRUE"));
    c<QPushButton>("btChangeAudit")->click();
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

}  // namespace
