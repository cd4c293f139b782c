// The pieces every tool window is built of: the base window (context, caption, closing
// in the MDI area), the texts of both languages, the registry with its fields, and a
// dataset in a grid with its navigator and transaction buttons.
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/navigator.h"
#include "shell/toolwindow.h"
#include "shell/toolwindows.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// A small tool window with a field, an edit field, a check box, a page and a grid.
class TfmSample : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(bool pAuto MEMBER pAuto)
public:
    // The object names set here are the keys that the language tables and the registry use to find
    // parts. The action and the menu are children of the window but sit in no layout, and
    // findChild still reaches them.
    explicit TfmSample(MainContext& context) : ToolWindow(context)
    {
        setObjectName("fmSample");
        setWindowTitle("Sample");
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{edName = new QLineEdit, cbAll = new QCheckBox("All"),
                                                          laName = new QLabel("Name:"), pages = new QTabWidget,
                                                          grid = new QTableView, navigator = new shell::DataNavigator,
                                                          btCommit = new QPushButton("Commit"),
                                                          btRollback = new QPushButton("Rollback")})
            layout->addWidget(w);
        edName->setObjectName("edName");
        cbAll->setObjectName("cbAll");
        laName->setObjectName("laName");
        auto* page = new QWidget;
        page->setObjectName("tsFirst");
        pages->addTab(page, "First");
        mmRun = new QAction("Run", this);
        mmRun->setObjectName("mmRun");
        auto* menu = new QMenu("File", this);
        menu->setObjectName("mmFile");
        btCommit->setObjectName("btCommit");
        btRollback->setObjectName("btRollback");
    }
    // Refuses the close when mayClose is false; FormClose and FormActivate only count their calls,
    // which the MDI tests read.
    bool FormCloseQuery() override { return mayClose; }
    void FormClose() override { ++closes; }
    void FormActivate() override { ++activations; }

    // A property read and written by name, which lets the registry set it from a field map.
    bool pAuto = false;
    bool mayClose = true;
    int closes = 0;
    int activations = 0;
    // Filled by applyLanguage from a message table through a pointer to this member.
    QString nizDone;
    QLineEdit* edName;
    QCheckBox* cbAll;
    QLabel* laName;
    QTabWidget* pages;
    QTableView* grid;
    shell::DataNavigator* navigator;
    QPushButton* btCommit;
    QPushButton* btRollback;
    QAction* mmRun;
};

using ToolWindow = testsupport::WindowTest;

TEST_F(ToolWindow, TheContextKnowsItsOpenWindowsAndEndsThem)
{
    QPointer<TfmSample> first = open<TfmSample>();
    QPointer<TfmSample> second = open<TfmSample>();
    // toolWindows lists the open windows in the order they were opened, and a deleted window
    // leaves the list.
    EXPECT_EQ(main->toolWindows(), (QList<shell::ToolWindow*>{first, second}));
    delete first.data();
    EXPECT_EQ(main->toolWindows(), QList<shell::ToolWindow*>{second});
    main.reset();  // its windows work on its session: they go with it
    EXPECT_TRUE(second.isNull());
}

TEST_F(ToolWindow, TheCaptionShowsOneConnection)
{
    TfmSample* w = open<TfmSample>();
    w->showConnection("SYSTEM", "QPN");
    // The caption is the bare title, two blanks and user@database in parentheses. sCaption keeps
    // the bare title, so a later call replaces the connection instead of adding a second one.
    EXPECT_EQ(w->windowTitle(), "Sample  (SYSTEM@QPN)");
    EXPECT_EQ(w->sCaption, "Sample");
    w->showConnection("VLMR", "DEMO");  // an own logon later
    EXPECT_EQ(w->windowTitle(), "Sample  (VLMR@DEMO)");
}

TEST_F(ToolWindow, AServerErrorOfAHandlerIsShown)
{
    ScriptedMessages answers{platform::mr::OK};
    // guarded runs the handler, catches a server error, shows its text in a message box and
    // returns false. A handler that does not throw gives true and shows nothing.
    const bool done = shell::ToolWindow::guarded([] { throw ora::OracleError(942, "ORA-00942: table or view does not exist"); });
    EXPECT_FALSE(done);
    EXPECT_EQ(answers.texts(), QStringList{"ORA-00942: table or view does not exist"});
    EXPECT_TRUE(shell::ToolWindow::guarded([] {}));
}

