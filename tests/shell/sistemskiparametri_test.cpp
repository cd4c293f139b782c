// The system-parameter editor: its checks, the copy of the templates and the window,
// against the simulated server (sim:memory) with the demo's parameter table.
#include "shell/sistemskiparametri.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/sistemskiparametrilogic.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using shell::DataNavigator;

class SistemskiParametri : public testsupport::WindowTest {
protected:
    // The rows of a partner as "NAME|TYPE|ALLOWED|INPUTS|VALUE1|DATE|USER", by name, as
    // another session sees them.
    QStringList committedRows(const QString& partner)
    {
        QStringList out;
        for (const QStringList& row :
             rowsOf("select param_ime||'|'||param_tip||'|'||param_nabor||'|'||param_vnos_vrednosti||'|'||"
                    "param_vred1||'|'||to_char(datumipl,'DD.MM.YYYY')||'|'||user_ipl "
                    "from zaqi_util.sistemski_parametri where param_partner='" +
                    QString(partner).replace(u'\'', QLatin1String("''")) + "' order by param_ime"))
            out << row[0];
        return out;
    }
    sispar::TemplateCopy::Count copyTemplates(const QString& partner)
    {
        OracleDataSet templates(&session());
        templates.setSqlLines(shell::statementDef(sispar::statements, "quSisPar").sql);
        templates.declareVariable(QStringLiteral("partner"), VariableType::String);
        templates.declareVariable(QStringLiteral("vred"), VariableType::String);
        templates.setVariable(QStringLiteral("partner"), sispar::kTemplatePartner);
        templates.setVariable(QStringLiteral("vred"), QStringLiteral("%"));
        templates.open();
        sispar::TemplateCopy copy(&session());
        auto count = copy.copy(partner, templates);
        session().commit();
        return count;
    }

