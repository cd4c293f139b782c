/*
 * Runs statements typed in a worksheet editor on the shared main session or on a session of the
 * window's own. Results go to a grid or a text page, along with compile errors, server output,
 * session statistics, an explain plan, a command history in ZAQI_UTIL.ZAQI_HIST, and builders for
 * calls and SELECTs. A run goes from startRun through runOnSession to TSelectThread or TSQLThread
 * on the runner, and ends through selectDone or sqlDone/sqlFinished in afterRun. Page reads queue
 * on steps_ and wait in deferred_ while a statement runs. Counters such as routinesAsked_ make the
 * results of a superseded read drop out.
 */
#include "sqltools/workshet.h"

#include "sqltools/workshetbuilderslogic.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "platform/idialogs.h"
#include "shell/connect.h"
#include "shell/dbcontrols.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "sqltools/getpictlogic.h"
#include "ui_workshet.h"

#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>

using worksheet::StatementKind;

namespace {

// The window's datasets and queries. quDynWork and quDynQuery take the statement of a
// run; quError's text depends on the server's version (worksheet::compileErrorSql).
const shell::Statements statements = {
    {"quDynWork"},
    {"quDynQuery"},
    {"quGetTime", {"select  sysdate cas from dual"}},
    {"quError", {}, {{"trenCas", VariableType::Date}}},
    {"quSid", {"select sid FROM gv$session ", "   WHERE user#=uid and status='ACTIVE'  and last_call_et=0", "   "}},
    {"quTmp"},
    {"quExplain",
     {"select substr( rtrim(lpad('  ',6*level)||operation||",
      "                    decode(id,0,'  Cost='||position)) || ' '||rtrim(options)",
      "                    ||' '|| object_name ,1,300) zaporedje", "FROM zaqi_util.zaqi_plan_table",
      "  connect by prior id=parent_id", "  start with id=0"}},
    {"quSesStat", {"select * from v$sess_io where sid=:sid"}, {{"sid", VariableType::Integer}}},
    {"quHistory",
     {"select decode(instr(hist_ukaz,chr(10)),0,hist_ukaz,substr(hist_ukaz,1,instr(hist_ukaz,chr(10))-1)||'  ...') SQL,",
      "        hist_ukaz,hist_zpst", " from zaqi_util.zaqi_hist", "    where hist_user=:lastnik and length(hist_ukaz)>5",
      " order by hist_zpst"},
     {{"lastnik", VariableType::String}}},
    {"quUpdateHist",
     {"update zaqi_util.zaqi_hist set hist_ukaz=:ukaz", "  where hist_user=user and hist_zpst=:zapst"},
     {{"ukaz", VariableType::String}, {"zapst", VariableType::Integer}}},
    // Saves :niz in the slot after the header's (after 100 comes 1), creating the user's
    // 101 rows first when there are none; the header row is locked until the commit.
    {"quPutInHistory",
     {"declare",
      "  cursor cur(zapSt integer) is",
      "    select hist_zpst,hist_ukaz from zaqi_util.zaqi_hist",
      "     where hist_zpst=zapST and hist_user=user for update;",
      "  zapis cur%rowtype;",
      "  zadnji integer;",
      "  novi integer;",
      "begin",
      "  open cur(0);",
      "  fetch cur into zapis;",
      "  if cur%notfound then",
      "    close cur;",
      "    insert into zaqi_util.zaqi_hist (hist_zpst,hist_ukaz,hist_user) values (0,'0',user);",
      "    for i in 1..100 loop",
      "      insert into zaqi_util.zaqi_hist (hist_zpst,hist_ukaz,hist_user) values (i,'',user);",
      "    end loop;",
      "    open cur(0);",
      "    fetch cur into zapis;",
      "  end if;",
      "  close cur;",
      "  zadnji := nvl(to_number(zapis.hist_ukaz),0);",
      "  if zadnji >= 100 or zadnji < 0 then",
      "    novi := 1;",
      "  else",
      "    novi := zadnji + 1;",
      "  end if;",
      "  update zaqi_util.zaqi_hist set hist_ukaz=to_char(novi) where hist_user=user and hist_zpst=0;",
      "  open cur(novi);",
      "  fetch cur into zapis;",
      "  close cur;",
      "  update zaqi_util.zaqi_hist set hist_ukaz=:niz where hist_user=user and hist_zpst=novi;",
      "  if sql%rowcount = 0 then",
      "    insert into zaqi_util.zaqi_hist (hist_zpst,hist_ukaz,hist_user) values (novi,:niz,user);",
      "  end if;",
      "  commit;",
      "end;"},
     {{"niz", VariableType::String}}},
    // Deletes slot :zapUkaz: the statements after it up to the header's slot move one
    // slot down (after 100 comes 1; at most once around), the header's slot is emptied and
    // the header goes one back (before 1 comes 100). Nothing is committed.
    {"quDeleteHistory",
     {"declare",
      "  zadnji integer;",
      "  s integer;",
      "  naslednji integer;",
      "  tekst varchar2(4000);",
      "begin",
      "  select to_number(hist_ukaz) into zadnji from zaqi_util.zaqi_hist",
      "   where hist_user=user and hist_zpst=0 for update;",
      "  if zadnji is null or zadnji < 1 or zadnji > 100 then",
      "    raise_application_error(-20001, 'The history header names no slot: ' || zadnji);",
      "  end if;",
      "  s := :zapUkaz;",
      "  for korak in 1..100 loop",
      "    exit when s = zadnji or s < 1 or s > 100;",
      "    if s = 100 then",
      "      naslednji := 1;",
      "    else",
      "      naslednji := s + 1;",
      "    end if;",
      "    select hist_ukaz into tekst from zaqi_util.zaqi_hist where hist_user=user and hist_zpst=naslednji;",
      "    update zaqi_util.zaqi_hist set hist_ukaz=tekst where hist_user=user and hist_zpst=s;",
      "    s := naslednji;",
      "  end loop;",
      "  update zaqi_util.zaqi_hist set hist_ukaz='' where hist_user=user and hist_zpst=zadnji;",
      "  if zadnji = 1 then",
      "    zadnji := 101;",
      "  end if;",
      "  update zaqi_util.zaqi_hist set hist_ukaz=to_char(zadnji-1) where hist_user=user and hist_zpst=0;",
      "end;"},
     {{"zapUkaz", VariableType::Integer}}},
    // The call builder.
    {"quObjekti",
     {"select owner,object_type,object_name,timestamp from all_objects",
      "where owner like :upor  and object_name like :objekt and ", " object_type in ('PROCEDURE','FUNCTION')",
      "order by object_type,object_name"},
     {{"upor", VariableType::String}, {"objekt", VariableType::String}}},
    // One row per member of a package, one per overload of a name used several times.
    {"quPackages",
     {"select owner,package_name,object_name,overload from all_arguments", "where package_name is not null and",
      "          owner like :upor  and object_name like :objekt ", "group by owner,package_name,object_name,overload",
      "order by owner,package_name,object_name,overload"},
     {{"upor", VariableType::String}, {"objekt", VariableType::String}}},
    // A standalone routine (no :pack) takes none of the arguments of package members of
    // its name; a member only those of its own overload.
    {"quInOut",
     {"select argument_name,data_type,default_value,in_out from all_arguments ",
      "where object_name=:objekt and owner=:upor and ",
      "   ((:pack is null and package_name is null) or",
      "    (package_name=:pack and nvl(overload,'0')=nvl(:overload,'0')))", "order by position"},
     {{"objekt", VariableType::String},
      {"upor", VariableType::String},
      {"pack", VariableType::String},
      {"overload", VariableType::String}}},
    // The SELECT builder.
    {"quTables",
     {"SELECT owner,table_name,tablespace_name FROM  ALL_TABLES", "WHERE OWNER like :upor AND",
      "              TABLE_NAME like :tabela", " order by owner,table_name"},
     {{"upor", VariableType::String}, {"tabela", VariableType::String}}},
    {"quTabCol",
     {"SELECT *  FROM  ALL_TAB_COLUMNS", "WHERE OWNER=:upor AND", "              TABLE_NAME= :tabela ",
      "order by column_id"},
     {{"upor", VariableType::String}, {"tabela", VariableType::String}}},
};
// The help page.
const char* const helpHints =
    "SQL optimization hints\n"
    "Write a hint as a comment right after SELECT, UPDATE or DELETE: /*+ HINT(...) */\n"
    "\n"
    "FULL(table)             read the whole table, without an index\n"
    "                        select /*+ FULL(e) */ * from emp e where deptno = 10\n"
    "INDEX(table index)      read the table through the index\n"
    "                        select /*+ INDEX(e emp_pk) */ * from emp e where empno > 7000\n"
    "INDEX_ASC(table index)  through the index in ascending order\n"
    "INDEX_COMBINE(table i1 i2)  combine bitmap indexes of the table\n"
    "INDEX_DESC(table index) through the index in descending order\n"
    "                        select /*+ INDEX_DESC(e emp_pk) */ empno from emp e where rownum = 1\n"
    "INDEX_FFS(table index)  a fast full scan of the index instead of the table\n"
    "ORDERED                 join the tables in the order of the FROM clause\n"
    "                        select /*+ ORDERED */ e.ename, d.dname from dept d, emp e where e.deptno = d.deptno\n"
    "CACHE(table)            keep the blocks of a full scan at the recent end of the buffer cache\n"
    "NOCACHE(table)          put them at the old end (the default)\n";
// The help page's two texts; the constructor puts them into meHints and meExamples.
const char* const helpExamples =
    "Select examples\n"
    "\n"
    "A tree: START WITH, CONNECT BY and LEVEL\n"
    "  select lpad(' ', 2 * (level - 1)) || ename name, empno, mgr\n"
    "    from emp\n"
    "   start with mgr is null\n"
    "   connect by prior empno = mgr\n"
    "\n"
    "  NAME            EMPNO   MGR\n"
    "  KING             7839\n"
    "    JONES          7566  7839\n"
    "      SCOTT        7788  7566\n"
    "    BLAKE          7698  7839\n"
    "\n"
    "Groups with a condition on the group: HAVING\n"
    "  select deptno, count(*) from emp group by deptno having count(*) > 3\n"
    "\n"
    "A Cartesian product: every row of one table with every row of the other\n"
    "  select e.ename, d.dname from emp e, dept d\n"
    "\n"
    "An outer join: the departments without employees too\n"
    "  select d.dname, e.ename from dept d, emp e where e.deptno(+) = d.deptno\n";

// Run through quTmp at creation: server output of the main session.
const char* const enableOutputBlock = "begin dbms_output.enable(200000); end;";

}  // namespace

// ---------------------------------------------------------------------------------------
// The runs

void TSelectThread::Create(TfmWorkSheet* AForm)
{
    // A grid statement opens quDynWork on the runner, and selectDone ends the run with the
    // outcome.
    AForm->runner()->open(AForm->quDynWork, [AForm](const RunOutcome& outcome) { AForm->selectDone(outcome); });
}

void TSQLThread::Create(TfmWorkSheet* AForm)
{
    // Every other statement executes through quDynQuery, and sqlDone follows with the compile
    // errors and the server output.
    AForm->runner()->execute(AForm->quDynQuery, [AForm](const RunOutcome& outcome) { AForm->sqlDone(outcome); });
}

// ---------------------------------------------------------------------------------------
// Creation