TEST_F(ToolWindow, InTheMdiAreaTheWindowAndItsFrameCloseTogetherUnlessItRefuses)
{
    QMdiArea area;
    area.show();
    // byFrame closes through the MDI frame instead of the window, mayClose is what FormCloseQuery
    // answers, and freed sets delete on close on both the window and its frame.
    const struct {
        bool byFrame;
        bool mayClose;
        bool freed;  // the window frees itself (or only hides)
    } cases[] = {
        {false, true, true}, {true, true, true}, {false, false, true}, {true, false, true}, {true, true, false},
        {false, true, false},
    };
    for (const auto& c : cases) {
        QPointer<TfmSample> w = open<TfmSample>();
        w->mayClose = c.mayClose;
        w->setAttribute(Qt::WA_DeleteOnClose, c.freed);
        QPointer<QMdiSubWindow> frame = area.addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose, c.freed);
        frame->show();
        if (c.byFrame)
            frame->close();
        else
            w->close();
        QCoreApplication::processEvents();
        // Pending deleteLater deletions run only when deferred-delete events are sent explicitly,
        // so the QPointers below see the outcome.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A close goes through exactly when the window allows it, whichever side starts the close.
        const bool closed = c.mayClose;
        // The window and its frame are gone only when the close went through with delete on close;
        // otherwise both stay.
        EXPECT_EQ(frame.isNull(), closed && c.freed) << c.byFrame << c.mayClose << c.freed;
        EXPECT_EQ(w.isNull(), closed && c.freed) << c.byFrame << c.mayClose << c.freed;
        // A surviving window was closed once if it allowed the close, and its frame stays visible
        // only if it refused. Deleting the frame then takes the window inside it too.
        if (w) {
            EXPECT_EQ(w->closes, closed ? 1 : 0);
            EXPECT_EQ(frame->isVisible(), !closed);
            delete frame.data();
        }
    }
}

TEST_F(ToolWindow, ItsActivationRunsOnceEachTimeItsFrameBecomesTheActiveOne)
{
    QMdiArea area;
    area.show();
    area.activateWindow();
    QCoreApplication::processEvents();
    TfmSample* first = open<TfmSample>();
    TfmSample* second = open<TfmSample>();
    QMdiSubWindow* firstFrame = area.addSubWindow(first);
    firstFrame->show();  // opened from a menu: the new window is the active one
    QCoreApplication::processEvents();
    // FormActivate ran once when the frame first became active.
    EXPECT_EQ(first->activations, 1);
    QMdiSubWindow* secondFrame = area.addSubWindow(second);
    secondFrame->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second->activations, 1);
    area.setActiveSubWindow(firstFrame);  // the user goes back to the first
    QCoreApplication::processEvents();
    EXPECT_EQ(first->activations, 2);
    EXPECT_EQ(second->activations, 1);
    area.setActiveSubWindow(firstFrame);  // already the active one: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(first->activations, 2);
    // Each frame owns its window, so deleting the frame deletes the window as well.
    delete firstFrame;
    delete secondFrame;
}