    TfmSistemskiParametri& open()
    {
        window = WindowTest::open<TfmSistemskiParametri>();
        window->show();
        return *window;
    }
    void click(const char* name) { part<QAbstractButton>(window, name)->click(); }
    // A button of a page's navigator ("dbnDefinicija", "dbnVnos").
    void click(const char* navigator, DataNavigator::Button button)
    {
        part<DataNavigator>(window, navigator)->button(button)->click();
    }
    void type(const char* edit, const QString& text)
    {
        QLineEdit* e = part<QLineEdit>(window, edit);
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
    // The names of the rows the grids show, in their order.
    QStringList shownNames()
    {
        QStringList out;
        OracleDataSet* ds = window->quSisPar;
        for (int row = 0; row < ds->recordCount(); ++row)
            out << ds->value(row, ds->fieldByName("PARAM_IME").index()).asText();
        return out;
    }
    void goTo(const QString& name)
    {
        const int row = shownNames().indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        window->quSisPar->moveTo(row);
    }
    // The partner's parameters on the values page.
    void showPartner(const QString& partner)
    {
        type("edPartnerVnos", partner);
        click("btVnosOsvezi");
    }

    OracleSession& session() { return *main->osOracle; }

    QPointer<TfmSistemskiParametri> window;
};

TEST_F(SistemskiParametri, InputDefinitionNamesTheFieldsShown)
{
    struct Case {
        const char* definition;
        bool v1, v2, v3, memo;
    };
    const Case cases[] = {
        {"13", true, false, true, false}, {"2", false, true, false, false}, {"M", false, false, false, true},
        {"123M", true, true, true, true}, {"", false, false, false, false}, {"m4", false, false, false, false},
    };
    for (const Case& c : cases) {
        const sispar::Inputs in = sispar::inputsOf(QLatin1String(c.definition));
        EXPECT_EQ(in.value[0], c.v1) << c.definition;
        EXPECT_EQ(in.value[1], c.v2) << c.definition;
        EXPECT_EQ(in.value[2], c.v3) << c.definition;
        EXPECT_EQ(in.memo, c.memo) << c.definition;
    }
}

TEST_F(SistemskiParametri, ValueIsCheckedAgainstTypeAndAllowedValues)
{
    const QString typeN12a = QStringLiteral("Vrednost:  '12a'   ni tipa N!");
    const QString list12a = QStringLiteral("Vrednost:  '12a'  ni v definiranih vrednostih!");
    struct Case {
        const char* value;
        const char* type;
        const char* allowed;
        QStringList messages;
    };
    const Case cases[] = {
        {"A", "C", "A,B", {}},
        {"B", "C", "A,B", {}},
        {"AB", "C", "A,B", {QStringLiteral("Vrednost:  'AB'  ni v definiranih vrednostih!")}},
        {"a", "C", "A,B", {QStringLiteral("Vrednost:  'a'  ni v definiranih vrednostih!")}},
        {"", "C", "A,B", {}},
        {"", "N", "1,2", {}},
        {"12a", "N", "", {typeN12a}},
        {"12a", "N", "1,2", {typeN12a, list12a}},
        {"-42", "N", "", {}},
        {"4.5", "N", "", {QStringLiteral("Vrednost:  '4.5'   ni tipa N!")}},
        {"31.12.2020", "D", "", {}},
        {"1.2.2020", "D", "", {}},
        {"31.02.2020", "D", "", {QStringLiteral("Vrednost:  '31.02.2020'   ni tipa D!")}},
        {"danes", "D", "", {QStringLiteral("Vrednost:  'danes'   ni tipa D!")}},
        {"12a", "C", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sispar::valueCheck(QLatin1String(c.value), QLatin1String(c.type), QLatin1String(c.allowed),
                                     QStringLiteral("DD.MM.YYYY")),
                  c.messages)
            << c.value << " " << c.type << " " << c.allowed;
}

TEST_F(SistemskiParametri, DatesAreReadInTheProgramsDateFormat)
{
    EXPECT_TRUE(sispar::valueCheck("2020-12-31", "D", "", "YYYY-MM-DD").isEmpty());
    EXPECT_FALSE(sispar::valueCheck("31.12.2020", "D", "", "YYYY-MM-DD").isEmpty());
}

TEST_F(SistemskiParametri, RowCheckStopsAtTheFirstShownFieldThatFails)
{
    const QString values[3] = {QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("y")};
    // Field 2 is not shown, so its value is not checked; field 3 fails.
    EXPECT_EQ(sispar::rowCheck("13", "N", "", values, "DD.MM.YYYY"),
              QStringList{QStringLiteral("Vrednost:  'y'   ni tipa N!")});
    EXPECT_EQ(sispar::rowCheck("123", "N", "", values, "DD.MM.YYYY"),
              QStringList{QStringLiteral("Vrednost:  'x'   ni tipa N!")});
    EXPECT_TRUE(sispar::rowCheck("1M", "N", "", values, "DD.MM.YYYY").isEmpty());
}

TEST_F(SistemskiParametri, TemplatesAreCopiedOnceAndValuesStay)
{
    // The demo has three templates; partner DEMO already has VALUTA as its template has it.
    auto count = copyTemplates(QStringLiteral("DEMO"));
    EXPECT_EQ(count.inserted, 2);
    EXPECT_EQ(count.updated, 0);
    EXPECT_EQ(committedRows(QStringLiteral("DEMO")),
              (QStringList{"ROK_PLACILA|N||1|||", "VALUTA|C|EUR,USD|1|EUR|01.01.2011|VEL", "ZACETEK_LETA|D||12M|||"}));

    // Copying again changes nothing.
    count = copyTemplates(QStringLiteral("DEMO"));
    EXPECT_EQ(count.inserted, 0);
    EXPECT_EQ(count.updated, 0);

    // A template whose type and list changed is updated for the partner; its value and
    // the change columns stay.
    sql("update zaqi_util.sistemski_parametri set param_tip='N', param_nabor='1,2' "
        "where param_partner='SETUP' and param_ime='VALUTA'");
    session().commit();
    count = copyTemplates(QStringLiteral("DEMO"));
    EXPECT_EQ(count.inserted, 0);
    EXPECT_EQ(count.updated, 1);
    EXPECT_EQ(committedRows(QStringLiteral("DEMO"))[1], QStringLiteral("VALUTA|N|1,2|1|EUR|01.01.2011|VEL"));
}

TEST_F(SistemskiParametri, APartnerNameIsBoundNotPasted)
{
    auto count = copyTemplates(QStringLiteral("O'HARA"));
    EXPECT_EQ(count.inserted, 3);
    EXPECT_EQ(committedRows(QStringLiteral("O'HARA")).size(), 3);
}

// --- The window ---------------------------------------------------------------------------

TEST_F(SistemskiParametri, OpensOnTheValuesPageWithTheTemplates)
{
    open();
    EXPECT_EQ(part<QTabWidget>(window, "pcParametri")->currentWidget()->objectName(), QStringLiteral("tsVnos"));
    QStringList names = shownNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"ROK_PLACILA", "VALUTA", "ZACETEK_LETA"}));
    EXPECT_TRUE(part<QTableView>(window, "dbgVnos")->isColumnHidden(0));  // ROWID
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sistemski parametri"));
    EXPECT_EQ(window->focusWidget(), part<QLineEdit>(window, "edPartnerVnos"));

    // The inputs follow the current row's definition: "12M" shows fields 1, 2 and the memo.
    goTo("ZACETEK_LETA");
    EXPECT_FALSE(part<QLineEdit>(window, "edVred1")->isHidden());
    EXPECT_FALSE(part<QLineEdit>(window, "edVred2")->isHidden());
    EXPECT_TRUE(part<QLineEdit>(window, "edVred3")->isHidden());
    EXPECT_FALSE(part<QPlainTextEdit>(window, "meMemo")->isHidden());
    goTo("VALUTA");
    EXPECT_FALSE(part<QLineEdit>(window, "edVred1")->isHidden());
    EXPECT_TRUE(part<QLineEdit>(window, "edVred2")->isHidden());
    EXPECT_TRUE(part<QPlainTextEdit>(window, "meMemo")->isHidden());
}