TfmWorkSheet::TfmWorkSheet(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmWorkSheet>())
{
    ui->setupUi(this);
    ActiveControl = ui->meWork;
    // ended fires when the page reads are over, so the buttons disabled while reading come back.
    steps_ = new shell::StepRun(this);
    connect(steps_, &shell::StepRun::ended, this, [this] { showRunButtons(); });

    // The session: the main one until the window logs on by itself.
    currDataBase = main.osOracle;
    // quDynWork holds a grid statement: it reads 100 rows at a time rather than all of them, and
    // refreshes a row after an insert or update.
    quDynWork = makeStatement<OracleDataSet>(statements, "quDynWork", currDataBase);
    quDynWork->setReadBuffer(100);
    quDynWork->setQueryAllRecords(false);
    quDynWork->setLockOnEdit(false);
    quDynWork->setRefreshAfterInsert(true);
    quDynWork->setRefreshAfterUpdate(true);
    makeStatements(statements, currDataBase, {
        {&quDynQuery, "quDynQuery"}, {&quGetTime, "quGetTime"}, {&quError, "quError"}, {&quSid, "quSid"},
        {&quTmp, "quTmp"}, {&quExplain, "quExplain"}, {&quSesStat, "quSesStat"}, {&quHistory, "quHistory"}});
    quHistory->setReadBuffer(worksheet::CommandRing::kSlots);  // the whole list at once
    makeStatements(statements, currDataBase, {
        {&quUpdateHist, "quUpdateHist"}, {&quPutInHistory, "quPutInHistory"}, {&quDeleteHistory, "quDeleteHistory"}});

    // The grid and its navigator work on dsWork. The Commit and Rollback buttons follow the grid
    // binding's transaction state, which setTransactionButtons sets.
    grid_ = new shell::GridBinding(quDynWork, ui->dbgSelect, QStringLiteral("dsWork"), this);
    dsWork = grid_->model();
    ui->oNavigator->setVisibleButtons({shell::DataNavigator::nbInsert, shell::DataNavigator::nbDelete,
                                       shell::DataNavigator::nbEdit, shell::DataNavigator::nbRefresh});
    grid_->setNavigator(ui->oNavigator);
    grid_->setTransactionButtons(ui->btCommit, ui->btRollback);

    historyGrid_ = new shell::GridBinding(quHistory, ui->dbgHist, QStringLiteral("dsHistory"), this);
    dsHistory = historyGrid_->model();
    // Moving to another row of the history list copies that row's statement into the editor
    // (historyRowChanged).
    connect(quHistory, &OracleDataSet::afterScroll, this, [this] { historyRowChanged(); });

    tiCas = new QTimer(this);
    tiCas->setObjectName(QStringLiteral("tiCas"));
    // While a statement runs, the clock ticks once a second and showElapsed(false) shows the
    // running time; the final time is shown when the run ends.
    tiCas->setInterval(1000);
    connect(tiCas, &QTimer::timeout, this, [this] { showElapsed(false); });

    ui->spExe->setIconSize(QSize(24, 24));
    // The run button starts as Execute, not Break.
    showRunning(false);
    for (QPlainTextEdit* memo : {ui->meRespSQL, ui->meRespError})
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // Each history button takes its standard icon, a 20-pixel size and its handler from this one
    // table.
    const QStyle* look = style();
    const struct {
        QToolButton* button;
        QStyle::StandardPixmap icon;
        void (TfmWorkSheet::*click)();
    } buttons[] = {
        {ui->spBack, QStyle::SP_ArrowUp, &TfmWorkSheet::spBackClick},
        {ui->spNext, QStyle::SP_ArrowDown, &TfmWorkSheet::spNextClick},
        {ui->spSaveHist, QStyle::SP_DialogSaveButton, &TfmWorkSheet::spSaveHistClick},
        {ui->spRefreshHist, QStyle::SP_BrowserReload, &TfmWorkSheet::mmHistoryClick},
        {ui->spUpdateHist, QStyle::SP_DialogApplyButton, &TfmWorkSheet::spUpdateHistClick},
        {ui->spDeleteHist, QStyle::SP_TrashIcon, &TfmWorkSheet::spDeleteHistClick},
    };
    for (const auto& b : buttons) {
        b.button->setIcon(look->standardIcon(b.icon));
        b.button->setIconSize(QSize(20, 20));
        connect(b.button, &QToolButton::clicked, this, b.click);
    }
    shell::onClick(this, {{ui->mmHistory, &TfmWorkSheet::mmHistoryClick},
                          {ui->Open2, &TfmWorkSheet::Open2Click},
                          {ui->Save2, &TfmWorkSheet::Save2Click},
                          {ui->SaveAs1, &TfmWorkSheet::SaveAs1Click},
                          {ui->mmPascalString, &TfmWorkSheet::mmPascalStringClick},
                          {ui->MakeQueryLive1, &TfmWorkSheet::MakeQueryLive1Click},
                          {ui->mmQueryAllRecords, &TfmWorkSheet::mmQueryAllRecordsClick},
                          {ui->mmQueryByExample, &TfmWorkSheet::mmQueryByExampleClick},
                          {ui->Help1, &TfmWorkSheet::Help1Click},
                          {ui->mmConnect, &TfmWorkSheet::mmConnectClick},
                          {ui->mmDisconnect, &TfmWorkSheet::mmDisconnectClick}});
    connect(ui->LargeRBONLINE, &QAction::triggered, this, [this] {
        // The main window's switch decides the mark.
        ui->LargeRBONLINE->setChecked(!ui->LargeRBONLINE->isChecked());
        LargeRBONLINEClick();
    });
    connect(ui->mmStatistics, &QAction::triggered, this, [this] {
        ui->mmStatistics->setChecked(!ui->mmStatistics->isChecked());  // the command decides the mark
        mmStatisticsClick();
    });
    // The statistics page is shown without changing whether the counters are read.
    connect(ui->mmStatisticsView, &QAction::triggered, this, [this] { showPage(ui->tabSesStat); });
    shell::onClick(this, {{ui->spExplain, &TfmWorkSheet::spExplainClick}});
    ui->spExplain->setIcon(look->standardIcon(QStyle::SP_FileDialogInfoView));
    ui->spExplain->setIconSize(QSize(20, 20));
    connect(ui->SelectGrid1, &QAction::triggered, this, [this] { showPage(ui->TabRespGrid); });
    connect(ui->Response1, &QAction::triggered, this, [this] { showPage(ui->TabRespSQL); });
    shell::onClick(this, {{ui->Exit1, &QWidget::close}});
    shell::onClick(this, {{ui->spClear, &TfmWorkSheet::spClearClick},
                          {ui->spMakeLive, &TfmWorkSheet::MakeQueryLive1Click},
                          {ui->spConvertToAscii, &TfmWorkSheet::spConvertToAsciiClick}});
    connect(ui->btClearContents, &QPushButton::clicked, ui->meRespSQL, &QPlainTextEdit::clear);
    connect(ui->btHints, &QPushButton::clicked, this, [this] { ui->pcHelp->setCurrentWidget(ui->meHints); });
    connect(ui->btExamples, &QPushButton::clicked, this, [this] { ui->pcHelp->setCurrentWidget(ui->meExamples); });
    ui->meHints->setPlainText(QString::fromUtf8(helpHints));
    ui->meExamples->setPlainText(QString::fromUtf8(helpExamples));
    for (QPlainTextEdit* memo : {ui->meHints, ui->meExamples})
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui->pcHelp->setCurrentWidget(ui->meExamples);
    ui->spClear->setIcon(look->standardIcon(QStyle::SP_DialogResetButton));
    ui->spMakeLive->setIcon(look->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->spConvertToAscii->setIcon(look->standardIcon(QStyle::SP_FileDialogListView));
    for (QToolButton* b : {ui->spClear, ui->spMakeLive})
        b->setIconSize(QSize(20, 20));
    // A click on a column header shows that column of the current row in the memo below the grid.
    // A second click hides the memo (toggleGridMemo).
    connect(ui->dbgSelect->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmWorkSheet::toggleGridMemo);

    shell::typedInCapitals(ui->edOwner);
    shell::onClick(this, {{ui->spExe, &TfmWorkSheet::spExeClick}});
    connect(ui->mmDBMS_Output, &QAction::triggered, this, [this] {
        // The action has checked itself already; the command decides the mark.
        ui->mmDBMS_Output->setChecked(!ui->mmDBMS_Output->isChecked());
        mmDBMS_OutputClick();
    });
    initBuilders();

    // Taller on a tall screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // On a screen at least 1024 pixels high, the window grows by 150 pixels and the result pane
    // takes them: 270 becomes 420 in the splitter's sizes.
    int resultHeight = 270;
    if (screen && screen->geometry().height() >= 1024) {
        resize(width(), height() + 150);
        resultHeight += 150;
    }
    ui->Splitter1->setSizes({resultHeight, height() - resultHeight});

    // Texts, editor, macros.
    pTipkaF9 = false;
    // The texts of the chosen language are set before the caption is taken below.
    applyLanguage();
    ui->meWork->clear();
    initMacros();
    initHistory();

    // Caption, time, first page; the connection in the caption, also as the hint.
    sCaption = windowTitle();
    ui->laTime->clear();
    showPage(ui->TabRespError);
    showConnection(main.connUser, main.connServer);
    // sUserCaption is the caption with the connection, which showFileCaption extends with the
    // file's name. Disconnect restores sCaption, the caption taken before the connection was
    // added.
    sUserCaption = windowTitle();
    setToolTip(sUserCaption);

    // The own session, not connected yet.
    ++main.datasetStevec;
    // The own session exists from the start but stays unconnected until Connect. Its name takes
    // the main window's counter, raised just above, so each worksheet's session gets a new number.
    tmpDataBase = new OracleSession(this);
    tmpDataBase->setObjectName(QStringLiteral("ORA_TMP") + QString::number(main.datasetStevec));
    setTransactionButtons(tmpDataBase->inTransaction());

    // The compile-error query for the server's version.
    buildErrorQuery(main.ORACLEVersion);

    // Server output of the worksheet's session: on.
    ui->mmDBMS_Output->setChecked(true);

    // What the start asks of the session (the saved commands, the server output, the
    // session number) goes on a runner: the main session may be busy with another
    // window's statement.
    startRunner_ = new OracleRunner(this);
    // The start's reads go on startRunner_, apart from runner(), so Connect and FormClose can
    // supersede them and wait for them alone.
    startOnSession();

    // The buttons follow the session in use, which is still the main one here.
    setTransactionButtons(currDataBase->inTransaction());
}

TfmWorkSheet::~TfmWorkSheet() = default;

void TfmWorkSheet::applyLanguage()
{
    // Each entry names a widget and gives its Slovenian texts; shell::applyLanguage applies them
    // according to main.slovenian().
    static const shell::SlovenianText slovenian[] = {
        {"", "SQL Poizvedbe"},
        {"spConvertToAscii", nullptr, "Pretvori v niz"},
        {"spBack", nullptr, "Prejšnji ukaz"},
        {"spNext", nullptr, "Naslednji ukaz"},
        {"spClear", nullptr, "Briši"},
        {"spExplain", nullptr, "Razloži potek poizvedbe"},
        {"spMakeLive", nullptr, "\"Live\" poizvedba"},
        {"spSaveHist", nullptr, "Shrani poizvedbo"},
        {"laTime", "Čas:"},
        {"mmHistory", "Zgodovina"},
        {"ConnectDisconnect1", "Prijava/Odjava"},
        {"Open2", "O&dpri"},
        {"Save2", "&Shrani"},
        {"SaveAs1", "Shrani &kot"},
        {"mmView", "P&rikaz"},
        {"SelectGrid1", "Podatki"},
        {"Response1", "Izhodni ekran"},
        {"mmSetup", "Nastavitve"},
        {"mmQueryAllRecords", "Zajem vseh zapisov"},
        {"mmQueryByExample", "Lokalne poizvedbe"},
        {"mmUtilities", "Dodatki"},
        {"mmPascalString", "Pascal niz v SQL"},
        {"MakeQueryLive1", "Naredi \"live\" poizvedbo"},
        {"LargeRBONLINE", "LARGERB ONLINE"},
        {"Help1", "Pomoč"},
        {"mmConnect", "&Prijava"},
        {"mmDisconnect", "&Odjava"},
        {"mmStatisticsView", "Statistike"},
        {"mmStatistics", "Vklop okna za stat."},
        {"laStatTitle", "STATISTIKE"},
        {"mmDBMS_Output", "Prikaz DBMS_OUTPUT"},
        {"Exit1", shell::shared::exit},
        {"btCommit", shell::shared::commit},
        {"btRollback", shell::shared::rollback},
        {"mmClearOutputON", "Brisanje ekrana"},
        {"mmEchoON", "Eho VKLOPLJEN"},
        {"PrepareSelectStatement1", "Pripravi SQL stavek"},
        {"ExecuteFunction1", "Funkcije/Procedure"},
        {"laUser", "Upor:"},
        {"laName", "Ime:"},
        {"btRefresh", "&Osveži"},
        {"btInsert", "&Pripravi stavek"},
        {"laUserTabela", "Upor:"},
        {"laTabela", "Tabela:"},
        {"btStavek", "Stavek"},
        {"cbLive", "\"Live\" stavek"},
    };
    // Each message member gets its English or its Slovenian text. Where a text holds %1 and %2,
    // its user fills them with arg.
    static const shell::MessageText<TfmWorkSheet> messages[] = {
        {&TfmWorkSheet::nizSpExeHint, "Execute", "izvedi"},
        {&TfmWorkSheet::nizSpExeHintBreak, "Break", "Prekini"},
        {&TfmWorkSheet::nizComCur, "Commit current transaction", "Shrani trenutno transakcijo?"},
        {&TfmWorkSheet::nizCloseForm, "Error on closing form !", "Napaka pri zapiranju forme!"},
        {&TfmWorkSheet::nizErrHist, "NO HISTORY TABLE (ZAQI_UTIL.ZAQI_HIST) DEFINED",
         "Tabela za zgodovino ne obstaja (ZAQI_UTIL.ZAQI_HIST)"},
        {&TfmWorkSheet::nizErrExp, "FIRST CLOSE CURRENT TRANSACTION!", "Najprej zapri trenutno transakcijo!"},
        {&TfmWorkSheet::nizErrOn, "ERROR ON:", "Napaka na:"},
        {&TfmWorkSheet::nizErrStat, "Error on statistic!", "Napaka na statistikah!"},
        {&TfmWorkSheet::nizErrStr, "The text is no Pascal string constant (its lines joined by #$D#$A).",
         "Besedilo ni Pascal niz (vrstice, povezane z #$D#$A)."},
        {&TfmWorkSheet::nizSaveFile, "Save the changes to %1?", "Shranim spremembe v %1?"},
        {&TfmWorkSheet::nizSaveText, "Save the text of this sheet?", "Shranim besedilo tega lista?"},
        {&TfmWorkSheet::nizErrHistLong,
         "The statement is too long for the command history: it has %1 characters, the history keeps at most %2.",
         "Ukaz je predolg za zgodovino: ima %1 znakov, zgodovina jih hrani največ %2."},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
    // The run button's tooltip is set here because showRunning later switches it between this text
    // and the Break text.
    ui->spExe->setToolTip(nizSpExeHint);
}

// Closed first, since its SQL changes. The text depends on the server version, so Connect calls
// this again with the version of its own database.
void TfmWorkSheet::buildErrorQuery(const QString& version)
{
    quError->close();
    quError->setSqlLines(worksheet::compileErrorSql(version));
}

void TfmWorkSheet::mmDBMS_OutputClick()
{
    // The constructor's handler has undone the action's own toggle, so the mark flips once here.
    // The session's server output is then switched to match, with a buffer of 100000.
    const bool on = !ui->mmDBMS_Output->isChecked();
    ui->mmDBMS_Output->setChecked(on);
    guarded([&] {
        if (on)
            currDataBase->enableDbmsOutput(100000);
        else
            currDataBase->disableDbmsOutput();
    });
}

// ---------------------------------------------------------------------------------------
// Services of the other pages and commands

void TfmWorkSheet::initBuilders()
{
    // These lists are read whole, because the trees and grids are filled from them by record
    // index.
    makeStatements(statements, currDataBase, {
        {&quObjekti, "quObjekti"}, {&quPackages, "quPackages"}, {&quInOut, "quInOut"}, {&quTables, "quTables"},
        {&quTabCol, "quTabCol"}});
    for (OracleDataSet* list : {quObjekti, quPackages, quInOut, quTables, quTabCol})
        list->setQueryAllRecords(true);

    // The call builder.
    for (QLineEdit* field : {ui->edUser, ui->edFilter, ui->edUserTabela, ui->edFilterTabela})
        shell::typedInCapitals(field);
    // The three roots stay for the window's life; clearTreeChildren empties only their children.
    tnProc = new QTreeWidgetItem(ui->tvSQL, {QStringLiteral("PROCEDURE")});
    tnFunc = new QTreeWidgetItem(ui->tvSQL, {QStringLiteral("FUNCTION")});
    tnPck = new QTreeWidgetItem(ui->tvSQL, {QStringLiteral("PACKAGE")});
    // The argument and column grids are shown only once they have rows.
    ui->sgParams->hide();
    for (QTableWidget* grid : {ui->sgParams, ui->sgColumns})
        shell::GridBinding::compactRows(grid);
    ui->sgParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->sgParams->setColumnWidth(0, 150);
    ui->sgParams->setColumnWidth(1, 100);
    ui->spProcFunc->setSizes({260, 420});
    shell::onClick(this, {{ui->ExecuteFunction1, &TfmWorkSheet::ExecuteFunction1Click},
                          {ui->btRefresh, &TfmWorkSheet::btRefreshClick}, {ui->btInsert, &TfmWorkSheet::btInsertClick}});
    connect(ui->tvSQL, &QTreeWidget::itemClicked, this, [this] { tvSQLClick(); });
    // Refresh is the page's default button: Enter in its fields presses it.
    for (QLineEdit* field : {ui->edUser, ui->edFilter})
        connect(field, &QLineEdit::returnPressed, this, &TfmWorkSheet::btRefreshClick);

    // The SELECT builder.
    ui->edUserTabela->setText(main.currOwner.toUpper());
    ui->sgColumns->hide();
    ui->sgColumns->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Widths of sgColumns: the mark, name, type, length, precision, scale, nullable and default
    // columns. Column 8, the filter, keeps its default width.
    const int widths[] = {40, 170, 90, 45, 45, 45, 40, 100};
    for (int c = 0; c < int(std::size(widths)); ++c)
        ui->sgColumns->setColumnWidth(c, widths[c]);
    shell::onClick(this, {{ui->PrepareSelectStatement1, &TfmWorkSheet::PrepareSelectStatement1Click}});
    connect(ui->cbTabela, &QComboBox::currentIndexChanged, this, [this] { cbTabelaChange(); });
    connect(ui->sgColumns, &QTableWidget::cellClicked, this, &TfmWorkSheet::sgColumnsClick);
    shell::onClick(this, {{ui->btStavek, &TfmWorkSheet::btStavekClick}});
}

// ---------------------------------------------------------------------------------------
// Call builder

void TfmWorkSheet::ExecuteFunction1Click()
{
    // The first visit lists the current owner's routines once; later visits keep whatever the user
    // typed.
    if (firstTimeFunc) {
        firstTimeFunc = false;
        ui->edUser->setText(main.currOwner.toUpper());
        btRefreshClick();
    }
    // Only one builder button is the default at a time, so Enter on this page presses Refresh.
    ui->btStavek->setDefault(false);
    ui->btRefresh->setDefault(true);
    showPage(ui->tabProcFunc);
}

void TfmWorkSheet::clearTreeChildren()
{
    for (QTreeWidgetItem* root : {tnProc, tnFunc, tnPck})
        qDeleteAll(root->takeChildren());
}

void TfmWorkSheet::btRefreshClick()
{
    clearTreeChildren();
    // Both fields get a trailing %, so under LIKE an empty field lists everything and "AB" lists
    // the names that begin with AB.
    const QString upor = ui->edUser->text() + QLatin1Char('%');
    const QString objekt = ui->edFilter->text() + QLatin1Char('%');
    // A newer Refresh raises routinesAsked_. The older steps and result handlers compare their own
    // number with it and then do nothing.
    const int asked = ++routinesAsked_;
    // The procedures and functions, then the package members (the same values: Name
    // filters the members' names, not the packages').
    auto done = std::make_shared<int>(0);
    read(
        [this, upor, objekt, asked, done]() -> std::optional<shell::StepRun::Step> {
            // Two steps run: quObjekti first, then quPackages.
            if (asked != routinesAsked_ || *done == 2)
                return std::nullopt;
            OracleDataSet* list = (*done)++ == 0 ? quObjekti : quPackages;
            list->close();
            list->setVariable(QStringLiteral("upor"), upor);
            list->setVariable(QStringLiteral("objekt"), objekt);
            return shell::StepRun::read(list, [this, list, asked] {
                if (asked == routinesAsked_ && list == quObjekti) {
                    for (int r = 0; r < quObjekti->recordCount(); ++r) {
                        const auto text = [&](int c) { return quObjekti->displayText(r, c); };
                        // Column 1 is the object type. PROCEDURE rows go under tnProc, and every
                        // other row goes under tnFunc.
                        QTreeWidgetItem* root = text(1) == QLatin1String("PROCEDURE") ? tnProc : tnFunc;
                        new QTreeWidgetItem(root, {worksheet::routineNodeText(text(0), text(2))});
                    }
                } else if (asked == routinesAsked_) {
                    QList<worksheet::PackageRow> rows;
                    for (int r = 0; r < quPackages->recordCount(); ++r) {
                        const auto text = [&](int c) { return quPackages->displayText(r, c); };
                        rows.append({text(0), text(1), text(2), text(3)});
                    }
                    // packageNodes groups the rows by package. Each member node keeps its overload
                    // in UserRole for quInOut.
                    for (const worksheet::PackageNode& package : worksheet::packageNodes(rows)) {
                        auto* node = new QTreeWidgetItem(tnPck, {package.text});
                        for (const worksheet::PackageMember& member : package.members) {
                            auto* child = new QTreeWidgetItem(node, {member.name});
                            child->setData(0, Qt::UserRole, member.overload);
                        }
                    }
                }
                // The list is closed whether its rows were used or were outdated.
                list->close();
            });
        },
        [this](bool) {
            // The roots are expanded when the reads end, whatever their outcome.
            for (QTreeWidgetItem* root : {tnProc, tnFunc, tnPck})
                root->setExpanded(true);
        });
}

void TfmWorkSheet::tvSQLClick()
{
    QTreeWidgetItem* node = ui->tvSQL->currentItem();
    if (!node)
        return;
    // A node two levels down is a package member, and its parent is the package node.
    const bool member = node->parent() && node->parent()->parent();
    const worksheet::CallTarget target =
        worksheet::callTarget(node->text(0), member ? node->parent()->text(0) : QString());
    // The old arguments go before the validity check, and the counter rises even for an invalid
    // target. A read still running for an earlier node therefore shows nothing.
    ui->sgParams->setRowCount(0);
    ui->sgParams->hide();
    const int asked = ++argumentsAsked_;
    if (!target.valid)
        return;
    // Only member nodes carry an overload.
    const QString overload = member ? node->data(0, Qt::UserRole).toString() : QString();
    read(shell::StepRun::once([this, target, overload, asked]() -> std::optional<shell::StepRun::Step> {
        if (asked != argumentsAsked_)
            return std::nullopt;
        quInOut->close();
        quInOut->setVariable(QStringLiteral("upor"), target.owner);
        quInOut->setVariable(QStringLiteral("objekt"), target.object);
        quInOut->setVariable(QStringLiteral("pack"), target.package);
        quInOut->setVariable(QStringLiteral("overload"), overload);
        return shell::StepRun::read(quInOut, [this, asked] { showArguments(asked); });
    }));
}

void TfmWorkSheet::showArguments(int asked)
{
    // The rows of an older click are not shown, but the dataset is closed in either case.
    if (asked == argumentsAsked_) {
        for (int r = 0; r < quInOut->recordCount(); ++r) {
            const auto text = [&](const char* name) {
                return quInOut->displayText(r, quInOut->fieldByName(QLatin1String(name)).index());
            };
            const std::optional<worksheet::CallArgument> argument =
                worksheet::argumentRow(text("argument_name"), text("data_type"), text("in_out"));
            // Rows for which argumentRow gives nothing get no grid row.
            if (!argument)
                continue;
            const int row = ui->sgParams->rowCount();
            ui->sgParams->insertRow(row);
            // The fourth cell, Value, starts empty for the user to type; the other three are
            // read-only.
            const QString cells[] = {argument->name, argument->dataType, argument->inOut, QString()};
            for (int c = 0; c < 4; ++c) {
                auto* cell = new QTableWidgetItem(cells[c]);
                if (c < 3)
                    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);  // only Value is typed
                ui->sgParams->setItem(row, c, cell);
            }
        }
        ui->sgParams->setVisible(ui->sgParams->rowCount() > 0);
    }
    quInOut->close();
}

void TfmWorkSheet::btInsertClick()
{
    QTreeWidgetItem* node = ui->tvSQL->currentItem();
    if (!node)
        return;
    // A hidden grid means no arguments were listed. The call is then built without them, and
    // callBlock is told so.
    const bool shown = !ui->sgParams->isHidden();
    QList<worksheet::CallArgument> arguments;
    for (int r = 0; shown && r < ui->sgParams->rowCount(); ++r) {
        const auto cell = [&](int c) {
            const QTableWidgetItem* item = ui->sgParams->item(r, c);
            return item ? item->text() : QString();
        };
        arguments.append({cell(0), cell(1), cell(2), cell(3)});
    }
    // A member is called with its package in front; its node keeps the longer text.
    if (node->parent() && node->parent()->parent())
        node->setText(0, worksheet::callName(node->text(0), node->parent()->text(0)));
    ui->meWork->clear();
    // The editor's text is replaced by the call block for the node's name, with the package in
    // front for a member.
    ui->meWork->setLines(worksheet::callBlock(node->text(0), arguments, shown));
}

// ---------------------------------------------------------------------------------------
// SELECT builder

void TfmWorkSheet::PrepareSelectStatement1Click()
{
    // Switching the default button makes Enter on the SELECT page press Statement.
    ui->btRefresh->setDefault(false);
    ui->btStavek->setDefault(true);
    showPage(ui->tabTabela);
}

void TfmWorkSheet::cbTabelaEnter()
{
    const QString filter = ui->edFilterTabela->text().toUpper();
    const QString upor = ui->edUserTabela->text().toUpper();
    // A newer visit to the table list raises tablesAsked_, so an older read does not touch the
    // combo.
    const int asked = ++tablesAsked_;
    read(shell::StepRun::once([this, filter, upor, asked]() -> std::optional<shell::StepRun::Step> {
        if (asked != tablesAsked_)
            return std::nullopt;
        quTables->close();
        quTables->setVariable(QStringLiteral("upor"), upor);
        // An empty filter binds "%", and "EMP" binds "EMP%", which lists EMP, EMPLOYEES and any
        // other table starting so.
        quTables->setVariable(QStringLiteral("tabela"), filter.isEmpty() ? QStringLiteral("%") : filter + QLatin1Char('%'));
        return shell::StepRun::open(quTables, [this, asked](const RunOutcome& outcome) {
            QStringList tables;
            // A failed read shows the server's message, and the combo is then emptied below.
            if (!outcome.ok) {
                platform::showMessage(outcome.errorMessage);
            } else {
                const int column = quTables->fieldByName(QStringLiteral("table_name")).index();
                for (int r = 0; r < quTables->recordCount(); ++r)
                    tables << quTables->displayText(r, column);
            }
            quTables->close();
            // An outdated read still closes the dataset but counts as done and leaves the combo
            // alone.
            if (asked != tablesAsked_)
                return true;
            // The list changes under the chosen table, which stays chosen while it is
            // listed; a list that could not be read is emptied.
            const QString chosen = ui->cbTabela->currentText();
            // Signals are blocked while the list is replaced, so cbTabelaChange does not run for
            // the passing changes. indexOf gives -1, meaning no choice, when the chosen table is
            // no longer listed.
            const QSignalBlocker quiet(ui->cbTabela);
            ui->cbTabela->clear();
            ui->cbTabela->addItems(tables);
            ui->cbTabela->setCurrentIndex(int(tables.indexOf(chosen)));
            return outcome.ok;
        });
    }));
}

void TfmWorkSheet::cbTabelaChange()
{
    QTableWidget* grid = ui->sgColumns;
    // Emptied at once, so an empty choice or a table without columns shows no grid.
    grid->setRowCount(0);
    grid->hide();
    const int asked = ++columnsAsked_;
    const QString table = ui->cbTabela->currentText();
    if (table.isEmpty())
        return;
    const QString upor = ui->edUserTabela->text().toUpper();
    read(shell::StepRun::once([this, upor, table, asked]() -> std::optional<shell::StepRun::Step> {
        if (asked != columnsAsked_)
            return std::nullopt;
        quTabCol->close();
        quTabCol->setVariable(QStringLiteral("upor"), upor);
        // The combo's text is bound in capitals.
        quTabCol->setVariable(QStringLiteral("tabela"), table.toUpper());
        return shell::StepRun::read(quTabCol, [this, asked] {
            QTableWidget* grid = ui->sgColumns;
            const char* const fields[] = {"column_name", "data_type", "data_length", "data_precision",
                                          "data_scale", "nullable", "data_default"};
            // The loop stops as soon as a newer choice exists, leaving the grid to that choice's
            // read.
            for (int r = 0; asked == columnsAsked_ && r < quTabCol->recordCount(); ++r) {
                grid->insertRow(r);
                // Column 0 is the mark that sgColumnsClick toggles. Every column starts with a
                // blank mark.
                grid->setItem(r, 0, new QTableWidgetItem(QStringLiteral(" ")));
                for (int f = 0; f < int(std::size(fields)); ++f) {
                    const int column = quTabCol->fieldByName(QLatin1String(fields[f])).index();
                    grid->setItem(r, f + 1, new QTableWidgetItem(quTabCol->displayText(r, column)));
                }
                // The filters of another table do not come along.
                grid->setItem(r, 8, new QTableWidgetItem(QString()));
            }
            quTabCol->close();
            if (asked == columnsAsked_)
                grid->setVisible(grid->rowCount() > 0);
        });
    }));
}

void TfmWorkSheet::sgColumnsClick(int row, int column)
{
    // Only a click on the mark column of an existing row acts.
    if (column != 0 || row < 0 || row >= ui->sgColumns->rowCount())
        return;
    QTableWidgetItem* cell = ui->sgColumns->item(row, 0);
    // A row without a mark item gets one, so the toggle works on any row.
    if (!cell) {
        cell = new QTableWidgetItem;
        ui->sgColumns->setItem(row, 0, cell);
    }
    // Blank becomes "+" and "+" becomes blank. btStavekClick passes this mark from column 0 to
    // selectStatement.
    cell->setText(cell->text() == QLatin1String("+") ? QStringLiteral(" ") : QStringLiteral("+"));
}

void TfmWorkSheet::btStavekClick()
{
    const QString table = ui->cbTabela->currentText();
    if (table.isEmpty())
        return;
    QList<worksheet::SelectColumn> columns;
    for (int r = 0; r < ui->sgColumns->rowCount(); ++r) {
        const auto cell = [&](int c) {
            const QTableWidgetItem* item = ui->sgColumns->item(r, c);
            return item ? item->text() : QString();
        };
        // Each row passes its mark, name, type and filter (columns 0, 1, 2 and 8) to
        // selectStatement.
        columns.append({cell(0), cell(1), cell(2), cell(8)});
    }
    ui->meWork->clear();
    ui->meWork->setLines(worksheet::selectStatement(ui->edUserTabela->text(), table, columns, ui->cbLive->isChecked()));
}

void TfmWorkSheet::readSid()
{
    takeSid([this] { quSid->open(); });
}

// The sid becomes 0 when the query finds no row and -1 when opening or reading fails.
// readSessionStats binds whatever value stands there.
void TfmWorkSheet::takeSid(const std::function<void()>& open)
{
    try {
        open();
        ORACLESid = quSid->isEmpty() ? 0 : int(quSid->fieldByName(QStringLiteral("sid")).asInteger());
    } catch (...) {
        ORACLESid = -1;
    }
    quSid->close();
}

// The start counts as running for as long as startRunner_ has its work.
bool TfmWorkSheet::isStarting() const { return startRunner_->isRunning(); }

void TfmWorkSheet::startOnSession()
{
    // In the order of the window's start: the saved commands, the server output of the
    // main session and of the worksheet's, the session number.
    OracleSession* session = currDataBase;
    // Each dataset is prepared here and opened on the runner. All its rows are asked for, so its
    // cursor can go as soon as the rows are in.
    const auto openRequest = [](OracleDataSet* dataSet) {
        dataSet->close();
        dataSet->setQueryAllRecords(true);
        return std::make_shared<OracleDataSet::OpenRequest>(dataSet->prepareOpen());
    };
    std::shared_ptr<OracleStatement::Prepared> block;
    std::shared_ptr<OracleDataSet::OpenRequest> history, sid;
    try {
        // prepareHistoryLoad sets up quTmp for the saved commands of the owner in edOwner, which
        // initHistory set to the connected user.
        worksheet::prepareHistoryLoad(*quTmp, ui->edOwner->text());
        history = openRequest(quTmp);
        // The output block runs on the same session and has no bind variables.
        block = std::make_shared<OracleStatement::Prepared>(
            OracleStatement::Prepared{session, QString::fromLatin1(enableOutputBlock), {}});
        sid = openRequest(quSid);
    } catch (const ora::OracleError&) {
        // No session: what the start reads stays unread.
        ORACLESid = -1;
        return;
    }
    struct Read {
        OracleDataSet::OpenResult history;
        std::optional<ora::OracleError> outputFailure;
        OracleDataSet::OpenResult sid;
    };
    // The runner's work fills this, and the finish on the interface thread reads it.
    auto read = std::make_shared<Read>();
    startRunner_->run(
        session,
        [session, block, history, sid, read] {
            const auto open = [session](OracleDataSet::OpenRequest& request, OracleDataSet::OpenResult& result) {
                result = OracleDataSet::runOpen(std::move(request));
                // Every row has been read: the cursor goes now, also when the outcome is
                // dropped.
                if (result.cursor)
                    session->releaseCursor(std::move(result.cursor));
                // Either way, the result keeps no cursor.
                result.cursor.reset();
            };
            open(*history, read->history);
            OracleStatement::run(std::move(*block));  // its failure is of no matter
            try {
                // The block's failure is ignored, but a failing enableDbmsOutput is kept and
                // reported after the history has been placed.
                session->enableDbmsOutput(100000);
            } catch (const ora::OracleError& e) {
                read->outputFailure = e;
            }
            open(*sid, read->sid);
        },
        [this, read](const RunOutcome& outcome) {
            // When the runner's whole work failed, its error stands for both reads, and both carry
            // it into finishOpen.
            if (!outcome.ok) {
                read->history.outcome.error = ora::OracleError(outcome.errorCode, outcome.errorMessage);
                read->sid.outcome.error = read->history.outcome.error;
            }
            try {
                quTmp->finishOpen(read->history);
                // When placeLoadedHistory returns false, the history is read again with
                // loadHistory on this thread.
                if (!worksheet::placeLoadedHistory(*quTmp, SQLUkazi, true))
                    loadHistory();
            } catch (const ora::OracleError&) {
                quTmp->close();
                platform::showMessage(nizErrHist);
            }
            if (read->outputFailure)
                reportError(*read->outputFailure);
            takeSid([this, read] { quSid->finishOpen(read->sid); });
        });
}
void TfmWorkSheet::initMacros()
{
    // keyClock_ supplies the times with which MacroKeys tells a key's repeat from a new press.
    keyClock_.start();
    keyReleaseTimer_ = new QTimer(this);
    keyReleaseTimer_->setSingleShot(true);
    // The single-shot timer waits one repeat gap before settleMacroKeyRelease decides about a
    // release; editorKey restarts it at each release.
    keyReleaseTimer_->setInterval(int(shell::MacroKeys::kRepeatGapMs));
    connect(keyReleaseTimer_, &QTimer::timeout, this, [this] { settleMacroKeyRelease(); });
    pmMacros = new QMenu(this);
    pmMacros->setObjectName(QStringLiteral("pmMacros"));
    ui->meWork->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->meWork, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu pops up only when it holds macros.
        if (!pmMacros->isEmpty())
            pmMacros->popup(ui->meWork->mapToGlobal(at));
    });
    // preberiMacroTipke fills pmMacros. Choosing entry i inserts the i-th text of stMacro, passed
    // through brezNL, with the newline flag set.
    main.preberiMacroTipke(this, pmMacros, [this](int i) { insertMacroText(true, main.brezNL(main.stMacro.value(i))); });
    // The window sees keys before its controls.
    installEventFilter(this);
    // Filters go on the window and on every child that exists now, so the window's keys reach
    // windowKey whichever of these controls has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Open and save start in the editors' folder.
    currentFile.clear();
    // savedText_ starts as the empty editor's text, so nothing counts as unsaved yet.
    savedText_ = editorText();
}