TEST_F(ToolWindow, TextsOfBothLanguages)
{
    // Each entry names an object, its Slovenian text and optionally a tooltip; the entry with no
    // name sets the window title.
    const shell::SlovenianText slovenian[] = {
        {"", "Vzorec"},     {"laName", "Ime:"}, {"cbAll", "Vse", "Vse vrstice"}, {"mmRun", "Zaženi"},
        {"mmFile", "Datoteka"}, {"tsFirst", "Prva"},
    };
    // A message entry points at a string member and holds its English and its Slovenian text.
    const shell::MessageText<TfmSample> messages[] = {{&TfmSample::nizDone, "Done", "Narejeno."}};
    // With slo false the English texts from the constructor remain, and the tooltip stays empty.
    for (const bool slo : {false, true}) {
        TfmSample* w = open<TfmSample>();
        shell::applyLanguage(w, slo, slovenian, messages);
        EXPECT_EQ(w->nizDone, slo ? "Narejeno." : "Done");
        EXPECT_EQ(w->windowTitle(), slo ? "Vzorec" : "Sample");
        EXPECT_EQ(w->laName->text(), slo ? "Ime:" : "Name:");
        EXPECT_EQ(w->cbAll->text(), slo ? "Vse" : "All");
        EXPECT_EQ(w->cbAll->toolTip(), slo ? "Vse vrstice" : "");
        EXPECT_EQ(w->mmRun->text(), slo ? "Zaženi" : "Run");
        EXPECT_EQ(w->findChild<QMenu*>("mmFile")->menuAction()->text(), slo ? "Datoteka" : "File");
        EXPECT_EQ(w->pages->tabText(0), slo ? "Prva" : "First");
    }
}

TEST_F(ToolWindow, TheRegistryFillsTheFieldsOfANewWindow)
{
    // Registering makes the class creatable by its class name.
    shell::registerWindowClass<TfmSample>();
    // The field map sets the pAuto property and, by object name, the edit field's text and the
    // check box's state.
    auto* w = qobject_cast<TfmSample*>(shell::createWindow(
        "TfmSample", *main, {{{"pAuto", true}, {"edName", "EMP"}, {"cbAll", true}}}));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->pAuto);
    EXPECT_EQ(w->edName->text(), "EMP");
    EXPECT_TRUE(w->cbAll->isChecked());
    // An unknown field name is answered with false.
    EXPECT_FALSE(shell::setWindowField(w, "noSuchField", 1));
    delete w;
    // A class name that was never registered yields null.
    EXPECT_EQ(shell::createWindow("TfmNone", *main), nullptr);

    // A window that opens another asks the context, which shows it.
    QWidget* shown = main->showToolWindow("TfmSample", {{{"pAuto", true}}});
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // main->opened records, by class name, each window the context was asked to show.
    ASSERT_EQ(main->opened.size(), 1u);
    EXPECT_EQ(main->opened[0].first, "TfmSample");
    delete shown;
    // Registering an empty factory under the name removes the class again.
    shell::registerWindowClass("TfmSample", {});
    EXPECT_FALSE(shell::hasWindowClass("TfmSample"));
}

class GridBinding : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        // Creates a two-row table and commits it, then binds a dataset of the window to its grid,
        // navigator and transaction buttons.
        WindowTest::SetUp();
        sql("create table grid_t (id number primary key, name varchar2(10))");
        sql("insert into grid_t values (1, 'one')");
        sql("insert into grid_t values (2, 'two')");
        main->osOracle->commit();
        w = open<TfmSample>();
        quGrid = new OracleDataSet(main->osOracle, w);
        // The binding makes the grid's model, named dsGrid, and sets it on the grid.
        binding = new shell::GridBinding(quGrid, w->grid, "dsGrid", w);
        binding->setNavigator(w->navigator);
        binding->setTransactionButtons(w->btCommit, w->btRollback);
        // Commit and Rollback start off, the state that the tests compare against.
        binding->setTransactionButtons(false);
    }
    QToolButton* button(shell::DataNavigator::Button b) const { return w->navigator->button(b); }
    // Checks that Commit and Rollback are switched together, then returns their shared state.
    bool buttonsOn() const
    {
        EXPECT_EQ(w->btCommit->isEnabled(), w->btRollback->isEnabled());
        return w->btCommit->isEnabled();
    }
    QStringList names()
    {
        QStringList out;
        for (const QStringList& row : rowsOf("select name from grid_t order by id"))
            out << row[0];
        return out;
    }

    TfmSample* w = nullptr;
    OracleDataSet* quGrid = nullptr;
    shell::GridBinding* binding = nullptr;
};