TEST_F(SistemskiParametri, ValuesOfTwoPartnersAreCheckedAndCommitted)
{
    open();
    testsupport::ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    showPartner("ACME");
    EXPECT_TRUE(shownNames().isEmpty());
    click("btOsveziPartner");
    EXPECT_EQ(shownNames().size(), 3);
    showPartner("DEMO");
    click("btOsveziPartner");
    EXPECT_EQ(shownNames().size(), 3);

    // A whole number refused: the row stays in editing with the value, nothing is written.
    goTo("ROK_PLACILA");
    type("edVred1", "12a");
    click("dbnVnos", DataNavigator::nbPost);
    EXPECT_EQ(answers.texts(), QStringList{"Vrednost:  '12a'   ni tipa N!"});
    EXPECT_EQ(window->quSisPar->state(), OracleDataSet::State::Edit);
    EXPECT_EQ(part<QLineEdit>(window, "edVred1")->text(), QStringLiteral("12a"));
    EXPECT_FALSE(session().inTransaction());
    type("edVred1", "30");
    click("dbnVnos", DataNavigator::nbPost);
    EXPECT_EQ(window->quSisPar->state(), OracleDataSet::State::Browse);

    // A value outside the allowed list refused; one inside committed.
    goTo("VALUTA");
    type("edVred1", "GBP");
    click("dbnVnos", DataNavigator::nbPost);
    EXPECT_EQ(answers.texts().last(), QStringLiteral("Vrednost:  'GBP'  ni v definiranih vrednostih!"));
    type("edVred1", "USD");
    click("dbnVnos", DataNavigator::nbPost);

    // The other partner's values as its rows were copied.
    EXPECT_EQ(committedRows("DEMO"), (QStringList{"ROK_PLACILA|N||1|30||", "VALUTA|C|EUR,USD|1|USD|01.01.2011|VEL",
                                                  "ZACETEK_LETA|D||12M|||"}));
    EXPECT_EQ(committedRows("ACME"),
              (QStringList{"ROK_PLACILA|N||1|||", "VALUTA|C|EUR,USD|1|||", "ZACETEK_LETA|D||12M|||"}));
}