void TfmWorkSheet::insertMacroText(bool newline, const QString& text)
{
    // The template's line ends may come as CRLF or as a lone CR; both become \n. CRLF is replaced
    // first, because replacing CR alone first would turn each CRLF into two breaks: "a\r\nb\rc"
    // becomes "a\nb\nc".
    QString typed = main.prepareInsertTemplate(newline, text);
    typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    typed.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui->meWork->insertAtCaret(typed);
}

// ---------------------------------------------------------------------------------------
// Statistics

void TfmWorkSheet::readSessionStats(qint64& blockGets, qint64& consistentGets, qint64& physicalReads,
                                    qint64& blockChanges, qint64& consistentChanges)
{
    // All counters are zero unless they are read. A disabled statistics view, which a failure
    // leaves behind, skips the read.
    blockGets = consistentGets = physicalReads = blockChanges = consistentChanges = 0;
    if (!ui->mmStatisticsView->isEnabled())
        return;
    try {
        quSesStat->close();
        // Binds ORACLESid, which is -1 when the sid could not be read.
        quSesStat->setVariable(QStringLiteral("sid"), ora::Value::integer(ORACLESid));
        quSesStat->open();
        if (!quSesStat->isEmpty()) {
            const auto read = [this](const char* name) { return quSesStat->fieldByName(QLatin1String(name)).asInteger(); };
            blockGets = read("BLOCK_GETS");
            consistentGets = read("CONSISTENT_GETS");
            physicalReads = read("PHYSICAL_READS");
            blockChanges = read("BLOCK_CHANGES");
            consistentChanges = read("CONSISTENT_CHANGES");
        }
    } catch (const std::exception&) {
        // A failing read turns statistics off for the window. Both menus are disabled and
        // unchecked and the counters are zero, so readStartStatistics does not try again.
        quSesStat->close();
        platform::showMessage(nizErrStat);
        ui->mmStatisticsView->setEnabled(false);
        ui->mmStatistics->setEnabled(false);
        ui->mmStatistics->setChecked(false);
        blockGets = consistentGets = physicalReads = blockChanges = consistentChanges = 0;
        return;
    }
    quSesStat->close();
}