TEST_F(GridBinding, TheNavigatorFollowsTheDataSet)
{
    using N = shell::DataNavigator;
    EXPECT_EQ(binding->model()->objectName(), "dsGrid");
    EXPECT_EQ(w->grid->model(), binding->model());
    // With the dataset closed, these navigator buttons are off.
    for (N::Button b : {N::nbFirst, N::nbNext, N::nbInsert, N::nbRefresh, N::nbPost})
        EXPECT_FALSE(button(b)->isEnabled()) << b << " closed";
    EXPECT_EQ(button(N::nbInsert)->objectName(), "nbInsert");

    // Without rowid the query is read-only, so Insert stays off while moving through the rows is
    // possible.
    quGrid->setSql("select name from grid_t order by id");  // read-only
    quGrid->open();
    EXPECT_FALSE(button(N::nbFirst)->isEnabled());
    EXPECT_TRUE(button(N::nbNext)->isEnabled());
    EXPECT_FALSE(button(N::nbInsert)->isEnabled());
    EXPECT_TRUE(button(N::nbRefresh)->isEnabled());
    // Last moves to the second row, index 1, after which First is on and Next is off.
    button(N::nbLast)->click();
    EXPECT_EQ(quGrid->currentRow(), 1);
    EXPECT_TRUE(button(N::nbFirst)->isEnabled());
    EXPECT_FALSE(button(N::nbNext)->isEnabled());

    quGrid->close();
    // Selecting rowid makes the rows editable, so Insert and Edit turn on; Post stays off until a
    // row is in edit.
    quGrid->setSql("select t.rowid, t.* from grid_t t order by id");  // editable
    quGrid->open();
    EXPECT_TRUE(button(N::nbInsert)->isEnabled());
    EXPECT_TRUE(button(N::nbEdit)->isEnabled());
    EXPECT_FALSE(button(N::nbPost)->isEnabled());
    // Edit turns Post on and Edit off and switches Commit and Rollback on; Cancel turns them off,
    // and Insert puts the dataset in insert state with them on again.
    button(N::nbEdit)->click();
    EXPECT_TRUE(buttonsOn()) << "Edit opens the way to Commit";
    EXPECT_TRUE(button(N::nbPost)->isEnabled());
    EXPECT_FALSE(button(N::nbEdit)->isEnabled());
    button(N::nbCancel)->click();
    EXPECT_FALSE(buttonsOn()) << "other buttons follow the session";
    button(N::nbInsert)->click();
    EXPECT_TRUE(buttonsOn());
    EXPECT_EQ(quGrid->state(), OracleDataSet::State::Insert);
}