TEST_F(SistemskiParametri, ARefusedValueKeepsOtherWindowsWorkOnTheSession)
{
    open();
    showPartner("DEMO");
    // Another window's uncommitted row on the shared session.
    sql("insert into zaqi_util.zaqi_err values ('X', 'other work')");
    goTo("VALUTA");
    {
        testsupport::ScriptedMessages answers{platform::mr::OK};
        type("edVred1", "CHF");
        click("dbnVnos", DataNavigator::nbPost);
    }
    EXPECT_TRUE(session().inTransaction());
    {
        // A valid value: the open transaction is not committed without a question; No
        // leaves the row in editing.
        testsupport::ScriptedMessages answers{platform::mr::No};
        type("edVred1", "USD");
        click("dbnVnos", DataNavigator::nbPost);
        EXPECT_EQ(answers.texts(), QStringList{"Shrani trenutno transakcijo?"});
        EXPECT_EQ(window->quSisPar->state(), OracleDataSet::State::Edit);
    }
    EXPECT_EQ(committedRows("DEMO")[0], QStringLiteral("VALUTA|C|EUR,USD|1|EUR|01.01.2011|VEL"));
    {
        testsupport::ScriptedMessages answers{platform::mr::Yes};
        click("dbnVnos", DataNavigator::nbPost);
    }
    EXPECT_EQ(committedRows("DEMO")[0], QStringLiteral("VALUTA|C|EUR,USD|1|USD|01.01.2011|VEL"));
    EXPECT_FALSE(session().inTransaction());
    EXPECT_EQ(rowsOf("select count(*) from zaqi_util.zaqi_err where error_cont='other work'"),
              QList<QStringList>{{"1"}});
}

TEST_F(SistemskiParametri, ANewTemplateGetsItsDefaultsAndIsCommitted)
{
    open();
    part<QTabWidget>(window, "pcParametri")->setCurrentWidget(part<QWidget>(window, "tsDefinicija"));
    click("dbnDefinicija", DataNavigator::nbInsert);
    EXPECT_EQ(part<QLineEdit>(window, "edDefPartner")->text(), QStringLiteral("SETUP"));
    EXPECT_EQ(part<QLineEdit>(window, "edUser")->text(), QStringLiteral("VEL"));
    type("edIme", "ZALOGA");
    QComboBox* cbTip = part<QComboBox>(window, "cbTip");
    cbTip->setCurrentIndex(1);
    emit cbTip->activated(1);
    type("edNabor", "1,2,3");
    type("edVnosVrednosti", "13");
    click("dbnDefinicija", DataNavigator::nbPost);
    EXPECT_EQ(committedRows("SETUP")[3], QStringLiteral("ZALOGA|N|1,2,3|13||01.01.2011|VEL"));
    EXPECT_FALSE(session().inTransaction());

    // The templates' filter; then the values page shows fields 1 and 3 for it.
    type("edParam", "ZAL");
    click("btOsvezi");
    EXPECT_EQ(shownNames(), QStringList{"ZALOGA"});
    part<QTabWidget>(window, "pcParametri")->setCurrentWidget(part<QWidget>(window, "tsVnos"));
    EXPECT_FALSE(part<QLineEdit>(window, "edVred1")->isHidden());
    EXPECT_TRUE(part<QLineEdit>(window, "edVred2")->isHidden());
    EXPECT_FALSE(part<QLineEdit>(window, "edVred3")->isHidden());
    EXPECT_TRUE(part<QPlainTextEdit>(window, "meMemo")->isHidden());
}

TEST_F(SistemskiParametri, TypedValuesAreNotDroppedByARefreshOrAChangeOfPage)
{
    open();
    showPartner("DEMO");
    goTo("VALUTA");
    testsupport::ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    type("edVred1", "YEN");
    click("btVnosOsvezi");  // refused: the value is not allowed
    EXPECT_EQ(window->quSisPar->state(), OracleDataSet::State::Edit);
    part<QTabWidget>(window, "pcParametri")->setCurrentWidget(part<QWidget>(window, "tsDefinicija"));
    EXPECT_EQ(part<QTabWidget>(window, "pcParametri")->currentWidget()->objectName(), QStringLiteral("tsVnos"));
    EXPECT_EQ(part<QLineEdit>(window, "edVred1")->text(), QStringLiteral("YEN"));
    EXPECT_EQ(answers.texts().size(), 2);

    // Cancel brings the stored value back; then the window closes.
    click("dbnVnos", DataNavigator::nbCancel);
    EXPECT_EQ(part<QLineEdit>(window, "edVred1")->text(), QStringLiteral("EUR"));
    click("btVnosKonec");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(SistemskiParametri, AFailedCopyLeavesNoRowsBehind)
{
    open();
    testsupport::ScriptedMessages answers{platform::mr::OK};
    showPartner("");
    click("btOsveziPartner");  // no partner: the server refuses the first row
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-01400")) << answers.texts()[0].toStdString();
    EXPECT_FALSE(session().inTransaction());
}

}  // namespace