// The counters are read around a run only while the statistics screen is on: they are
// read on the interface thread, which would wait there while another window's statement
// holds the shared session.
void TfmWorkSheet::readStartStatistics()
{
    // statsRead_ records whether the start counters were read. Turning the switch on during a run
    // therefore never subtracts stale start counters.
    statsRead_ = ui->mmStatistics->isChecked();
    if (statsRead_)
        readSessionStats(iBlock, iCGts, iPhRd, iBlChg, iCChg);
}

void TfmWorkSheet::showRunStatistics()
{
    if (!statsRead_ || !ui->mmStatistics->isChecked())
        return;
    readSessionStats(sBlock, sCGts, sPhRd, sBlChg, sCChg);
    // Each label shows a counter's growth over the run: 1200 block gets before and 1500 after show
    // 300.
    ui->laBlocks->setText(QString::number(sBlock - iBlock));
    ui->laConsGets->setText(QString::number(sCGts - iCGts));
    ui->laPhReads->setText(QString::number(sPhRd - iPhRd));
    ui->laConsChanges->setText(QString::number(sCChg - iCChg));
    ui->laBlockChanges->setText(QString::number(sBlChg - iBlChg));
    if (ui->mmStatistics->isChecked())
        showPage(ui->tabSesStat);
}

void TfmWorkSheet::mmStatisticsClick()
{
    // Off: it is turned on and the page is shown. On with another page showing: it is turned off
    // and the page is shown. On with the page showing: it is turned off and the last result page
    // returns, as zadnjiEkran names it.
    if (!ui->mmStatistics->isChecked()) {
        ui->mmStatistics->setChecked(true);
        showPage(ui->tabSesStat);
        return;
    }
    ui->mmStatistics->setChecked(false);
    if (ui->pcResponse->currentWidget() != ui->tabSesStat) {
        showPage(ui->tabSesStat);
        return;
    }
    if (zadnjiEkran == QLatin1String("GRID"))
        showPage(ui->TabRespGrid);
    else if (zadnjiEkran == QLatin1String("MEMO"))
        showPage(ui->TabRespSQL);
    else
        showPage(ui->TabRespError);
}