// Ctrl+End in the grid goes to the last row of the result, not to the last row read.
TEST_F(GridBinding, CtrlEndReadsTheRestFirst)
{
    quGrid->setSql("select level n from dual connect by level <= 300");
    quGrid->open();
    w->show();
    w->grid->setFocus();
    // Before the key is pressed, the model has read only part of the 300 rows.
    ASSERT_TRUE(binding->model()->canFetchMore({}));
    // Ctrl+End reads every remaining row and then moves the grid and the dataset to the last row,
    // index 299, whose value is 300.
    QTest::keyClick(w->grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(binding->model()->canFetchMore({}));
    EXPECT_EQ(binding->model()->rowCount(), 300);
    EXPECT_EQ(w->grid->currentIndex().row(), 299);
    EXPECT_EQ(quGrid->currentRow(), 299);
    EXPECT_EQ(quGrid->field(0).asString(), "300");
}

// A column is at least as wide as its title: a long field name is not cut.
TEST_F(GridBinding, ColumnsAreAsWideAsTheirTitles)
{
    quGrid->setSql("select 1 r_constraint_name_of_the_key, 2 n from dual");
    quGrid->open();
    w->show();
    QHeaderView* columns = w->grid->horizontalHeader();
    ASSERT_EQ(columns->count(), 2);
    // The long-titled first column is at least its size hint and wider than the default, while the
    // short title of the second column leaves it at the default width.
    EXPECT_GE(columns->sectionSize(0), columns->sectionSizeHint(0));
    EXPECT_GT(columns->sectionSize(0), columns->defaultSectionSize());
    EXPECT_EQ(columns->sectionSize(1), columns->defaultSectionSize()) << "a short title keeps the width";
}

TEST_F(GridBinding, CommitRollbackAndTheQuestionOnClosing)
{
    // Cached updates keep edits in the dataset until Commit sends them.
    quGrid->setCachedUpdates(true);
    quGrid->setSql("select t.rowid, t.name from grid_t t order by id");
    quGrid->open();
    // Editing a cell through the model switches Commit and Rollback on.
    ASSERT_TRUE(binding->model()->setData(binding->model()->index(0, 1), "uno"));
    EXPECT_TRUE(buttonsOn()) << "typing into the grid";
    // Rollback restores the row's server value and turns both buttons off.
    w->btRollback->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(buttonsOn());
    EXPECT_EQ(binding->model()->data(binding->model()->index(0, 1)).toString(), "one");

    ASSERT_TRUE(binding->model()->setData(binding->model()->index(1, 1), "dos"));
    // Commit writes dos to the second row and turns the buttons off.
    w->btCommit->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(buttonsOn());
    EXPECT_EQ(names(), (QStringList{"one", "dos"}));

    // Nothing pending: no question.
    binding->askToCommit("Commit current transaction");
    const struct {
        int answer;
        QStringList names;
    } cases[] = {{platform::mr::No, {"one", "dos"}}, {platform::mr::Yes, {"one", "zwei"}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(binding->model()->setData(binding->model()->index(1, 1), "zwei"));
        ScriptedMessages answers{c.answer};
        binding->askToCommit("Commit current transaction");
        EXPECT_EQ(answers.texts(), QStringList{"Commit current transaction"});
        EXPECT_EQ(names(), c.names);
        EXPECT_FALSE(main->osOracle->inTransaction());
        // Turning the buttons off and refreshing put the grid back to the server's values for the
        // next case.
        binding->setTransactionButtons(false);
        quGrid->refresh();
    }
}

// A changed row the user leaves in the grid is posted on a worker: while the row another
// session holds keeps the post waiting, the grid stays on the row and the window answers;
// once the row is free the post lands and the grid moves on. A post the server refuses
// keeps the user on the row with its message.
TEST_F(GridBinding, LeavingAChangedRowPostsItOnAWorker)
{
    OracleSession other;
    logOn(other);
    OracleQuery hold(&other);
    // The other session updates row id 1 without committing, so it holds that row.
    hold.setSql("update grid_t set name = 'held' where id = 1");
    hold.execute();
    quGrid->setSql("select t.rowid, t.name from grid_t t order by id");
    quGrid->open();
    w->show();
    QTableView* grid = w->grid;
    grid->setFocus();
    grid->setCurrentIndex(binding->model()->index(0, 1));
    // F2 opens the cell editor, and Return ends the edit, leaving the dataset in Edit.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "uno");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid takes the text from the event loop
    EXPECT_EQ(quGrid->state(), OracleDataSet::State::Edit);
    // Moving down posts the changed row on the worker, so writing turns true at once.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_TRUE(quGrid->writing());
    bool ticked = false;
    // A 20 ms timer that fires shows that the event loop keeps turning while the post waits, and
    // the grid stays on row 0 meanwhile.
    QTimer::singleShot(20, w, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    EXPECT_TRUE(quGrid->writing());
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Committing the other session frees the row; the post then lands and the grid moves to row 1,
    // with the dataset in Browse.
    other.commit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().row() == 1; }, 20000));
    EXPECT_EQ(quGrid->state(), OracleDataSet::State::Browse);
    EXPECT_EQ(quGrid->currentRow(), 1);
    EXPECT_EQ(names(), (QStringList{"uno", "two"}));

    // A value the column cannot hold: the server's message, the user stays on the row.
    QTest::keyClick(grid, Qt::Key_F2);
    editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Thirteen characters for a varchar2(10) column, a value the server refuses.
    QTest::keyClicks(editor, "much too long");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ScriptedMessages answers{platform::mr::OK};
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !quGrid->writing(); }, 20000));
    // A short wait lets the message box appear after writing has ended.
    QTest::qWait(10);
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-12899")) << answers.texts()[0].toStdString();
    EXPECT_EQ(quGrid->state(), OracleDataSet::State::Edit);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    quGrid->cancel();
}