// ---------------------------------------------------------------------------------------
// Explain plan

bool TfmWorkSheet::execDyn(const QString& statement, OracleDataSet* dataset)
{
    // The statement runs by opening and closing the given dataset, with its old variables dropped
    // first. A failure shows the statement after nizErrOn and gives false.
    try {
        dataset->close();
        dataset->deleteVariables();
        dataset->setSql(statement);
        dataset->open();
        dataset->close();
        return true;
    } catch (const std::exception&) {
        dataset->close();
        platform::showMessage(nizErrOn + statement);
        return false;
    }
}

void TfmWorkSheet::spExplainClick()
{
    // The plan's run ends with a commit and starts with a TRUNCATE, so it would end the user's
    // open transaction; it therefore waits until that transaction is closed.
    if (currDataBase->inTransaction()) {
        platform::showMessage(nizErrExp);
        setTransactionButtons(true);
        return;
    }
    showPage(ui->tabExplain);
    // The plan table emptied, the statement explained into it, the plan read and the
    // session's transaction ended: a step each. A statement the server refuses ends the
    // run with its message.
    const QStringList statementsSent = {QStringLiteral("TRUNCATE TABLE ZAQI_UTIL.ZAQI_PLAN_TABLE"),
                                        worksheet::explainStatement(ui->meWork->lines())};
    auto done = std::make_shared<int>(0);
    read(
        [this, statementsSent, done]() -> std::optional<shell::StepRun::Step> {
            // Steps 0 and 1 send the two statements through quTmp, step 2 reads the plan, step 3
            // commits, and the fifth call ends the run.
            const int step = (*done)++;
            if (step < int(statementsSent.size())) {
                const QString statement = statementsSent[step];
                // quExplain is closed before the plan is rebuilt, so step 2 reads it anew.
                if (step == 1)
                    quExplain->close();
                quTmp->close();
                quTmp->deleteVariables();
                quTmp->setSql(statement);
                return shell::StepRun::open(quTmp, [this, statement](const RunOutcome& outcome) {
                    quTmp->close();
                    if (!outcome.ok)
                        platform::showMessage(nizErrOn + statement);
                    // A false outcome stops the run, so a refused TRUNCATE sends no EXPLAIN.
                    return outcome.ok;
                });
            }
            if (step == 2) {
                quExplain->setQueryAllRecords(true);
                return shell::StepRun::read(quExplain, [this] {
                    ui->meExplain->clear();
                    for (int r = 0; r < quExplain->recordCount(); ++r)
                        addLine(ui->meExplain, quExplain->displayText(r, 0));
                    quExplain->close();
                });
            }
            if (step == 3)
                return shell::StepRun::work(
                    currDataBase, [session = currDataBase] { session->commit(); },
                    [](const RunOutcome& outcome) {
                        if (!outcome.ok)
                            platform::showMessage(outcome.errorMessage);
                        return outcome.ok;
                    });
            return std::nullopt;
        },
        [this, done](bool) {
            // Past the statements (the plan read, or its read failed): the plan has the focus.
            if (*done > 2)
                ui->meExplain->setFocus();
        });
}

// ---------------------------------------------------------------------------------------
// Own logon

void TfmWorkSheet::mmConnectClick()
{
    // What the start still reads is read again on the new session.
    startRunner_->supersede();
    // Waited for, so the start's reads do not run while the datasets move to the new session.
    startRunner_->wait();
    // The grid's pending changes are committed or dropped as the user answers before the session
    // changes. When guarded reports a failure, Connect goes no further.
    if (!guarded([&] { grid_->askToCommit(nizComCur); }))
        return;
    // The dialog shows the main window's identity; the main window's fields stay as they are.
    auto* dialog = new TfmConnect(main, this);
    tmpDataBase->setThreadSafe(true);
    dialog->doaOracle = tmpDataBase;
    dialog->connForm = this;
    dialog->execLogon(false);
    if (!tmpDataBase->isConnected()) {
        // Disconnect: the window waits for its next logon. The shared main session of a
        // worksheet still on it stays connected for the other windows.
        mmDisconnectClick();
        return;
    }
    // The version and date format of the new database (the main window keeps its own).
    const QString dod = main.ORACLEVersionDod;
    const QString all = main.ORACLEVersionAll;
    QString ownDod;
    // getOracleVersion also writes the main window's version fields. They are saved before the
    // call and put back after it, so only ORACLEVersion takes the new database's version.
    ORACLEVersion = main.getOracleVersion(tmpDataBase, ownDod);
    main.ORACLEVersionDod = dod;
    main.ORACLEVersionAll = all;
    // The main window's date format, when one is set, is applied to the new session too.
    if (!main.currentDateFormat.isEmpty())
        main.changeDateFormat(tmpDataBase, main.currentDateFormat);
    buildErrorQuery(ORACLEVersion);
    // The tooltip naming the main connection goes.
    setToolTip(QString());

    // Every dataset and query of the window moves to the new session; then the saved
    // commands are read from there.
    quDynWork->close();
    quTmp->close();
    quExplain->close();
    // Every statement that is a direct child of the window moves to the own session; the datasets
    // that may be open were closed just above.
    for (OracleStatement* statement : findChildren<OracleStatement*>(Qt::FindDirectChildrenOnly))
        statement->setSession(tmpDataBase);
    // From here on, runs, reads, DBMS output and the transaction buttons use the own session.
    currDataBase = tmpDataBase;
    if (ui->mmDBMS_Output->isChecked())
        guarded([&] { currDataBase->enableDbmsOutput(100000); });
    // The sid and the history are read on this thread; the start's runner has already been waited
    // for.
    readSid();
    loadHistory();
    // paButtons, which Disconnect disables, comes back.
    ui->paButtons->setEnabled(true);
    setTransactionButtons(currDataBase->inTransaction());
    showPage(ui->TabRespError);
}

void TfmWorkSheet::mmDisconnectClick()
{
    // Only the worksheet's own session is logged off, never the shared main session.
    if (currDataBase == tmpDataBase && tmpDataBase->isConnected())
        guarded([&] { tmpDataBase->logOff(); });
    ui->paButtons->setEnabled(false);
    // The caption and tooltip return to sCaption, without the connection or the file.
    setWindowTitle(sCaption);
    setToolTip(sCaption);
    showPage(ui->TabRespError);
}

// ---------------------------------------------------------------------------------------
// Command history

void TfmWorkSheet::initHistory()
{
    // The history's owner starts as the connected user, and the ring starts empty until the start
    // fills it.
    ui->edOwner->setText(main.connUser);
    SQLUkazi.clear();
}

void TfmWorkSheet::rememberStatement(const QString& text) { SQLUkazi.remember(text); }

// The lines are joined with \n; savedText_ and listedText_ are compared in this same form.
QString TfmWorkSheet::editorText() const { return ui->meWork->lines().join(QLatin1Char('\n')); }

void TfmWorkSheet::showInEditor(const QString& text)
{
    ui->meWork->setText(text);
    ui->meWork->setFocus();
}

void TfmWorkSheet::spBackClick()
{
    // previous gives nothing at the ring's end, and the editor then stays as it is.
    if (const std::optional<QString> text = SQLUkazi.previous())
        showInEditor(*text);
}