// Commit sends the grid's changes and the commit on the grid's worker: while a row
// another session holds keeps them waiting the window answers and the buttons are off;
// a break ends the wait with the server's message and the buttons on again, the changes
// still pending; once the row is free Commit writes them.
TEST_F(GridBinding, CommitWaitsForAHeldRowOnAWorker)
{
    OracleSession other;
    logOn(other);
    OracleQuery hold(&other);
    // The other session holds row id 2 until it commits.
    hold.setSql("update grid_t set name = 'held' where id = 2");
    hold.execute();
    quGrid->setCachedUpdates(true);
    quGrid->setSql("select t.rowid, t.name from grid_t t order by id");
    quGrid->open();
    w->show();
    ASSERT_TRUE(binding->model()->setData(binding->model()->index(1, 1), "dos"));
    // Commit starts on the worker; meanwhile the binding is busy and Commit and Rollback are off.
    QTest::mouseClick(w->btCommit, Qt::LeftButton);
    EXPECT_TRUE(binding->isBusy());
    EXPECT_FALSE(buttonsOn());
    bool ticked = false;
    QTimer::singleShot(20, w, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    // Waits until v$session shows at least two active sessions before breaking.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rowsOf("select count(*) from v$session where status = 'ACTIVE'")[0][0].toInt() >= 2; }, 5000));
    EXPECT_TRUE(binding->isBusy());
    {
        ScriptedMessages answers{platform::mr::OK};
        // Breaking the main session's statement ends the wait with ORA-01013 in a single box. The
        // buttons come back on and the changes are still pending.
        main->osOracle->breakExecution();
        EXPECT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"ORA-01013: user requested cancel of current operation"});
    }
    EXPECT_TRUE(buttonsOn());
    EXPECT_TRUE(quGrid->updatesPending());
    other.commit();
    // Once the row is free, a second Commit writes dos and leaves no transaction open.
    QTest::mouseClick(w->btCommit, Qt::LeftButton);
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(buttonsOn());
    EXPECT_FALSE(quGrid->updatesPending());
    EXPECT_EQ(names(), (QStringList{"one", "dos"}));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

// A window whose controls are wired by table and whose statements come from its table.
class TfmWired : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmWired(MainContext& context) : ToolWindow(context)
    {
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{btRefresh = new QPushButton("Refresh"),
                                                          tbFail = new QToolButton, edFind = new QLineEdit,
                                                          btClose = new QPushButton("Close")})
            layout->addWidget(w);
        mmRefresh = new QAction("Refresh", this);
        // Each control's press runs its handler inside guarded. A press is a button click, an
        // action's trigger, or Return in an edit field; a handler may return void or bool.
        shell::onClickGuarded(this, {{btRefresh, &TfmWired::refresh},
                                     {mmRefresh, &TfmWired::refresh},
                                     {tbFail, &TfmWired::fail},
                                     {edFind, &TfmWired::find}});
        // onClick wires the base class's close without guarding it.
        shell::onClick(this, {{btClose, &QWidget::close}});
        // makeStatements creates each listed member from the table entry with the same name, on
        // the main session, and names the new object after that key.
        makeStatements(table, main.osOracle, {{&quTime, "quTime"}, {&quDelete, "quDelete"}});
    }
    void refresh() { ++refreshes; }
    bool find()
    {
        ++finds;
        return true;
    }
    void fail() { throw ora::OracleError(942, "ORA-00942: table or view does not exist"); }

    // quTime is a two-line select. quDelete is a block with an Integer out variable ret and a
    // String variable pipa whose text starts as X.
    static inline const shell::Statements table = {
        {"quTime", {"select sysdate cas", "from dual"}},
        {"quDelete",
         {"begin :ret := 1; end;"},
         {{"ret", VariableType::Integer, nullptr, ora::BindDirection::Out}, {"pipa", VariableType::String, "X"}}},
    };
    int refreshes = 0;
    int finds = 0;
    QPushButton* btRefresh;
    QToolButton* tbFail;
    QLineEdit* edFind;
    QPushButton* btClose;
    QAction* mmRefresh;
    OracleDataSet* quTime = nullptr;
    OracleQuery* quDelete = nullptr;
};

TEST_F(ToolWindow, EachControlOfTheTableRunsItsHandler)
{
    TfmWired* w = open<TfmWired>();
    QPointer<TfmWired> alive = w;
    QTest::mouseClick(w->btRefresh, Qt::LeftButton);
    w->mmRefresh->trigger();
    EXPECT_EQ(w->refreshes, 2);
    QTest::keyClicks(w->edFind, "x");
    EXPECT_EQ(w->finds, 0);  // typing is no press
    QTest::keyClick(w->edFind, Qt::Key_Return);
    // Return in the edit field counts as its press.
    EXPECT_EQ(w->finds, 1);
    {
        // A server error is shown, each time, and the window goes on.
        ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
        QTest::mouseClick(w->tbFail, Qt::LeftButton);
        QTest::mouseClick(w->tbFail, Qt::LeftButton);
        // Each press shows the message once, and the window keeps working afterwards.
        EXPECT_EQ(answers.texts(), QStringList({"ORA-00942: table or view does not exist",
                                                "ORA-00942: table or view does not exist"}));
    }
    QTest::mouseClick(w->btRefresh, Qt::LeftButton);
    EXPECT_EQ(w->refreshes, 3);
    QTest::mouseClick(w->btClose, Qt::LeftButton);  // a handler of the base
    EXPECT_TRUE(w->isClosed());
}

TEST_F(ToolWindow, StatementsComeFromTheTableUnderTheirNames)
{
    TfmWired* w = open<TfmWired>();
    ASSERT_TRUE(w->quTime && w->quDelete);
    EXPECT_EQ(w->findChild<OracleDataSet*>("quTime"), w->quTime);
    EXPECT_EQ(w->findChild<OracleQuery*>("quDelete"), w->quDelete);
    // sqlLines keeps the lines exactly as the table gives them.
    EXPECT_EQ(w->quTime->sqlLines(), QStringList({"select sysdate cas", "from dual"}));
    EXPECT_EQ(w->quDelete->variableNames(), QStringList({"ret", "pipa"}));
    EXPECT_EQ(w->quDelete->variableText("pipa"), "X");
    // The statements work on the context's session.
    EXPECT_EQ(w->quTime->session(), main->osOracle);
    w->quTime->open();
    EXPECT_FALSE(w->quTime->isEmpty());
}

}  // namespace

#include "toolwindow_test.moc"

// A window that opens over the main window stands centred on it and wholly on the screen.
TEST(WindowPlace, CentredOnTheMainWindowAndKeptOnTheScreen)
{
    // A 1280 by 1024 screen at the origin.
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        QSize size;
        QRect over;
        QRect expected;
    };
    // centredOn centres the size on the rectangle over, then pushes the result inside the screen.
    // Over 100,100,1000,800 with a 400 by 300 window gives 100+300=400 and 100+250=350. Over
    // 900,700,800,600 gives 1000,750, which lies beyond the screen's 1280-600=680 and
    // 1024-500=524, so the window lands at 680,524. A size larger than the screen is cut to the
    // screen.
    const Case cases[] = {
        {{400, 300}, {100, 100, 1000, 800}, {400, 350, 400, 300}},    // centred
        {{400, 300}, {-300, -200, 600, 500}, {0, 0, 400, 300}},       // main window partly off to the top left
        {{600, 500}, {900, 700, 800, 600}, {680, 524, 600, 500}},     // ... to the bottom right
        {{2000, 1500}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},       // larger than the screen: cut
    };
    // A failure prints the expected corner.
    for (const Case& c : cases)
        EXPECT_EQ(shell::centredOn(c.size, c.over, screen), c.expected) << c.expected.x() << "," << c.expected.y();
    // A screen that does not start at 0 (a second screen, a panel at the top).
    EXPECT_EQ(shell::centredOn({200, 100}, {1280, 0, 100, 100}, {1280, 30, 1024, 768}), QRect(1280, 30, 200, 100));
}