void TfmWorkSheet::spNextClick()
{
    if (const std::optional<QString> text = SQLUkazi.next())
        showInEditor(*text);
}

void TfmWorkSheet::loadHistory()
{
    try {
        // Reads the history on the interface thread; an error, such as a missing table, shows
        // nizErrHist.
        worksheet::loadServerHistory(*quTmp, SQLUkazi, ui->edOwner->text());
    } catch (const std::exception&) {
        quTmp->close();
        platform::showMessage(nizErrHist);
    }
}

void TfmWorkSheet::spSaveHistClick()
{
    // quPutInHistory commits, which would end the user's transaction, so saving waits until that
    // transaction is closed.
    if (currDataBase->inTransaction()) {
        platform::showMessage(nizErrExp);
        return;
    }
    const QString text = editorText();
    try {
        // The text goes into the slot after the header's: with header 37 it lands in slot 38 and
        // the header becomes 38; with header 100 it lands in slot 1.
        quPutInHistory->setVariable(QStringLiteral("niz"), text);
        quPutInHistory->execute();
        currDataBase->commit();
    } catch (const ora::OracleError& e) {
        // No transaction was open: what the save did is undone, its row locks with it.
        try {
            currDataBase->rollback();
        } catch (const ora::OracleError&) {
        }
        setTransactionButtons(currDataBase->inTransaction());
        // columnMaximum recognises a value too large for its column, together with the limit. For
        // example, a 5000-character text against a limit of 4000 shows both numbers.
        if (const std::optional<int> maximum = worksheet::columnMaximum(e))
            platform::showMessage(nizErrHistLong.arg(text.size()).arg(*maximum));
        else
            reportError(e);
    }
}

void TfmWorkSheet::mmHistoryClick()
{
    // The owner is compared upper-cased with the session's user. Update and Delete work only on
    // the list of that user.
    const QString owner = ui->edOwner->text().toUpper();
    quHistory->close();
    // Update and Delete write the connected user's slots: not from another user's list.
    const bool own = owner == currDataBase->user().toUpper();
    ui->spUpdateHist->setEnabled(own);
    ui->spDeleteHist->setEnabled(own);
    // A newer request raises historyAsked_, so an older step does nothing.
    const int asked = ++historyAsked_;
    read(shell::StepRun::once([this, owner, asked]() -> std::optional<shell::StepRun::Step> {
        if (asked != historyAsked_)
            return std::nullopt;
        quHistory->close();
        quHistory->setVariable(QStringLiteral("lastnik"), owner);
        return shell::StepRun::read(quHistory, [this] {
            // The full statement and the slot number stay in the dataset for historyRowChanged and
            // for Update and Delete, but their columns are hidden; only the shortened first column
            // shows.
            for (const char* hidden : {"hist_ukaz", "hist_zpst"})
                if (OracleField* f = quHistory->findField(QLatin1String(hidden)))
                    ui->dbgHist->setColumnHidden(f->index(), true);
            ui->dbgHist->horizontalHeader()->setStretchLastSection(false);
            ui->dbgHist->resizeColumnToContents(0);
        });
    }));
    showPage(ui->tabHistory);
}

void TfmWorkSheet::historyRowChanged()
{
    // Scrolls in a closed or empty list do nothing.
    if (!quHistory->isActive() || quHistory->isEmpty())
        return;
    // What the user typed since the list last filled the editor goes to the ring first.
    const QString typed = editorText();
    // A text typed or changed since the last fill goes to the ring. Blank text and an unchanged
    // listed statement do not, so walking through the list does not feed its own rows into the
    // ring.
    if (!typed.trimmed().isEmpty() && typed != listedText_)
        rememberStatement(typed);
    ui->meWork->setText(quHistory->fieldByName(QStringLiteral("hist_ukaz")).asString());
    // listedText_ is read back from the editor after the fill, so later comparisons use the
    // editor's own form.
    listedText_ = editorText();
}

void TfmWorkSheet::spUpdateHistClick()
{
    if (!quHistory->isActive() || quHistory->isEmpty())
        return;
    guarded([&] {
        // The editor's text replaces the current row's slot. Nothing is committed, so the Commit
        // and Rollback buttons come on.
        quUpdateHist->setVariable(QStringLiteral("zapst"), ora::Value::integer(quHistory->fieldByName(QStringLiteral("hist_zpst")).asInteger()));
        quUpdateHist->setVariable(QStringLiteral("ukaz"), editorText());
        quUpdateHist->execute();
        setTransactionButtons(true);
    });
}

void TfmWorkSheet::spDeleteHistClick()
{
    if (!quHistory->isActive() || quHistory->isEmpty())
        return;
    const bool done = guarded([&] {
        quDeleteHistory->setVariable(QStringLiteral("zapUkaz"),
                                     ora::Value::integer(quHistory->fieldByName(QStringLiteral("hist_zpst")).asInteger()));
        // Deleting slot 5 with header 8 moves slots 6, 7 and 8 into 5, 6 and 7, empties slot 8 and
        // sets the header to 7.
        quDeleteHistory->execute();
        setTransactionButtons(true);
    });
    // After a successful delete the list is read again to show the shifted slots; the change stays
    // uncommitted.
    if (done)
        mmHistoryClick();
}

// ---------------------------------------------------------------------------------------
// Pages

void TfmWorkSheet::showPage(QWidget* page) { ui->pcResponse->setCurrentWidget(page); }

void TfmWorkSheet::addLine(QPlainTextEdit* memo, const QString& line)
{
    // Every line of a memo ends with a line break, so an added empty line counts.
    QTextCursor c(memo->document());
    c.movePosition(QTextCursor::End);
    const QString text = memo->toPlainText();
    // A last line without a break gets one first: adding "b" to "a" gives "a\nb\n", and adding an
    // empty line to an empty memo gives "\n".
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        c.insertText(QStringLiteral("\n"));
    c.insertText(line + QLatin1Char('\n'));
}

bool TfmWorkSheet::memoEmpty(const QPlainTextEdit* memo) { return memo->document()->isEmpty(); }

void TfmWorkSheet::showElapsed(bool final)
{
    // The time since currdt, taken when the statement started; final marks the figure shown at the
    // run's end.
    ui->laTime->setText(worksheet::elapsedText(currdt.msecsTo(QDateTime::currentDateTime()), final));
}

void TfmWorkSheet::showExecError(int line, int position, const QString& message)
{
    ui->meRespError->clear();
    // errorPageLines places the error at the line and position within the sent text; runFailed
    // passes 0 and 0.
    for (const QString& l : worksheet::errorPageLines(sentLines_, sent_, line, position, message))
        addLine(ui->meRespError, l);
    showPage(ui->TabRespError);
}

// ---------------------------------------------------------------------------------------
// Execute and Break

// The statement's run, or a read of further rows of its grid, both on the runner.
bool TfmWorkSheet::isRunning() const { return runner()->isRunning() && !steps_->isRunning(); }

// sqlWait_ is set from startRun until afterRun, the whole span of a statement's run.
bool TfmWorkSheet::statementRuns() const { return sqlWait_.has_value(); }

// ---------------------------------------------------------------------------------------
// The reads of the pages

void TfmWorkSheet::read(shell::StepRun::Next next, shell::StepRun::Finished finished)
{
    // While a statement runs, page reads wait in deferred_ until afterRun starts them in their
    // order. Otherwise they queue on steps_ at once.
    if (statementRuns()) {
        deferred_.emplace_back(std::move(next), std::move(finished));
        return;
    }
    steps_->enqueue(std::move(next), std::move(finished));
    showRunButtons();
}

void TfmWorkSheet::startDeferredReads()
{
    // deferred_ is emptied as it is taken, and each read is queued in the order it came.
    for (auto& [next, finished] : std::exchange(deferred_, {}))
        steps_->enqueue(std::move(next), std::move(finished));
    showRunButtons();
}

void TfmWorkSheet::showRunButtons()
{
    // A statement waits for the reads, and the plan for both; the builders write their
    // statements from lists that are read.
    const bool reading = steps_->isBusy();
    ui->spExe->setEnabled(!reading);
    ui->spExplain->setEnabled(!reading && !statementRuns());
    ui->btInsert->setEnabled(!reading);
    ui->btStavek->setEnabled(!reading);
    // Connect waits for the reads too, since it moves their datasets to another session.
    ui->mmConnect->setEnabled(!reading);
}

void TfmWorkSheet::showRunning(bool running)
{
    // While a statement runs the button stays down and shows that it stops it.
    ui->spExe->setChecked(running);
    ui->spExe->setIcon(style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
    ui->spExe->setToolTip(running ? nizSpExeHintBreak : nizSpExeHint);
}

void TfmWorkSheet::spExeClick()
{
    // The button toggles itself before this handler runs, so an unchecked button after a click
    // means the user asked to stop. A key sets pTipkaF9 and never counts as asking for a break.
    const bool breakAsked = !ui->spExe->isChecked() && !pTipkaF9;
    if (isRunning()) {
        // One run at a time: a run key starts nothing; the button breaks the run, also
        // when pressed again after a break (a break that came between two calls of the
        // run reached nothing).
        if (!pTipkaF9) {
            ui->spExe->setChecked(false);
            breakRun();
        }
        pTipkaF9 = false;
        return;
    }
    if (breakAsked) {
        // Nothing of this window runs: there is nothing to break.
        showRunning(false);
        return;
    }
    startRun();
}

void TfmWorkSheet::breakRun()
{
    tiCas->stop();
    showElapsed(true);
    // The break goes to the session in use, and the clock shows the final time.
    currDataBase->breakExecution();
    ui->spExe->setToolTip(nizSpExeHint);
    pTipkaF9 = false;
}

void TfmWorkSheet::startRun()
{
    ui->spExe->setToolTip(nizSpExeHintBreak);
    pTipkaF9 = false;
    // textCrLf gives the text with CRLF line ends. Trailing blanks, CRs and LFs are cut from the
    // copy only to test for an empty statement; the sent text keeps them.
    const QString text = ui->meWork->textCrLf();
    QString rest = text;
    while (!rest.isEmpty() && (rest.endsWith(QLatin1Char(' ')) || rest.endsWith(QLatin1Char('\r')) ||
                               rest.endsWith(QLatin1Char('\n'))))
        rest.chop(1);
    if (rest.isEmpty()) {
        showRunning(false);
        return;
    }

    ui->meRespError->clear();
    // The memo link to the last result goes, since quDynWork gets a new statement.
    delete memoLink_;
    memoLink_ = nullptr;
    ui->dbmMemo->clear();
    ui->dbmMemo->hide();
    quDynWork->setCachedUpdates(false);
    ui->meWork->setFocus();

    // Leading comments are stripped, and a text of comments only runs nothing.
    sent_ = worksheet::stripLeadingComments(text);
    if (sent_.text.isEmpty()) {
        showRunning(false);
        return;
    }
    // sentLines_ keeps the lines as the editor shows them, for the error page and the echo.
    sentLines_ = ui->meWork->lines();
    const worksheet::Statement st = worksheet::classifyStatement(sent_.text);

    readStartStatistics();
    // lError stays true until a run ends without error. It decides where the server output goes
    // and whether statistics are shown.
    lError = true;
    // From here until afterRun, page reads wait.
    sqlWait_.emplace();
    lSelect = st.lSelect;
    lUpdate = st.lUpdate;
    lDelete = st.lDelete;
    lInsert = st.lInsert;

    // The statement's text; the elapsed time runs from here.
    const bool grid = st.kind == StatementKind::Describe || st.kind == StatementKind::Select;
    // Describe and Select go to the grid through quDynWork; every other kind goes to quDynQuery,
    // with its output on the text page. zadnjiEkran records which, for mmStatisticsClick.
    if (grid) {
        zadnjiEkran = QStringLiteral("GRID");
        quDynWork->close();
        quDynWork->clearSql();
        quDynWork->setSql(st.sql);
        // Cached updates are on only for a statement that classifyStatement marks as editable.
        quDynWork->setCachedUpdates(st.editable);
    } else {
        zadnjiEkran = QStringLiteral("MEMO");
        // With mmClearOutputON the text page starts empty; otherwise an empty line separates this
        // run from the last.
        if (ui->mmClearOutputON->isChecked())
            ui->meRespSQL->clear();
        else
            addLine(ui->meRespSQL, QString());
        quDynQuery->setSql(st.sql);
    }
    currdt = QDateTime::currentDateTime();
    tiCas->start();
    showRunning(true);
    showRunButtons();

    // Before the statement, on the runner (the session may be busy with another window's
    // statement): the session's output buffer, and for a statement other than a query
    // the server's time, from which its compile errors are listed.
    SessionWork before;
    // The output buffer is enabled only when DBMS output is on, and the server time is read only
    // for a non-grid statement.
    before.enableOutput = ui->mmDBMS_Output->isChecked();
    before.dataSet = grid ? nullptr : quGetTime;
    const auto launch = [this, grid] {
        if (grid)
            TSelectThread::Create(this);
        else
            TSQLThread::Create(this);
    };
    try {
        // With neither to do, the statement starts at once, without a trip through the runner.
        if (!before.enableOutput && !before.dataSet) {
            launch();
            return;
        }
        runOnSession(before, [this, grid, launch](const SessionWorkResult& result) {
            // A failure in either step ends the run before the statement.
            if (result.failure || result.dataSetFailure) {
                runFailed(result.failure ? *result.failure : *result.dataSetFailure);
                return;
            }
            if (!grid) {
                // dtOra, the server's time before the statement, is what sqlDone binds as
                // quError's trenCas.
                dtOra = quGetTime->fieldByName(QStringLiteral("cas")).asDateTime();
                quGetTime->close();
            }
            try {
                // launch can throw when the statement cannot start, and that also ends the run
                // through runFailed.
                launch();
            } catch (const ora::OracleError& e) {
                runFailed(e);
            }
        });
    } catch (const ora::OracleError& e) {
        runFailed(e);
    }
}

void TfmWorkSheet::runFailed(const ora::OracleError& error)
{
    // The run ends here, before its statement, with the error on the error page.
    tiCas->stop();
    showExecError(0, 0, error.message());
    afterRun();
}

void TfmWorkSheet::runOnSession(const SessionWork& work, std::function<void(const SessionWorkResult&)> then)
{
    // The session is fixed when the work is queued.
    OracleSession* session = currDataBase;
    std::shared_ptr<OracleDataSet::OpenRequest> request;
    if (work.dataSet) {
        work.dataSet->close();
        work.dataSet->setQueryAllRecords(true);
        // The dataset is prepared here on the interface thread. Only the open runs on the runner,
        // and finishOpen takes the rows back here.
        request = std::make_shared<OracleDataSet::OpenRequest>(work.dataSet->prepareOpen());
    }
    auto opened = std::make_shared<OracleDataSet::OpenResult>();
    auto lines = std::make_shared<QStringList>();
    runner()->run(
        session,
        [session, work, request, opened, lines] {
            if (work.enableOutput)
                session->enableDbmsOutput(100000);
            if (request) {
                *opened = OracleDataSet::runOpen(std::move(*request));
                // Every row has been read: the cursor goes now, also when the outcome is
                // dropped.
                if (opened->cursor)
                    session->releaseCursor(std::move(opened->cursor));
                opened->cursor.reset();
            }
            // The output lines are read last, after the statement's own work.
            if (work.readOutput) {
                try {
                    *lines = session->dbmsOutputLines();
                } catch (const ora::OracleError&) {
                    // A session that cannot be read failed the statement already.
                }
            }
        },
        [dataSet = QPointer<OracleDataSet>(work.dataSet), opened, lines, then](const RunOutcome& outcome) {
            // The dataset is held through QPointer, so one destroyed before the finish is skipped.
            SessionWorkResult result;
            result.output = *lines;
            // A failure of the whole work takes precedence, and finishOpen runs only after a
            // success.
            if (!outcome.ok) {
                result.failure = ora::OracleError(outcome.errorCode, outcome.errorMessage);
            } else if (dataSet) {
                try {
                    dataSet->finishOpen(*opened);
                } catch (const ora::OracleError& e) {
                    result.dataSetFailure = e;
                }
            }
            then(result);
        });
}

void TfmWorkSheet::selectDone(const RunOutcome& outcome)
{
    tiCas->stop();
    // On error the page shows the server message's line and position; on success the grid is
    // shown.
    if (!outcome.ok) {
        showExecError(outcome.errorLine, outcome.errorPosition, outcome.errorMessage);
    } else {
        showElapsed(true);
        lError = false;
        showPage(ui->TabRespGrid);
    }
    afterRun();
}

void TfmWorkSheet::sqlDone(const RunOutcome& outcome)
{
    tiCas->stop();
    // After the statement, on the runner: the compile errors of what it created (not
    // after an UPDATE, nor after a failure) and the server output.
    SessionWork after;
    // The server output is read after every statement, a failed one included.
    after.readOutput = true;
    if (outcome.ok && !lUpdate) {
        after.dataSet = quError;
        quError->close();
        // trenCas gets dtOra, the server time read before the statement.
        quError->setVariable(QStringLiteral("trenCas"), ora::Value::date(dtOra));
    }
    const auto finish = [this, outcome](const SessionWorkResult& result) { sqlFinished(outcome, result); };
    try {
        // runOnSession can throw while preparing quError. The finish then runs at once, as if the
        // error read had failed.
        runOnSession(after, finish);
    } catch (const ora::OracleError& e) {
        SessionWorkResult none;
        none.dataSetFailure = e;
        finish(none);
    }
}

void TfmWorkSheet::sqlFinished(const RunOutcome& outcome, const SessionWorkResult& after)
{
    if (!outcome.ok) {
        showExecError(outcome.errorLine, outcome.errorPosition, outcome.errorMessage);
    } else {
        bool compileErrors = false;
        if (!lUpdate) {
            if (after.dataSetFailure) {
                // A failed compile-error read is reported as a missing privilege, and the
                // statement still counts as done.
                platform::showMessage(QStringLiteral("SELECT ANY DICTIONARY privileg is missing"));
            } else if (quError->isActive()) {
                const worksheet::CompileErrors errors = worksheet::compileErrors(*quError);
                ui->meRespError->clear();
                for (const QString& line : errors.lines)
                    addLine(ui->meRespError, line);
                showPage(ui->TabRespError);
                // When compile errors were found, the done line, the echo and the row count are
                // left out, and lError stays true.
                compileErrors = errors.found;
            }
        }
        setTransactionButtons(currDataBase->inTransaction());
        if (!compileErrors) {
            lError = false;
            showElapsed(true);
            addLine(ui->meRespSQL, main.nizDone);
            if (ui->mmEchoON->isChecked()) {
                // With echo on, each sent line follows with ">" in front.
                for (const QString& line : sentLines_)
                    addLine(ui->meRespSQL, QLatin1Char('>') + line);
                addLine(ui->meRespSQL, QString());
            }
            // The row count is shown only for DELETE, UPDATE and INSERT.
            if (lDelete || lUpdate || lInsert)
                addLine(ui->meRespSQL, QString::number(outcome.rowsProcessed) + QStringLiteral(" rows processed"));
            showPage(ui->TabRespSQL);
        }
    }
    // An empty text page gets a line, so every run leaves a mark there.
    if (memoEmpty(ui->meRespSQL))
        addLine(ui->meRespSQL, QStringLiteral("Statement processed"));
    // The server output: to the error page after a failure or compile errors.
    QPlainTextEdit* page = lError ? ui->meRespError : ui->meRespSQL;
    for (const QString& line : after.output)
        addLine(page, line);
    afterRun();
}

void TfmWorkSheet::afterRun()
{
    // sqlWait_ is cleared first, so the deferred reads can start and Explain is enabled again.
    sqlWait_.reset();
    startDeferredReads();
    // Statistics are shown only for a run without error, and they are read on this thread.
    if (!lError)
        showRunStatistics();
    // Every ended run, a failed one too, puts the editor's text into the ring.
    rememberStatement(editorText());
    // The text is selected, so typing replaces it.
    ui->meWork->selectAll();
    showRunning(false);
}

// ---------------------------------------------------------------------------------------
// Keys

void TfmWorkSheet::FormActivate()
{
    // The mark follows the main window's switch, which another window may have changed.
    ui->LargeRBONLINE->setChecked(main.largeRBMarked());
    ui->meWork->setFocus();
}

bool TfmWorkSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Focus that the user moves between the window's controls; not the window's
        // own (de)activation or closing, nor the return from the table list's pop-up.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason) {
            // Leaving the owner field refreshes the routines, and entering the table list reads
            // the tables for the current owner and filter.
            if (event->type() == QEvent::FocusOut && watched == ui->edUser)
                btRefreshClick();
            else if (event->type() == QEvent::FocusIn && watched == ui->cbTabela)
                cbTabelaEnter();
        }
    }
    // outputFocused_ records whether the text page or the editor had the focus last; Save and Save
    // As then save that one.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->meRespSQL)
            outputFocused_ = true;
        else if (watched == ui->meWork)
            outputFocused_ = false;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->dbgSelect->viewport()) {
        // A large-object cell opens the BLOB viewer instead of the cell's editor.
        const QModelIndex cell = ui->dbgSelect->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Only a cell for which dbgSelectDblClick opens a viewer swallows the double click; the
        // others reach the grid's editor.
        if (cell.isValid() && dbgSelectDblClick(cell.column()))
            return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Window keys act on presses only. Any press they leave, and every release, from the
        // editor then goes to editorKey.
        if (event->type() == QEvent::KeyPress && windowKey(key))
            return true;
        if (watched == ui->meWork && editorKey(key))
            return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

bool TfmWorkSheet::windowKey(QKeyEvent* key)
{
    // The keypad modifier is dropped, so keypad Enter counts like Return.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keys do what their buttons do, and nothing while those are disabled (after
    // Disconnect): the key is taken all the same.
    if ((enter && (mods & Qt::ControlModifier)) || key->key() == Qt::Key_F9) {
        if (ui->spExe->isEnabled()) {
            // pTipkaF9 tells spExeClick that a key, not a click, called it, so a key never breaks
            // a run.
            pTipkaF9 = true;
            spExeClick();
        }
        return true;
    }
    // Ctrl alone: Ctrl+Shift+P is not taken here.
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_P) {
        if (ui->spBack->isEnabled())
            spBackClick();
        return true;
    }
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_N) {
        if (ui->spNext->isEnabled())
            spNextClick();
        return true;
    }
    return false;
}

void TfmWorkSheet::settleMacroKeyRelease()
{
    // settle returns a key held back from the editor, which is typed now.
    const QString pendingKey = macroKeys_.settle(main.mcKeys);
    if (!pendingKey.isEmpty())
        insertMacroText(false, pendingKey);
}

bool TfmWorkSheet::editorKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlAlone = mods == Qt::ControlModifier;
    // Ctrl+D and Ctrl+T act when let go; their press is taken so that the editor does not act on
    // it.
    const bool clearKey = ctrlAlone && (key->key() == Qt::Key_D || key->key() == Qt::Key_T);
    if (key->type() == QEvent::KeyPress) {
        if (clearKey)
            return true;  // acted on when let go
        // Only single characters typed without Ctrl or Alt go to the macro keys.
        if (key->text().size() != 1 || (mods & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // A press may first type a held-back character and then a macro's text, and it says
        // whether the key itself is swallowed.
        const shell::MacroKeys::Press press = macroKeys_.press(key->text().at(0), main.mcKeys, keyClock_.elapsed());
        if (!press.typeFirst.isEmpty())
            insertMacroText(false, press.typeFirst);
        if (press.macro >= 0)
            insertMacroText(false, main.mcMacro.value(press.macro));
        return press.swallow;
    }
    // A release between the repeats of a held key is no release; those the keyboard does
    // not mark wait a moment for the repeat's press (macrokeys.h).
    if (key->isAutoRepeat())
        return false;
    const QString typed = key->text();
    // A release with Ctrl or Alt alone is passed on as a flag, together with the released
    // character or none.
    macroKeys_.releaseLater(typed.size() == 1 ? typed.at(0) : QChar(), ctrlAlone || mods == Qt::AltModifier,
                            keyClock_.elapsed());
    // Each release restarts the timer, and settleMacroKeyRelease decides when it fires.
    keyReleaseTimer_->start();
    if (clearKey) {
        // Settled at once here, so a held-back character is typed before the editor changes.
        settleMacroKeyRelease();
        if (key->key() == Qt::Key_T) {
            ui->meWork->clear();
            // Ctrl+T fills the editor with the statement for main.currLargeRBName.
            ui->meWork->setText(QStringLiteral("SET TRANSACTION USE ROLLBACK SEGMENT ") + main.currLargeRBName);
        } else {
            // Emptied as Clear empties it: a new statement belongs to no file.
            spClearClick();
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Files

void TfmWorkSheet::showFileCaption()
{
    // The file's name appears lower-cased; with no file, the caption ends in "FILE:".
    setWindowTitle(sUserCaption + QStringLiteral("  FILE:") + currentFile.toLower());
}

void TfmWorkSheet::Open2Click()
{
    const QString file = platform::openFileName({QString(), main.CurrentEditInitDir,
                                                 QStringLiteral("SQL|*.sql|All files|*"), QStringLiteral("sql"), {}});
    if (file.isEmpty())
        return;
    QFile f(platform::localPath(file));
    if (!f.open(QIODevice::ReadOnly)) {
        platform::showMessage(f.errorString());
        return;
    }
    // decodeFileText detects the file's text form, which is kept so Save writes the file back in
    // the same form.
    const worksheet::FileText text = worksheet::decodeFileText(f.readAll());
    currentFile = file;
    currentFileMode_ = text.mode;
    showFileCaption();
    ui->meWork->clear();
    ui->meWork->setLines(platform::splitLines(text.text));
    // With editorInFile_ set and savedText_ taken, fileTextChanged is true once the text differs
    // from the file.
    editorInFile_ = true;
    savedText_ = editorText();
}

bool TfmWorkSheet::saveText(const QString& file, bool output, worksheet::TextMode mode)
{
    const QStringList lines =
        output ? platform::splitLines(ui->meRespSQL->toPlainText()) : ui->meWork->lines();
    bool ok = false;
    if (mode == worksheet::TextMode::Utf16Le) {
        QFile f(platform::localPathForWrite(file));
        // UTF-16LE is written as encoded bytes over a truncated file; any other mode goes through
        // writeTextLines.
        ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
             f.write(worksheet::encodeUtf16Le(platform::joinLines(lines))) >= 0;
    } else {
        ok = platform::writeTextLines(file, lines);
    }
    if (!ok) {
        platform::showMessage(QStringLiteral("Error on writing to file ") + file + QStringLiteral(" !"));
        return false;
    }
    // The file holds the editor's text now, or the output page's and not the editor's.
    editorInFile_ = !output;
    if (!output)
        savedText_ = editorText();
    return true;
}

void TfmWorkSheet::Save2Click()
{
    // With no file, Save acts as Save As.
    if (currentFile.isEmpty()) {
        SaveAs1Click();
        return;
    }
    // The file keeps the form in which it was opened or saved as.
    saveText(currentFile, outputFocused_, currentFileMode_);
}

void TfmWorkSheet::SaveAs1Click() { saveAs(outputFocused_); }

bool TfmWorkSheet::saveAs(bool output)
{
    // Cancelled, the window keeps the file it names in its caption.
    const QString file = platform::saveFileName({QString(), main.CurrentEditInitDir,
                                                 QStringLiteral("SQL|*.sql|All files|*"), QStringLiteral("sql"), {}});
    if (file.isEmpty())
        return false;
    currentFile = file;
    showFileCaption();
    // UTF-16LE is used only for the text page with main.currUnicode; the editor is always saved
    // plain.
    currentFileMode_ = output && main.currUnicode ? worksheet::TextMode::Utf16Le : worksheet::TextMode::Plain;
    return saveText(currentFile, output, currentFileMode_);
}

void TfmWorkSheet::spClearClick()
{
    ui->meWork->clear();
    // The cleared editor belongs to no file, and nothing counts as unsaved.
    currentFile.clear();
    currentFileMode_ = worksheet::TextMode::Plain;
    editorInFile_ = false;
    savedText_.clear();
    showFileCaption();
}

bool TfmWorkSheet::fileTextChanged() const
{
    // Only a file that holds the editor's text can have unsaved changes.
    return !currentFile.isEmpty() && editorInFile_ && editorText() != savedText_;
}

bool TfmWorkSheet::typedTextUnsaved() const
{
    const QString text = editorText();
    // Text in no file counts only when it is not blank and differs from what was last saved.
    return !editorInFile_ && !text.trimmed().isEmpty() && text != savedText_;
}

bool TfmWorkSheet::askToSaveFile()
{
    // The file question comes first; text in no file is asked about only when the file question
    // does not apply.
    if (fileTextChanged())
        return saveDiscardOrCancel(nizSaveFile.arg(platform::displayPath(currentFile)),
                                   [this] { return saveText(currentFile, false, currentFileMode_); });
    // Text in no file is saved as the window's Save As saves the editor.
    return !typedTextUnsaved() || saveDiscardOrCancel(nizSaveText, [this] { return saveAs(false); });
}

// ---------------------------------------------------------------------------------------
// Utilities

void TfmWorkSheet::spConvertToAsciiClick()
{
    QStringList titles;
    QList<QStringList> rows;
    if (quDynWork->isActive()) {
        // All rows are fetched first, since quDynWork reads 100 at a time.
        guarded([&] { quDynWork->fetchAll(); });
        for (int c = 0; c < dsWork->columnCount(); ++c)
            titles << dsWork->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < quDynWork->recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < quDynWork->fieldCount(); ++c)
                row << quDynWork->displayText(r, c);
            rows << row;
        }
        // The dataset goes back to its first row.
        quDynWork->first();
    }
    for (const QString& line : worksheet::resultsAsText(titles, rows, main.pretvoriDescriptor()))
        addLine(ui->meRespSQL, line);
    showPage(ui->TabRespSQL);
}

void TfmWorkSheet::mmPascalStringClick()
{
    // Without a valid constant, the editor is left as it is.
    const std::optional<QStringList> lines = worksheet::convertStringConstant(ui->meWork->textLf());
    if (!lines) {
        platform::showMessage(nizErrStr);
        return;
    }
    ui->meWork->clear();
    ui->meWork->setLines(*lines);
}

void TfmWorkSheet::MakeQueryLive1Click() { ui->meWork->setText(main.postaviLiveQuery(this, ui->meWork->textCrLf())); }

void TfmWorkSheet::LargeRBONLINEClick()
{
    // The main window's switch.
    main.mmActivateLargeRBClick(this);
    // The mark is taken from the main window after its switch has acted.
    ui->LargeRBONLINE->setChecked(main.largeRBMarked());
}

void TfmWorkSheet::mmQueryAllRecordsClick() { quDynWork->setQueryAllRecords(ui->mmQueryAllRecords->isChecked()); }

// Query-by-example adds the enter and execute buttons, and the navigator widens from 104 to 156
// pixels for them.
void TfmWorkSheet::mmQueryByExampleClick()
{
    const bool on = ui->mmQueryByExample->isChecked();
    guarded([&] { quDynWork->setQueryByExample(on); });
    using N = shell::DataNavigator;
    if (on)
        ui->oNavigator->setVisibleButtons({N::nbInsert, N::nbDelete, N::nbEdit, N::nbRefresh, N::nbEnterQBE, N::nbExecuteQBE});
    else
        ui->oNavigator->setVisibleButtons({N::nbInsert, N::nbDelete, N::nbEdit, N::nbRefresh});
    ui->oNavigator->setFixedWidth(on ? 156 : 104);
}

void TfmWorkSheet::Help1Click() { showPage(ui->tabHelp); }

void TfmWorkSheet::toggleGridMemo(int column)
{
    // A second header click, on any column, hides the memo.
    if (memoLink_) {
        delete memoLink_;
        memoLink_ = nullptr;
        ui->dbmMemo->clear();
        ui->dbmMemo->hide();
        return;
    }
    if (!quDynWork->isActive() || column < 0 || column >= quDynWork->fieldCount())
        return;
    // The link shows the clicked column of the current row in dbmMemo.
    memoLink_ = new shell::DbFieldLink(ui->dbmMemo, quDynWork, quDynWork->field(column).fieldName(), this);
    ui->dbmMemo->show();
}

bool TfmWorkSheet::dbgSelectDblClick(int column)
{
    const OracleDataSet::State state = quDynWork->state();
    // No viewer opens for an inactive or empty set, in the Query state, or outside the columns;
    // false leaves the click to the grid.
    if (state == OracleDataSet::State::Inactive || state == OracleDataSet::State::Query || quDynWork->isEmpty() ||
        column < 0 || column >= quDynWork->fieldCount())
        return false;
    const OracleField& field = quDynWork->field(column);
    const getpict::Shown shown = getpict::shownAs(field);
    // Only fields that shownAs gives as a picture or other content open the viewer.
    if (shown == getpict::Shown::None)
        return false;
    QWidget* window = shell::createWindow(QStringLiteral("TfmGetPict"), main);
    // The window created by name is checked for the viewer interface, and anything else is
    // deleted.
    auto* viewer = dynamic_cast<getpict::FieldViewer*>(window);
    if (!viewer) {
        delete window;
        return false;
    }
    viewer->viewField(quDynWork, field.fieldName(), shown == getpict::Shown::Picture,
                      getpict::canLoad(*quDynWork, field));
    shell::execModal(window);
    return true;
}

// ---------------------------------------------------------------------------------------
// Transactions

void TfmWorkSheet::setTransactionButtons(bool on) { grid_->setTransactionButtons(on); }

bool TfmWorkSheet::jeVTransakciji(const QString& ime)
{
    // True only for the window on the named database, compared upper-cased, whose Commit button is
    // enabled.
    return currDataBase && currDataBase->logonDatabase().toUpper() == ime.toUpper() && ui->btCommit->isEnabled();
}

void TfmWorkSheet::endTransaction(bool commit)
{
    if (commit)
        grid_->commit();
    else
        grid_->rollback();
}

// ---------------------------------------------------------------------------------------
// Closing

bool TfmWorkSheet::FormCloseQuery() { return askToSaveFile(); }

bool TfmWorkSheet::queryProgramClose()
{
    if (!askToSaveFile())
        return false;
    // The main window asks about the main session; a session of the worksheet's own is
    // asked about here, since the window then goes without its close steps.
    if (currDataBase == main.osOracle || !currDataBase->isConnected() ||
        !(currDataBase->inTransaction() || grid_->transactionButtons()))
        return true;
    // The window comes forward before the question.
    showForQuestion();
    // Cancel or a closed dialog keeps the program open. Yes commits and No rolls back, and a
    // failure there keeps it open too.
    const int answer = messageDialog(nizComCur, platform::DialogType::Notice,
                                     platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel, 0);
    if (answer != platform::mr::Yes && answer != platform::mr::No)
        return false;
    return guarded([&] { endTransaction(answer == platform::mr::Yes); });
}

void TfmWorkSheet::FormClose()
{
    // The counter goes down only when this window holds its current number.
    if (main.workSheetStevec == WorkStevec)
        --main.workSheetStevec;
    // What the start still reads is dropped.
    startRunner_->supersede();
    startRunner_->wait();
    // A statement or read still on the runner is broken and waited for; sqlWait_ is cleared
    // without afterRun.
    if (runner()->isRunning()) {
        // Break the statement or read and wait for it; its outcome is dropped.
        runner()->breakAndWait();
        tiCas->stop();
        sqlWait_.reset();
    }
    if (!currDataBase)
        return;
    try {
        grid_->askToCommit(nizComCur);
        // Only a session not named osOracle is logged off; the main session stays for the other
        // windows.
        if (currDataBase->objectName() != QLatin1String("osOracle") && currDataBase->isConnected())
            currDataBase->logOff();
    } catch (...) {
        platform::showMessage(nizCloseForm);
    }
}
