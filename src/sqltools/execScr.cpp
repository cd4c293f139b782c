#include "sqltools/execScr.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/batch.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/lastversion.h"
#include "shell/maincontext.h"
#include "shell/retarget.h"
#include "shell/steprun.h"
#include "shell/textops.h"
#include "ui_execScr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMutex>
#include <QPointer>
#include <QLineEdit>
#include <QTimer>
#include <atomic>

// What a run of rows on the worker and the window share: the stop request, the row
// under way and, once the run has ended, what it came to; and the window's own record
// of each row (its key and its place in the statement list).
struct TfmScript::RowsRun {
    std::atomic<bool> stop{false};
    QMutex mutex;
    int index = -1;  // the row under way
    QString text;    // its statement
    script::RowRun::Result result;
    bool all = false;  // Execute All; else Execute Current Script
    std::vector<QString> keys;
    std::vector<QString> counters;
    std::vector<int> listRows;
};

namespace {

// The window's datasets and queries. The ...Owner forms are those of owner mode.
const shell::Statements statements = {
    {"quScriptDateOwner",
     {"select count(*)  stevec from dba_tab_columns", "where owner='ZAQI_UTIL' and table_name='ZAQI_EXS' and",
      "column_name in ('SCRIPT_OWNER','SCRIPT_DATE')"}},
    // The registration count; multi-installation mode adds the owner line.
    {"quCount", {"select count(*)  stevilo", "  from zaqi_util.zaqi_exs", "  where script_name=:skripta"},
     {{"skripta"}, {"upor"}}},
    {"quInsert",
     {},
     {{"script_name"},
      {"script_counter", VariableType::Integer},
      {"script_cont", VariableType::Long},
      {"script_owner"}}},
    {"quScripts",
     {" select  /*+ INDEX(zaqi_exs, ZAQI_EX1)*/ script_name,count(*) from zaqi_util.zaqi_exs group by script_name "
      "order by script_name desc"}},
    {"quScriptsOwner",
     {" select script_name,count(*) from zaqi_util.zaqi_exs   where script_owner=:lastnik ",
      "group by script_name order by script_name desc"},
     {{"lastnik"}}},
    {"quSkripte",
     {"SELECT exs.*,exs.rowid FROM ZAQI_UTIL.ZAQI_EXS exs WHERE   SCRIPT_NAME=:SKRIPTA AND   (:stat ='A' or "
      "SCRIPT_STAT=:stat) AND   (:napaka='A' or  instr( upper(script_err),:napaka)<>0 )   AND   (:filter='A' or "
      "zaqi_util.getMemoFiltExs(rowid,:filter) ='T')ORDER BY SCRIPT_COUNTER"},
     {{"skripta"}, {"stat"}, {"napaka"}, {"filter"}}},
    {"quSkripteOwner",
     {"SELECT exs.*,exs.rowid FROM ZAQI_UTIL.ZAQI_EXS exs WHERE   (:lastnik='*' or SCRIPT_OWNER=:lastnik) and "
      "SCRIPT_NAME=:SKRIPTA AND   (:stat ='A' or SCRIPT_STAT=:stat) AND   (:napaka='A' or  instr( "
      "upper(script_err),:napaka)<>0 )   AND   (:filter='A' or zaqi_util.getMemoFiltExs(rowid,:filter) ='T')ORDER BY "
      "SCRIPT_COUNTER"},
     {{"lastnik"}, {"skripta"}, {"stat"}, {"napaka"}, {"filter"}}},
    // Line 3 (index 2), the owner condition, is left out without the owner column.
    {"quFltScripts",
     {"SELECT  script_name FROM ZAQI_UTIL.ZAQI_EXS exs", "    WHERE ",
      "           (:lastnik='*' or SCRIPT_OWNER=:lastnik) and", "           SCRIPT_NAME  like :SKRIPTA and",
      "           (:stat='A' or SCRIPT_STAT=:stat) and",
      "           ( :napaka ='A' or  instr( upper(script_err),:napaka)<>0)  and ",
      "           ( :filter ='A' or  zaqi_util.getMemoFiltExs(rowid,:filter) ='T' )", "", "GROUP  BY SCRIPT_NAME"},
     {{"lastnik"}, {"skripta"}, {"stat"}, {"napaka"}, {"filter"}}},
    {"quFind",
     {"SELECT exs.*,exs.rowid FROM ZAQI_UTIL.ZAQI_EXS exs",
      "    WHERE (:skripte='A' or script_name like :skripte) and", "           (:stat ='A' or SCRIPT_STAT=:stat) AND",
      "           (:napaka='A' or  instr(script_err,:napaka)<>0 )   AND ",
      "           (:filter='A' or zaqi_util.getMemoFiltExs(rowid,:filter) ='T')", "ORDER BY SCRIPT_NAME,SCRIPT_COUNTER"},
     {{"skripte"}, {"stat"}, {"napaka"}, {"filter"}}},
    {"quStat",
     {" select script_name,script_date,script_stat,count(*) stevec from zaqi_util.zaqi_exs   where (:skripta='A' or "
      "script_name like :skripta)    group by script_name,script_date,script_stat  order by "
      "nvl(script_date,to_date('01.01.2000','DD.MM.YYYY')) desc,script_name desc,script_stat desc"},
     {{"skripta"}}},
    {"quStatOwner",
     {" select script_owner,script_name,script_date,script_stat,count(*) stevec from zaqi_util.zaqi_exs  where "
      "(:skripta='A' or script_name like :skripta)    and script_owner=:lastnik ",
      "   group by script_owner,script_name,script_date ,script_stat   order by "
      "nvl(script_date,to_date('01.01.2000','DD.MM.YYYY')) desc,script_name desc,script_stat desc"},
     {{"skripta"}, {"lastnik"}}},
    // A statement's text in full, by its row.
    {"quGetLong", {"select script_cont from zaqi_util.zaqi_exs where rowid=:rid"}, {{"rid"}}},
    {"quLargeRB", {"select * from v$rollstat  where usn in", " (select usn  from v$rollname where name=:largeRB)"},
     {{"largeRB"}}},
    {"quToExecute",
     {"SELECT count(*) stevec FROM ZAQI_UTIL.ZAQI_EXS", "    WHERE SCRIPT_NAME=:SKRIPTA AND",
      "                  (:stat ='A' or SCRIPT_STAT=:stat) AND",
      "           (:napaka='A' or  instr(script_err,:napaka)<>0 )   AND ",
      "           (:filter='A' or zaqi_util.getMemoFiltExs(rowid,:filter) ='T')"},
     {{"skripta"}, {"stat"}, {"napaka"}, {"filter"}, {"lastnik"}}},
    {"quFK",
     {"select fk.owner,fk.table_name,fk.constraint_name", "   from all_constraints fk,all_constraints pk",
      "  where   pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P' and",
      "               fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name"},
     {{"upor"}, {"tabela"}}},
    {"quCondition"},
    // The outcome of a run, written to its row.
    {"quWriteOutcome", {"update zaqi_util.zaqi_exs set script_stat=:stat, script_err=:err where rowid=:rid"},
     {{"stat"}, {"err"}, {"rid"}}},
    {"quChange"},
    {"quReset", {"update  ZAQI_UTIL.ZAQI_EXS set script_stat='N',script_err=''  where  SCRIPT_NAME= :skripta"},
     {{"skripta"}}},
    {"quResetOwner",
     {"update  ZAQI_UTIL.ZAQI_EXS set script_stat='N',script_err=''  where  SCRIPT_NAME= :skripta",
      " and SCRIPT_OWNER=:lastnik"},
     {{"skripta"}, {"lastnik"}}},
    {"quDeleteScript", {"DELETE ZAQI_UTIL.ZAQI_EXS WHERE SCRIPT_NAME=:skripta"}, {{"skripta"}}},
    {"quDeleteScriptOwner", {"DELETE ZAQI_UTIL.ZAQI_EXS WHERE SCRIPT_NAME=:skripta", " and SCRIPT_OWNER=:lastnik"},
     {{"skripta"}, {"lastnik"}}},
};
constexpr int kFltOwnerLine = 2;
// The owner condition of the count of Execute All, in owner mode.
const char* const kToExecuteOwnerLine = "           and SCRIPT_OWNER=:lastnik";
// The owner line of the registration count in multi-installation mode.
const char* const kCountOwnerLine = " and  script_owner=:upor";

// Statements from this length on are read by their row.
constexpr int kLongStatement = 1900;
// Execute All shows its progress this often (ms).
constexpr int kProgressTurn = 25;

// Gives a statement the text and variables of a definition of the table.
void useStatement(OracleStatement* s, const char* name)
{
    const shell::StatementDef& def = shell::statementDef(statements, name);
    s->deleteVariables();
    s->setSqlLines(def.sql);
    for (const shell::StatementVariable& v : def.variables)
        s->declareVariable(QString::fromLatin1(v.name), v.type, v.direction);
}

QString orA(const QString& value) { return value.isEmpty() ? QStringLiteral("A") : value; }

QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Stored statements use CR LF between lines; the editor LF.
QString toLf(const QString& text) { return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")); }
QString toCrLf(const QString& text) { return QString(text).replace(u'\n', QLatin1String("\r\n")); }

const shell::SlovenianText slovenianTexts[] = {
    {"", "IZVAJANJE SKRIPT"},
    {"tbOpenF", "Odpri", "Odpri datoteko"},
    {"tbRun", "Izvedi", "Izvedi"},
    {"tbSearch", "Iskanje"},
    {"tbStat", "Statistika"},
    {"tbLargeRB", "Velik RB", "Velik RB ONLINE"},
    {"ToolButton2", "Napake", "Napake"},
    {"tbExit", "Izhod", "Izhod"},
    {"tbDeleteMore", "Brisanje", "Brisanje skript"},
    {"btDeleteChosen", "BRISANJE IZBRANIH SKRIPT"},
    {"laActive", "Aktivna skripta:"},
    {"laNapaka", "Flt/Napaka"},
    {"laType", " Tip:"},
    {"spFltScript", "Osveži"},
    {"laSkripta", "Skripta:"},
    {"btScriptPut", "Shrani v tabelo"},
    {"btSaveScript", "Shrani skripto"},
    {"cbStopOnError", "Stop na nap."},
    {"cbThread", "ozadje"},
    {"cbMess", "Spor"},
    {"laShowType", " Tip:"},
    {"laCurrent", "Trenutna"},
    {"laErrors", "Napaka"},
    {"laScriptNumber", "Številka skripte:"},
    {"cbAllScripts", nullptr, "Delete - brisanje izbrane skripte"},
    {"spExecOne", "Trenutna", "Izvedi trenutno skripto"},
    {"spExecAllScript", "Vse", "Izvedi vse skripte"},
    {"sbNeizvedeno", nullptr, "Postavi status neizvedeno na vseh izbranih skriptah"},
    {"spDelete", nullptr, "Postavi status brisan na trenutni skripti"},
    {"spDeleteAll", "Briši", "Postavi status brisan na vse izbranih skriptah"},
    {"laLastVer", "Zadnja verzija:"},
    {"edFilter", nullptr, "Filter na skripte"},
    {"edNapaka", nullptr, "Filter na napake"},
    {"cbN", "Skripte z neizvršenimi ukazi"},
    {"cbE", "Skripte z ukazi z napakami"},
    {"cbD", "Skripte z brisanimi ukazi"},
    {"laStatScript", "Filter za ime skripte:"},
    {"btStatRefresh", "&Osveži"},
    {"btShowScript", "Prikaži skripto"},
    {"btStop", "STOP"},
    {"btCommit", shell::shared::commit},
    {"btRollback", shell::shared::rollback},
};

const shell::MessageText<TfmScript> messageTexts[] = {
    {&TfmScript::nizErrAdd, "ERROR ON ADDING SCRIPT   Number:", "NAPAKA PRI DODAJANJU SKRIPTE   Številka:"},
    {&TfmScript::nizEnterScript, "ENTER ACTIVE SCRIPT", "VNESI AKTIVNO SKRIPTO"},
    {&TfmScript::nizNotEmpty, "SCRIPT IS NOT EMPTY :", "SKRIPTA NI PRAZNA :"},
    {&TfmScript::nizRecords, "RECORDS", "ZAPISOV"},
    {&TfmScript::nizDelete, "DELETE (PERMANENT)?", "BRISANJE (DOKONČNO)?"},
    {&TfmScript::nizExecOk, "SCRIPTS EXECUTED OK", "USPEŠNO IZVEDENE SKRIPTE"},
    {&TfmScript::nizExecNok, "SCRIPTS EXECUTED NOK", "NEUSPEŠNO IZVEDENE SKRIPTE"},
    {&TfmScript::nizExecOneOk, "SCRIPT EXECUTED OK", "USPEŠNO IZVEDENA SKRIPTA"},
    {&TfmScript::nizExecOneNok, "SCRIPT EXECUTED NOK", "NEUSPEŠNO IZVEDENA SKRIPTA"},
    {&TfmScript::nizChangeStatus, "CHANGE STATUS TO NOT EXECUTED?", "SPREMENI STATUS NA NEIZVRŠENO?"},
    {&TfmScript::nizNoChosen, "THERE ARE NO CHOOSEN SCRIPTS !", "NI IZBRANIH SKRIPT !"},
    {&TfmScript::nizDeleteChosen, "DELETE CHOOSEN SCRIPTS", "BRISANJE IZBRANIH SKRIPT"},
    {&TfmScript::nizAll, "ALL", "VSI"},
    {&TfmScript::nizNoFile, "No file defined!", "Definiraj datoteko!"},
    {&TfmScript::nizMissing, " DOESN'T  EXISTS !", " NE OBSTAJA !"},
    {&TfmScript::nizTooManyDecl, "TOO MANY DECLARATIONS (AT MOST 20)", "PREVEČ DEKLARACIJ (NAJVEČ 20)"},
    {&TfmScript::nizEmpty, "EMPTY STATEMENT", "PRAZEN UKAZ"},
    {&TfmScript::nizNotLoaded, "SCRIPT NOT LOADED", "SKRIPTA NI NALOŽENA"},
};

// The status entries (their first letter is the status the queries get).
const char* const englishStates[] = {"N - NOT EXECUTED", "X - EXECUTED", "D - DELETED", "E - ERRORS"};
const char* const slovenianStates[] = {"N - NEIZVRŠENI", "X - IZVRŠENI", "D - BRISANI", "E - NAPAKE"};

}  // namespace

TfmScript::TfmScript(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmScript>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmScript"));
    ActiveControl = ui->cbAllScripts;
    const QStyle* s = style();
    ui->tbOpenF->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    ui->tbRun->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    ui->tbSearch->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->tbStat->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->tbLargeRB->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));
    ui->ToolButton2->setIcon(s->standardIcon(QStyle::SP_MessageBoxWarning));
    ui->tbDeleteMore->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    ui->tbExit->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    ui->spExecOne->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    ui->spExecAllScript->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    ui->sbNeizvedeno->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    ui->spDelete->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    ui->spDeleteAll->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    shell::typedInCapitals(ui->edSkripta);
    shell::typedInCapitals(ui->edDir);
    shell::typedInCapitals(ui->edNapaka);
    shell::typedInCapitals(ui->cbAllScripts->lineEdit());
    ui->cbAllScripts->setMaxVisibleItems(25);
    ui->cbAllScripts->setInsertPolicy(QComboBox::NoInsert);
    ui->cbAllScripts->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* popupDelete = new QAction(QStringLiteral("Delete"), ui->cbAllScripts);
    ui->cbAllScripts->addAction(popupDelete);
    ui->cbAllScripts->installEventFilter(this);
    ui->cbAllScripts->lineEdit()->installEventFilter(this);
    ui->meLong->installEventFilter(this);
    ui->spltExec->setStretchFactor(0, 1);
    ui->spltExec->setStretchFactor(1, 3);
    ui->spltExec->setSizes({220, 660});

    makeStatements(statements, main.osOracle, {
        {&quScriptDateOwner, "quScriptDateOwner"}, {&quCount, "quCount"}, {&quInsert, "quInsert"},
        {&quScripts, "quScripts"}, {&quSkripte, "quSkripte"}});
    quSkripte->setReadBuffer(100);
    quSkripte->setLockOnEdit(true);
    makeStatements(statements, main.osOracle, {
        {&quFltScripts, "quFltScripts"}, {&quFind, "quFind"}, {&quStat, "quStat"}, {&quGetLong, "quGetLong"},
        {&quLargeRB, "quLargeRB"}, {&quToExecute, "quToExecute"}, {&quCondition, "quCondition"},
        {&quChange, "quChange"}});
    steps_ = new shell::StepRun(this);
    progress_ = new QTimer(this);
    progress_->setInterval(kProgressTurn);
    connect(progress_, &QTimer::timeout, this, &TfmScript::showProgress);
    tiClose = new QTimer(this);
    tiClose->setInterval(shell::closeTimerInterval());
    tiClose->setSingleShot(true);
    connect(tiClose, &QTimer::timeout, this, &QWidget::close);

    grid_ = new shell::GridBinding(quSkripte, ui->dbgSkripte, QStringLiteral("dsSkripte"), this);
    grid_->setTransactionButtons(ui->btCommit, ui->btRollback);
    // A reset to N stays pending until Commit; Rollback gives its failures back to the batch.
    connect(ui->btCommit, &QPushButton::clicked, this, [this] { pendingResets_.clear(); });
    connect(ui->btRollback, &QPushButton::clicked, this, [this] {
        failedStatements_ += pendingResets_;
        pendingResets_.clear();
        reportFailures();
    });
    dsSkripte = grid_->model();
    findGrid_ = new shell::GridBinding(quFind, ui->dbgFind, QStringLiteral("dsFind"), this);
    dsFind = findGrid_->model();
    // The statement grid shows the counter and the status; the search grid the script too.
    auto showColumns = [](QTableView* view, OracleDataSetModel* model, QStringList names) {
        for (int c = 0; c < model->columnCount(); ++c)
            view->setColumnHidden(c, !names.contains(model->dataSet()->field(c).fieldName()));
    };
    dsSkripte->setTitle(QStringLiteral("SCRIPT_COUNTER"), QStringLiteral("COUNTER"));
    dsSkripte->setTitle(QStringLiteral("SCRIPT_STAT"), QStringLiteral("Stat"));
    connect(dsSkripte, &QAbstractItemModel::modelReset, this, [this, showColumns] {
        showColumns(ui->dbgSkripte, dsSkripte, {"SCRIPT_COUNTER", "SCRIPT_STAT"});
    });
    connect(dsFind, &QAbstractItemModel::modelReset, this, [this, showColumns] {
        showColumns(ui->dbgFind, dsFind, {"SCRIPT_NAME", "SCRIPT_COUNTER", "SCRIPT_STAT", "SCRIPT_OWNER"});
    });
    connect(dsSkripte, &OracleDataSetModel::currentRowChanged, this, [this] {
        if (!running_)
            napolniSkriptoIzTabele();
    });
    connect(dsFind, &OracleDataSetModel::currentRowChanged, this, [this] {
        const bool row = quFind->isActive() && !quFind->isEmpty();
        ui->meFindCont->setPlainText(row ? quFind->fieldByName(QStringLiteral("SCRIPT_CONT")).asString() : QString());
        ui->meFindErr->setPlainText(row ? quFind->fieldByName(QStringLiteral("SCRIPT_ERR")).asString() : QString());
    });

    // Handlers.
    shell::onClickGuarded(this, {{ui->tbOpenF, &TfmScript::tbOpenFClick}, {ui->tbRun, &TfmScript::tbRunClick},
                                 {ui->tbSearch, &TfmScript::tbSearchClick}, {ui->tbStat, &TfmScript::tbStatClick},
                                 {ui->tbLargeRB, &TfmScript::tbLargeRBClick},
                                 {ui->tbDeleteMore, &TfmScript::tbDeleteMoreClick}});
    connect(ui->ToolButton2, &QToolButton::clicked, this,
            [this] { main.showToolWindow(QStringLiteral("TfmErrors")); });
    shell::onClick(this, {{ui->tbExit, &QWidget::close}});
    shell::onClickGuarded(this, {{ui->btOpenFile, &TfmScript::btOpenFileClick}});
    // Both buttons carry a modal result: pressed in the window a batch shows modally,
    // they close it too.
    connect(ui->btScriptPut, &QPushButton::clicked, this, [this] {
        btScriptPutClick([this](bool) { endModal(platform::mr::OK); });
    });
    shell::onClickGuarded(this, {{ui->btSaveScript, &TfmScript::btSaveScriptClick},
                                 {ui->spFltScript, &TfmScript::spFltScriptClick},
                                 {ui->spExecOne, &TfmScript::spExecOneClick},
                                 {ui->spExecAllScript, &TfmScript::spExecAllScriptClick}});
    connect(ui->btStop, &QPushButton::clicked, this, [this] {
        konec = true;
        if (rowsRun_)
            rowsRun_->stop = true;
    });
    shell::onClickGuarded(this, {{ui->sbNeizvedeno, &TfmScript::sbNeizvedenoClick},
                                 {ui->spDelete, &TfmScript::spDeleteClick},
                                 {ui->spDeleteAll, &TfmScript::spDeleteAllClick},
                                 {ui->btDeleteChosen, &TfmScript::btDeleteChosenClick},
                                 {ui->btFind, &TfmScript::btFindClick}});
    connect(ui->btStatRefresh, &QPushButton::clicked, this, [this] {
        guarded([this] { btStatRefreshClick(); });
        endModal(platform::mr::Retry);
    });
    shell::onClickGuarded(this, {{ui->btShowScript, &TfmScript::btShowScriptClick}});
    connect(ui->dbgSkripte, &QAbstractItemView::doubleClicked, this, [this] {
        if (ui->spDelete->isEnabled())
            guarded([this] { spDeleteClick(); });
    });
    connect(ui->dbgFind, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { findDoubleClick(); }); });
    connect(ui->sgStat, &QTableWidget::cellDoubleClicked, this, [this] { guarded([this] { btShowScriptClick(); }); });
    connect(ui->cbAllScripts, &QComboBox::activated, this, [this] { guarded([this] { cbAllScriptsClick(); }); });
    connect(ui->cbAllScripts, &QComboBox::editTextChanged, this,
            [this](const QString& text) { p_zadVnosFilterSkripta = text; });
    connect(ui->cbShowType, &QComboBox::currentIndexChanged, this, [this] {
        ui->cbShowType->setEditText(ui->cbShowType->currentText().toUpper());
        showRunViews(false);
        guarded([this] { listStatements(); });
    });
    connect(popupDelete, &QAction::triggered, this, [this] {
        platform::showMessage(ui->cbAllScripts->currentIndex() >= 0 ? ui->cbAllScripts->currentText() : QString());
    });
    connect(ui->edSkripta, &QLineEdit::editingFinished, this, [this] { main.currentScript = ui->edSkripta->text(); });
    connect(ui->edDir, &QLineEdit::textChanged, this, [this](const QString& dir) { main.currentScriptDir = dir; });
    connect(ui->meVse, &QsciScintilla::textChanged, this, [this] {
        ui->btSaveScript->setEnabled(true);
        if (ui->meVse->lineCount() > 0)
            ui->btScriptPut->setEnabled(true);
    });

    // Creation.
    applyLanguage();
    setStatusEntries();
    ui->pcExec->setCurrentWidget(ui->tabEmpty);
    showConnection(main.connUser, main.connServer);
    ui->edDir->setText(main.currentScriptDir);
    ui->btScriptPut->setEnabled(false);
    ui->btSaveScript->setEnabled(false);
    ui->btStop->setEnabled(false);
    grid_->setTransactionButtons(false);
    showRunViews(false);
    zadnjaSkripta = QStringLiteral("\x01");
    showLargeRB();
    ui->laVerzija->setText(shell::GetLastVer(main));
    p_owner = main.aliJeVecInstacijNaTrenutniInstanci(main.connServer);
    // Read before anything that registers or filters: the window's steps run in order.
    readList(
        quScriptDateOwner, [this] { quScriptDateOwner->close(); },
        [this] {
            p_scriptDateOwner = quScriptDateOwner->fieldByName(QStringLiteral("STEVEC")).asInteger() == 2;
            quScriptDateOwner->close();
        });
    ui->sgStat->setColumnCount(script::StatColumns);
    ui->sgStat->setHorizontalHeaderLabels(
        main.slovenian()
            ? QStringList{"Skripta", "Uporabnik", "Datum", "OK", "Neizvedene", "Napake", "Brisane"}
            : QStringList{"Script", "User", "Date", "OK", "Not Executed", "Errors", "Deleted"});
    if (main.currMoreInstall)
        quCount->addSqlLine(QString::fromLatin1(kCountOwnerLine));
    guarded([this] { postaviSkripte(); });
}

TfmScript::~TfmScript()
{
    // The datasets go after this part of the window: their last signals find no one.
    disconnect(dsSkripte, nullptr, this, nullptr);
    disconnect(dsFind, nullptr, this, nullptr);
    // A run still under way ends after its statement (the runner breaks it and waits).
    if (rowsRun_)
        rowsRun_->stop = true;
}

void TfmScript::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

void TfmScript::setStatusEntries()
{
    const auto* const* states = main.slovenian() ? slovenianStates : englishStates;
    QStringList shown;
    for (int i = 0; i < 4; ++i)
        shown << QString::fromUtf8(states[i]);
    shown << QStringLiteral("A - ") + nizAll;
    const QSignalBlocker block(ui->cbShowType);
    ui->cbShowType->clear();
    ui->cbShowType->addItems(shown);
    ui->cbShowType->setCurrentIndex(-1);
    ui->cbShowType->setEditText(QStringLiteral("NOT EXECUTED"));
    QStringList english;
    for (const char* state : englishStates)
        english << QLatin1String(state);
    english << QStringLiteral("ALL");
    for (QComboBox* box : {ui->cbStat, ui->cbFIndStat}) {
        box->clear();
        box->addItems(english);
        box->setCurrentIndex(int(english.size()) - 1);
    }
}

QString TfmScript::connectedUser() const { return main.connUser.toUpper(); }

QString TfmScript::currentStatusLetter() const { return ui->cbShowType->currentText().left(1).toUpper(); }

// --- Activation and closing --------------------------------------------------------------------

bool TfmScript::event(QEvent* event)
{
    const bool result = ToolWindow::event(event);
    // An automatic run starts when the window shows, even where it is not activated.
    if (event->type() == QEvent::Show && p_auto && !autoStarted_)
        scheduleActivate();
    return result;
}

void TfmScript::FormActivate()
{
    ui->tbLargeRB->setChecked(main.largeRBMarked());
    if (p_auto && !autoStarted_) {
        // Once: a later activation (after a question) must not start it again.
        autoStarted_ = true;
        automaticRun();
        return;
    }
    if (!running_ && threadNadaljuj)
        guarded([this] { napolniSkriptoIzTabele(); });
}

void TfmScript::automaticRun()
{
    p_napaka = false;
    // A script that could not be loaded or registered did not run: the batch learns it.
    const auto failed = [this] {
        p_napaka = true;
        main.pExecuteScriptNapaka = true;
        automaticRunEnded();
    };
    registeredRows(
        main.currentScript,
        [this, failed](qint64 rows) {
            if (rows > 0) {
                // A registered script is not run again.
                tiClose->start();
                automaticRunEnded();
                return;
            }
            if (!btOpenFileClick())
                return failed();
            btScriptPutClick([this, failed](bool registered) {
                if (!registered)
                    return failed();
                showPage(ui->tabExec, true);
                autoRunning_ = true;
                spExecAllScriptClick();
                // A run under way ends the automatic work when it ends.
                if (!running_)
                    automaticRunEnded();
            });
        },
        failed);
}

void TfmScript::automaticRunEnded()
{
    const bool ran = std::exchange(autoRunning_, false);
    if (ran && !p_napaka)
        tiClose->start();
    // A failed script stays open for a person; unattended nobody is there.
    if (p_napaka && platform::unattended())
        tiClose->start();
    if (!tiClose->isActive())
        guarded([this] { napolniSkriptoIzTabele(); });
}

bool TfmScript::FormCloseQuery()
{
    // Not while statements run on the worker.
    return threadNadaljuj;
}

bool TfmScript::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ui->cbAllScripts || watched == ui->cbAllScripts->lineEdit()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Deletes the chosen script without asking.
        guarded([this] {
            brezVprasanja = true;
            const QString typed = p_zadVnosFilterSkripta;
            {
                const QSignalBlocker block(ui->cbShowType);
                ui->cbShowType->setCurrentIndex(ui->cbShowType->count() - 1);
            }
            const int index = ui->cbAllScripts->currentIndex();
            if (index >= 0 && ui->cbAllScripts->itemText(index) == ui->cbAllScripts->currentText()) {
                main.currentScript = ui->cbAllScripts->itemText(index).toUpper();
                deleteListed([this, typed] { ui->cbAllScripts->setEditText(typed); });
            } else {
                platform::showMessage(QStringLiteral("NI IZBRANEGA"));
            }
        });
        brezVprasanja = false;
        return true;
    }
    if (watched == ui->meLong) {
        if (event->type() == QEvent::FocusIn)
            tekocaScr = ui->meLong->textLf();
        else if (event->type() == QEvent::FocusOut)
            guarded([this] { statementLeft(); });
    }
    return ToolWindow::eventFilter(watched, event);
}

// --- Pages -----------------------------------------------------------------------------------

void TfmScript::showPage(QWidget* page, bool header)
{
    ui->pcExec->setCurrentWidget(page);
    ui->paGlava->setVisible(header);
}

void TfmScript::showRunViews(bool running)
{
    ui->dbgSkripte->setVisible(!running);
    ui->paStat->setVisible(running);
    ui->meRun->setVisible(running);
    ui->meLong->setVisible(!running);
    ui->dbmError->setVisible(!running);
    ui->btStop->setEnabled(running);
}

void TfmScript::tbOpenFClick() { showPage(ui->tabOpenFile, true); }

void TfmScript::tbRunClick()
{
    showPage(ui->tabExec, true);
    listStatements();
}

void TfmScript::tbSearchClick()
{
    showPage(ui->tabSearch, false);
    if (!findRun_)
        btFindClick();
}

void TfmScript::tbStatClick()
{
    showPage(ui->tabStat, false);
    if (ui->sgStat->rowCount() == 0)
        btStatRefreshClick();
}

std::function<void()> TfmScript::scriptNamesAsked()
{
    return [this, lastnik = connectedUser()] {
        quScripts->close();
        if (p_owner)
            quScripts->setVariable(QStringLiteral("lastnik"), lastnik);
    };
}

void TfmScript::tbDeleteMoreClick()
{
    showPage(ui->tabDelete, false);
    ui->lbScripts->clear();
    readList(
        quScripts, scriptNamesAsked(),
        [this] {
            ui->lbScripts->clear();
            for (quScripts->first(); !quScripts->eof(); quScripts->next())
                ui->lbScripts->addItem(quScripts->field(0).asString());
            quScripts->close();
        },
        ui->lbScripts);
}

void TfmScript::tbLargeRBClick()
{
    main.mmActivateLargeRBClick(this);
    ui->tbLargeRB->setChecked(main.largeRBMarked());
    showLargeRB();
}

void TfmScript::showLargeRB()
{
    const QString name = main.currLargeRBName;
    readList(
        quLargeRB,
        [this, name] {
            quLargeRB->close();
            quLargeRB->setVariable(QStringLiteral("largeRB"), name);
        },
        [this] {
            const bool online = !quLargeRB->isEmpty() &&
                                quLargeRB->fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("ONLINE");
            quLargeRB->close();
            ui->laLargeRB->setText(online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
        });
}

// --- Script names and statements -------------------------------------------------------------

void TfmScript::postaviSkripte(QObject* /*Sender*/)
{
    useStatement(quSkripte, p_owner ? "quSkripteOwner" : "quSkripte");
    useStatement(quScripts, p_owner ? "quScriptsOwner" : "quScripts");
    useStatement(quStat, p_owner ? "quStatOwner" : "quStat");
    useStatement(quToExecute, "quToExecute");
    if (p_owner)
        quToExecute->addSqlLine(QString::fromLatin1(kToExecuteOwnerLine));
    fillScriptBox(QString());
}

void TfmScript::fillScriptBox(const QString& select, std::function<void()> then)
{
    listScripts(
        quScripts, scriptNamesAsked(),
        select, false, [then = std::move(then)](const QStringList&) {
            if (then)
                then();
        });
}

void TfmScript::listScripts(OracleDataSet* names, std::function<void()> prepare, const QString& select, bool first,
                            std::function<void(const QStringList&)> then)
{
    const QString asked = ui->cbAllScripts->currentText();
    readList(names, std::move(prepare), [this, names, select, first, asked, then = std::move(then)] {
        QStringList list;
        for (names->first(); !names->eof(); names->next())
            list << names->field(0).asString();
        names->close();
        // What was typed into the box while the names were read stays there.
        const QString typed = ui->cbAllScripts->currentText();
        {
            const QSignalBlocker block(ui->cbAllScripts);
            ui->cbAllScripts->clear();
            ui->cbAllScripts->addItems(list);
            if (!select.isEmpty()) {
                ui->cbAllScripts->setCurrentIndex(int(list.indexOf(select)));
                ui->cbAllScripts->setEditText(select);
            } else {
                ui->cbAllScripts->setCurrentIndex(first && !list.isEmpty() ? 0 : -1);
                if (!first && typed != asked)
                    ui->cbAllScripts->setEditText(typed);
            }
        }
        if (then)
            then(list);
    });
}

void TfmScript::cbAllScriptsClick()
{
    const QString name = ui->cbAllScripts->currentText().toUpper();
    ui->cbAllScripts->setEditText(name);
    main.currentScript = name;
    if (ui->pcExec->currentWidget() != ui->tabOpenFile) {
        if (ui->cbShowType->currentText() == QLatin1String("NOT EXECUTED")) {
            const QSignalBlocker block(ui->cbShowType);
            ui->cbShowType->setCurrentIndex(ui->cbShowType->count() - 1);
        }
        showPage(ui->tabExec, true);
        listStatements();
        return;
    }
    napolniSkriptoIzTabele();
}

void TfmScript::chooseScript(const QString& name)
{
    ui->cbAllScripts->setEditText(name);
    guarded([this] { cbAllScriptsClick(); });
}

void TfmScript::listStatements(std::function<void()> then)
{
    const QString skripta = main.currentScript;
    const QString lastnik = connectedUser();
    const QString stat = currentStatusLetter();
    const QString napaka = orA(ui->edNapaka->text());
    const QString filter = orA(withoutTrailingBlanks(ui->edFilter->text()));
    // The list is closed when its read starts: a run under way still writes its outcomes
    // into the rows it listed.
    const auto shown = [this, then = std::move(then)] {
        zadnjaSkripta = QStringLiteral("\x01");
        napolniSkriptoIzTabele();
        if (then)
            then();
    };
    if (skripta.isEmpty()) {
        // Nothing to list; a read still under way lands in no list.
        ++listReads_[quSkripte];
        if (!running_)
            quSkripte->close();
        shown();
        return;
    }
    readList(
        quSkripte,
        [this, skripta, lastnik, stat, napaka, filter] {
            quSkripte->close();
            if (p_owner)
                quSkripte->setVariable(QStringLiteral("lastnik"), lastnik);
            quSkripte->setVariable(QStringLiteral("skripta"), skripta);
            quSkripte->setVariable(QStringLiteral("stat"), stat);
            quSkripte->setVariable(QStringLiteral("napaka"), napaka);
            quSkripte->setVariable(QStringLiteral("filter"), filter);
        },
        shown);
}

bool TfmScript::currentRowOk() const
{
    return quSkripte->isActive() && !quSkripte->isEmpty() && quSkripte->currentRow() >= 0 && !quSkripte->eof();
}

void TfmScript::napolniSkriptoIzTabele()
{
    if (!quSkripte->isActive())
        return;
    const bool row = currentRowOk();
    ui->dbmError->setPlainText(row ? quSkripte->fieldByName(QStringLiteral("SCRIPT_ERR")).asString() : QString());
    const QString key = row ? quSkripte->fieldByName(QStringLiteral("SCRIPT_NAME")).asString() +
                                  quSkripte->fieldByName(QStringLiteral("SCRIPT_COUNTER")).asString()
                            : QString();
    if (key == zadnjaSkripta)
        return;
    zadnjaSkripta = key;
    ui->meLong->clear();
    // A long text still being read for the row shown before lands nowhere.
    ++listReads_[ui->meLong];
    const QString listed = row ? quSkripte->fieldByName(QStringLiteral("SCRIPT_CONT")).asString() : QString();
    if (listed.size() < kLongStatement) {
        ui->meLong->setText(toLf(listed));
        tekocaScr = ui->meLong->textLf();
        return;
    }
    tekocaScr = ui->meLong->textLf();
    // Long texts are read whole, by the row (whoever loaded it), on the worker.
    const QString rowid = quSkripte->fieldByName(QStringLiteral("ROWID")).asString();
    readList(
        quGetLong,
        [this, rowid] {
            quGetLong->close();
            quGetLong->setVariable(QStringLiteral("rid"), rowid);
        },
        [this] {
            const QString text = quGetLong->isEmpty() ? QString() : quGetLong->field(0).asString();
            quGetLong->close();
            // What was typed into the view meanwhile stays.
            if (ui->meLong->textLf() != tekocaScr)
                return;
            ui->meLong->setText(toLf(text));
            tekocaScr = ui->meLong->textLf();
        },
        ui->meLong);
}

// An edit of one listed row by its ROWID, made on the window's worker with the statements
// the list's own editing sends (oracledataset.h; its edit() would lock the row on the
// interface thread): the row locked without waiting and read, the field written, the
// session committed and the row read again. A write that fails rolls back what it began.
struct TfmScript::RowWrite {
    QString table;     // the list's table
    QString columns;   // the columns the list writes, as the statements name them
    QStringList names;  // their fields
    QString field;     // the field written
    QString column;    // its column
    ora::Bind value;
    ora::Value rowid;
    std::vector<ora::ColumnInfo> read;  // the columns read again
    QStringList fields;                 // the fields the row was read again into
    ora::Row fresh;                     // what the server holds once written

    RowWrite(OracleDataSet& list, int row, const QString& field, const QString& value);
    void run(OracleSession& session);

private:
    ora::Row readRow(OracleSession& session, const QString& sql) const;
    qint64 execute(OracleSession& session, const QString& sql, std::vector<ora::Bind> binds) const;
};

TfmScript::RowWrite::RowWrite(OracleDataSet& list, int row, const QString& field, const QString& value)
{
    QStringList columns;
    for (int i = 0; i < list.fieldCount(); ++i) {
        const OracleField& f = list.field(i);
        if (f.readOnly())
            continue;
        const ora::ColumnInfo& c = f.column();
        if (table.isEmpty())
            table = (c.baseOwner.isEmpty() ? QString() : shell::sqlName(c.baseOwner) + u'.') + shell::sqlName(c.baseTable);
        columns << shell::sqlName(c.baseColumn);
        names << f.fieldName();
        read.push_back(c);
    }
    this->columns = columns.join(QLatin1String(", "));
    rowid = list.value(row, list.fieldByName(QStringLiteral("ROWID")).index());
    const OracleField& f = list.fieldByName(field);
    this->field = f.fieldName();
    column = shell::sqlName(f.column().baseColumn);
    this->value = {QStringLiteral("V1"), f.dataType(), ora::BindDirection::In,
                   value.isEmpty() ? ora::Value() : ora::Value::text(value)};
}

qint64 TfmScript::RowWrite::execute(OracleSession& session, const QString& sql, std::vector<ora::Bind> binds) const
{
    binds.push_back({QStringLiteral("RID"), ora::Type::Rowid, ora::BindDirection::In, rowid});
    ora::ExecResult result = session.call([&](ora::BackendSession& s) { return s.execute(sql, binds); });
    if (result.cursor)
        session.releaseCursor(std::move(result.cursor));
    return result.rowsProcessed;
}

ora::Row TfmScript::RowWrite::readRow(OracleSession& session, const QString& sql) const
{
    std::vector<ora::Bind> binds{{QStringLiteral("RID"), ora::Type::Rowid, ora::BindDirection::In, rowid}};
    std::vector<ora::Row> rows;
    session.call([&](ora::BackendSession& s) {
        const ora::ExecResult result = s.execute(sql, binds);
        if (result.cursor) {
            result.cursor->fetch(1, rows);
            result.cursor->close();
        }
    });
    if (rows.empty())
        throw ora::OracleError(0, QStringLiteral("The record was deleted by another user"));
    // Text is read without its trailing blanks, as the list reads it.
    for (size_t i = 0; i < rows[0].size() && i < read.size(); ++i)
        if ((read[i].type == ora::Type::Varchar2 || read[i].type == ora::Type::Char) && !rows[0][i].isNull())
            rows[0][i] = ora::Value::text(withoutTrailingBlanks(rows[0][i].asText()));
    return rows[0];
}

void TfmScript::RowWrite::run(OracleSession& session)
{
    const QString where = QStringLiteral(" WHERE ROWID = :RID");
    const bool inTransaction = session.inTransaction();
    try {
        const ora::Row locked = readRow(session, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
                                                     where + QStringLiteral(" FOR UPDATE NOWAIT"));
        // A field that already holds the value is not written.
        const qsizetype at = names.indexOf(field);
        if ((at < 0 || size_t(at) >= locked.size() || locked[size_t(at)] != value.value) &&
            execute(session, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column +
                                 QStringLiteral(" = :V1") + where,
                    {value}) == 0)
            throw ora::OracleError(0, QStringLiteral("The record was deleted by another user"));
        session.commit();
    } catch (...) {
        if (!inTransaction && session.isConnected() && session.inTransaction())
            session.rollback();
        throw;
    }
    fresh = readRow(session, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + where);
    fields = names;
}

void TfmScript::statementLeft()
{
    const QString text = ui->meLong->textLf();
    if (text == tekocaScr || !currentRowOk())
        return;
    tekocaScr = text;
    writeCurrentRow(QStringLiteral("SCRIPT_CONT"), toCrLf(text));
}

void TfmScript::writeCurrentRow(const QString& field, const QString& value, std::function<void()> then)
{
    const int row = quSkripte->currentRow();
    const QString rowid = quSkripte->fieldByName(QStringLiteral("ROWID")).asString();
    auto write = std::make_shared<RowWrite>(*quSkripte, row, field, value);
    auto started = std::make_shared<bool>(false);
    runSteps([this, write, started, row, rowid, then = std::move(then)]() -> std::optional<shell::StepRun::Step> {
        if (std::exchange(*started, true))
            return std::nullopt;
        return shell::StepRun::work(main.osOracle, [write, session = main.osOracle] { write->run(*session); },
                                    onSuccess([this, write, row, rowid, then] {
                                        // The session's work was committed with the row.
                                        pendingResets_.clear();
                                        // The list still shows the row: it shows what the server holds.
                                        if (quSkripte->isActive() && row < quSkripte->recordCount() &&
                                            quSkripte->value(row, quSkripte->fieldByName(QStringLiteral("ROWID")).index())
                                                    .asText() == rowid) {
                                            quSkripte->takeServerValues(row, write->fields, write->fresh);
                                            if (row == quSkripte->currentRow())
                                                ui->dbmError->setPlainText(
                                                    quSkripte->fieldByName(QStringLiteral("SCRIPT_ERR")).asString());
                                        }
                                        if (then)
                                            then();
                                    }));
    });
}

// --- Loading and registering -------------------------------------------------------------------

bool TfmScript::btOpenFileClick()
{
    ui->btScriptPut->setEnabled(false);
    currFile = ui->edDir->text() + u'\\' + ui->edSkripta->text();
    std::optional<QString> text;
    QString path;
    if (!ui->edDir->text().isEmpty() && !ui->edSkripta->text().isEmpty()) {
        path = platform::localPath(currFile + QStringLiteral(".sql"));
        text = platform::readText(path);
    }
    if (!text) {
        platform::FileDialog dialog;
        dialog.initialDir = ui->edDir->text();
        dialog.defaultExt = QStringLiteral("sql");
        dialog.filter = QStringLiteral("SQL|*.sql;*.SQL|*|*");
        path = platform::openFileName(dialog);
        if (path.isEmpty())
            return false;
        text = platform::readText(path);
        if (!text) {
            platform::showMessage(platform::displayPath(path) + nizMissing);
            return false;
        }
        currFile = path;
        shell::FileDirName(platform::displayPath(path), main.currentScript, main.currentScriptDir);
        QString name, dir;
        shell::FileDirName(platform::displayPath(path), name, dir);
        ui->edDir->setText(dir.left(dir.size() - 1).toUpper());
        ui->edSkripta->setText(script::scriptNameOfFile(name));
        main.currentScript = ui->edSkripta->text();
    }
    loadedFile_ = path;
    ui->meVse->setText(*text);
    ui->btScriptPut->setEnabled(true);
    ui->btSaveScript->setEnabled(false);
    return true;
}

void TfmScript::btSaveScriptClick()
{
    if (loadedFile_.isEmpty()) {
        platform::showMessage(nizNoFile);
        return;
    }
    // Back to the very file that was read.
    if (!platform::writeText(loadedFile_, ui->meVse->textCrLf())) {
        platform::showMessage(platform::displayPath(loadedFile_) + nizMissing);
        return;
    }
    ui->btSaveScript->setEnabled(false);
    platform::showMessage(main.nizDone);
}

void TfmScript::registeredRows(const QString& name, std::function<void(qint64)> then, std::function<void()> failed)
{
    const QString upor = connectedUser();
    auto started = std::make_shared<bool>(false);
    runSteps(
        [this, name, upor, started, then = std::move(then)]() -> std::optional<shell::StepRun::Step> {
            if (std::exchange(*started, true))
                return std::nullopt;
            quCount->close();
            quCount->setVariable(QStringLiteral("skripta"), name);
            quCount->setVariable(QStringLiteral("upor"), upor);
            return shell::StepRun::open(quCount, onSuccess([this, then] {
                const qint64 rows = quCount->field(0).asInteger();
                quCount->close();
                then(rows);
            }));
        },
        {}, std::move(failed));
}

void TfmScript::btScriptPutClick(std::function<void(bool)> done)
{
    const auto finish = [done = std::move(done)](bool registered) {
        if (done)
            done(registered);
    };
    // One name for the check and the rows: the name field.
    const QString name = ui->edSkripta->text().trimmed().toUpper();
    if (name.isEmpty()) {
        platform::showMessage(nizEnterScript);
        return finish(false);
    }
    main.currentScript = name;
    registeredRows(
        name,
        [this, name, finish](qint64 rows) {
            if (rows > 0) {
                if (!p_auto)
                    platform::showMessage(nizNotEmpty + QString::number(rows) + u' ' + nizRecords);
                return finish(false);
            }
            shraniVTabelo([this, name, finish](bool stored) {
                if (!stored)
                    return finish(false);
                fillScriptBox(name);
                zadnjaSkripta = QStringLiteral("\x01");
                showPage(ui->tabExec, true);
                {
                    const QSignalBlocker block(ui->cbShowType);
                    if (ui->cbShowType->currentText() == QLatin1String("NOT EXECUTED"))
                        ui->cbShowType->setCurrentIndex(ui->cbShowType->count() - 1);
                }
                listStatements();
                shell::ShraniLastVer(main, name);
                ui->laVerzija->setText(shell::GetLastVer(main));
                finish(true);
            });
        },
        [finish] { finish(false); });
}

// What a registration does on the worker and what it came to.
struct TfmScript::Registration {
    struct Row {
        int counter;
        QString text;
        QStringList lines;
    };
    QStringList lines;  // the script's text
    std::vector<Row> rows;
    bool tooManyDeclarations = false;
    std::vector<OracleStatement::Prepared> inserts;
    std::optional<size_t> failedRow;  // the insert that failed, and its message
    QString failure;
};

void TfmScript::shraniVTabelo(std::function<void(bool)> done)
{
    const QString name = ui->edSkripta->text().trimmed().toUpper();
    QStringList insert = {QStringLiteral(" insert into zaqi_util.zaqi_exs (script_name,script_counter,script_stat,"
                                         "script_cont,script_err")};
    if (p_scriptDateOwner)
        insert.last() += QStringLiteral(",script_owner,script_date");
    insert << QStringLiteral(") ") << QStringLiteral("values ")
           << QStringLiteral("(:script_name,:script_counter,'N',:script_cont,null");
    if (p_scriptDateOwner)
        insert.last() += QStringLiteral(",:script_owner,sysdate");
    insert.last() += u')';
    quInsert->setSqlLines(insert);

    // The directives first (the conditions run now, each committed), then the rows: the
    // text is split on the worker, where the conditions run.
    OracleSession* session = main.osOracle;
    script::ScriptLoad::Hooks hooks;
    if (main.currMoreInstall)
        hooks.retarget = [retarget = shell::SchemaRetarget(main.currUserAsVlmr, main.currUserAsKornab)](
                             const QString& text) { return retarget.zamenjave(text, QStringLiteral("SKRIPTA")); };
    hooks.condition = [session](const QString& condition, bool wantsRow) {
        script::ConditionOutcome outcome;
        OracleStatement::Outcome run = OracleStatement::run({session, condition, {}});
        if (!run.error) {
            outcome.ran = true;
            if (wantsRow && run.result.cursor) {
                std::vector<ora::Row> rows;
                try {
                    run.result.cursor->fetch(1, rows);
                } catch (const ora::OracleError&) {
                }
                if (!rows.empty() && !rows[0].empty()) {
                    const ora::Value& first = rows[0][0];
                    outcome.first = first.asInteger() != 0 ? first.asInteger() : first.asText().trimmed().toLongLong();
                }
            }
        }
        if (run.result.cursor)
            session->releaseCursor(std::move(run.result.cursor));
        try {
            session->commit();
        } catch (const ora::OracleError&) {
        }
        return outcome;
    };
    if (main.p_hostAudit != QLatin1String("N") && !main.p_hostAudit.isEmpty())
        hooks.plsqlFile = [](const QString& file) {
            // The file loses its closing semicolon; a failure leaves it as it is.
            const QString path = platform::localPath(file);
            if (const std::optional<QString> text = platform::readText(path))
                platform::writeText(path, shell::f_venPodpicje(*text));
        };
    auto load = std::make_shared<Registration>();
    load->lines = ui->meVse->lines();
    const QString owner = connectedUser();
    auto phase = std::make_shared<int>(0);
    runSteps(
        [this, session, hooks, load, name, owner, phase]() -> std::optional<shell::StepRun::Step> {
            switch ((*phase)++) {
            case 0:
                return shell::StepRun::work(
                    session,
                    [hooks, load] {
                        script::ScriptLoad scriptLoad(hooks);
                        try {
                            for (QStringList& block : script::splitBlocks(load->lines)) {
                                if (std::optional<QString> text = scriptLoad.process(block))
                                    load->rows.push_back({scriptLoad.counter(), std::move(*text), std::move(block)});
                            }
                        } catch (const script::TooManyDeclarations&) {
                            load->tooManyDeclarations = true;
                        }
                    },
                    onSuccess({}));
            case 1: {
                if (load->tooManyDeclarations)
                    return std::nullopt;
                // All rows or none: a failed insert leaves no row of this load.
                quInsert->setVariable(QStringLiteral("script_name"), name);
                quInsert->setVariable(QStringLiteral("script_owner"), owner);
                for (const Registration::Row& row : load->rows) {
                    quInsert->setVariable(QStringLiteral("script_counter"), ora::Value::integer(row.counter));
                    quInsert->setVariable(QStringLiteral("script_cont"), row.text);
                    load->inserts.push_back(quInsert->prepare());
                }
                return shell::StepRun::work(
                    session,
                    [session, load] {
                        for (size_t i = 0; i < load->inserts.size(); ++i) {
                            OracleStatement::Outcome outcome = OracleStatement::run(load->inserts[i]);
                            if (outcome.result.cursor)
                                session->releaseCursor(std::move(outcome.result.cursor));
                            if (outcome.error) {
                                load->failedRow = i;
                                load->failure = outcome.error->message();
                                break;
                            }
                        }
                        try {
                            if (!load->failedRow)
                                session->commit();
                        } catch (const ora::OracleError& e) {
                            load->failedRow = load->inserts.size() - 1;
                            load->failure = e.message();
                        }
                        if (load->failedRow) {
                            try {
                                session->rollback();
                            } catch (const ora::OracleError&) {
                            }
                        }
                    },
                    onSuccess({}));
            }
            default:
                return std::nullopt;
            }
        },
        [this, load, done] {
            if (load->tooManyDeclarations) {
                platform::showMessage(nizTooManyDecl);
                return done(false);
            }
            if (load->failedRow) {
                const Registration::Row& row = load->rows[*load->failedRow];
                platform::showMessage(nizErrAdd + QString::number(row.counter) + QStringLiteral("\r\n") +
                                      row.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + load->failure);
                return done(false);
            }
            done(true);
        },
        [done] { done(false); });
}

// --- Running -----------------------------------------------------------------------------------

namespace {

ora::Bind textBind(const char* name, const QString& value)
{
    return {QLatin1String(name), ora::Type::Varchar2, ora::BindDirection::In,
            value.isEmpty() ? ora::Value() : ora::Value::text(value)};
}

// The registry's side of a run on the worker: the window's statements, run on the session
// (the worker touches none of the window's components).
script::RowRun::Database workerDatabase(OracleSession* session, const QString& user)
{
    const auto sqlOf = [](const char* name) { return shell::statementDef(statements, name).sql.join(u'\n'); };
    // The rows of a query.
    const auto rowsOf = [session](const QString& sql, std::vector<ora::Bind> binds) {
        std::vector<ora::Row> rows;
        session->call([&](ora::BackendSession& s) {
            const ora::ExecResult result = s.execute(sql, binds);
            if (result.cursor) {
                while (result.cursor->fetch(100, rows)) {
                }
                result.cursor->close();
            }
        });
        return rows;
    };
    // One attempt of a statement, cut into its lines as a statement's text is: the
    // server's message of a failure.
    const auto attempt = [session](const QString& text) -> std::optional<QString> {
        QString sql = text;
        sql.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        OracleStatement::Outcome outcome = OracleStatement::run({session, sql, {}});
        if (outcome.result.cursor)
            session->releaseCursor(std::move(outcome.result.cursor));
        if (outcome.error)
            return outcome.error->message();
        return std::nullopt;
    };
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    script::RowRun::Database db;
    db.run = attempt;
    db.longText = [rowsOf, sql = sqlOf("quGetLong")](const QString& rowid) {
        const std::vector<ora::Row> rows = rowsOf(sql, {textBind("rid", rowid)});
        return rows.empty() || rows[0].empty() ? QString() : rows[0][0].asText();
    };
    db.enableDisable = [rowsOf, attempt, user, sql = sqlOf("quFK")](const QString& reference,
                                                                    const QString& mode) -> std::optional<QString> {
        const script::TableRef ref = script::tableRefOf(reference, user);
        QStringList errors;
        for (const ora::Row& key : rowsOf(sql, {textBind("upor", ref.owner), textBind("tabela", ref.table)})) {
            const QString alter = QStringLiteral("alter table ") + shell::sqlName(key[0].asText()) + u'.' +
                                  shell::sqlName(key[1].asText()) + u' ' + mode + QStringLiteral(" constraint ") +
                                  shell::sqlName(key[2].asText()) + u' ';
            // A switch that failed is recorded, not taken for success.
            if (const std::optional<QString> error = attempt(alter))
                errors << *error;
        }
        if (errors.isEmpty())
            return std::nullopt;
        return errors.join(QStringLiteral("\r\n"));
    };
    db.write = [session, sql = sqlOf("quWriteOutcome")](const QString& rowid, const script::Outcome& outcome) {
        std::vector<ora::Bind> binds{textBind("stat", outcome.stat), textBind("err", outcome.err), textBind("rid", rowid)};
        session->call([&](ora::BackendSession& s) { s.execute(sql, binds); });
    };
    db.commit = [session] { session->commit(); };
    db.clock = [clock] { return clock->elapsed(); };
    return db;
}

}  // namespace

void TfmScript::spExecAllScriptClick()
{
    if (running_ || !threadNadaljuj)
        return;
    p_napaka = false;
    running_ = true;
    konec = false;
    for (QLabel* l : {ui->laToExecuteN, ui->laCurrentN, ui->laScriptNumberN, ui->laErrorsN})
        l->clear();
    quSkripte->disableControls();
    showRunViews(true);
    enDisButtons(false);
    auto run = std::make_shared<RowsRun>();
    run->all = true;
    // First, on the worker, the count of what is to run and the list of the script's
    // not-executed rows; then the rows. The window may close while these are read.
    struct Reads {
        int done = 0;
        std::vector<script::RunRow> rows;
        std::optional<QString> failure;
    };
    auto reads = std::make_shared<Reads>();
    const auto read = [reads](OracleDataSet* dataSet, std::function<void()> take) {
        return shell::StepRun::open(dataSet, [reads, take = std::move(take)](const RunOutcome& outcome) {
            if (!outcome.ok)
                reads->failure = outcome.errorMessage;
            else
                take();
            return outcome.ok;
        });
    };
    steps_->enqueue(
        [this, run, reads, read]() -> std::optional<shell::StepRun::Step> {
            switch (reads->done++) {
            case 0:
                quToExecute->close();
                quToExecute->setVariable(QStringLiteral("skripta"), ui->cbAllScripts->currentText());
                quToExecute->setVariable(QStringLiteral("stat"), QStringLiteral("N"));
                quToExecute->setVariable(QStringLiteral("napaka"), orA(ui->edNapaka->text()));
                quToExecute->setVariable(QStringLiteral("filter"), orA(withoutTrailingBlanks(ui->edFilter->text())));
                quToExecute->setVariable(QStringLiteral("lastnik"), connectedUser());
                return read(quToExecute, [this] {
                    ui->laToExecuteN->setText(quToExecute->field(0).asString());
                    quToExecute->close();
                });
            case 1:
                quSkripte->close();
                if (quSkripte->variableText(QStringLiteral("skripta")).isEmpty())
                    quSkripte->setVariable(QStringLiteral("skripta"), main.currentScript);
                quSkripte->setVariable(QStringLiteral("stat"), QStringLiteral("N"));
                if (p_owner)
                    quSkripte->setVariable(QStringLiteral("lastnik"), connectedUser());
                return read(quSkripte, [this, run, reads] {
                    {
                        const QSignalBlocker block(ui->cbShowType);
                        ui->cbShowType->setCurrentIndex(0);
                    }
                    for (quSkripte->first(); !quSkripte->eof() && !quSkripte->isEmpty(); quSkripte->next())
                        reads->rows.push_back(listedRow(*run));
                });
            default:
                return std::nullopt;
            }
        },
        [this, run, reads](bool completed) {
            if (completed)
                startRows(run, std::move(reads->rows));
            else
                runFailed(reads->failure.value_or(QString()));
        });
}

void TfmScript::spExecOneClick()
{
    if (running_ || !threadNadaljuj)
        return;
    napolniSkriptoIzTabele();
    auto run = std::make_shared<RowsRun>();
    std::vector<script::RunRow> rows;
    // Without a current row there is nothing to run: that counts as success.
    if (currentRowOk() && !quSkripte->fieldByName(QStringLiteral("SCRIPT_NAME")).asString().isEmpty())
        rows.push_back(listedRow(*run));
    enDisButtons(false);
    startRows(run, std::move(rows));
}

script::RunRow TfmScript::listedRow(RowsRun& run)
{
    run.keys.push_back(currentStatementKey());
    run.counters.push_back(quSkripte->fieldByName(QStringLiteral("SCRIPT_COUNTER")).asString());
    run.listRows.push_back(quSkripte->currentRow());
    return {quSkripte->fieldByName(QStringLiteral("ROWID")).asString(),
            quSkripte->fieldByName(QStringLiteral("SCRIPT_CONT")).asString()};
}

void TfmScript::startRows(const std::shared_ptr<RowsRun>& run, std::vector<script::RunRow> rows)
{
    script::RowRun::Options options;
    options.stopOnError = run->all && ui->cbStopOnError->isChecked();
    options.longStatement = kLongStatement;
    if (main.currMoreInstall)
        options.retarget = [retarget = shell::SchemaRetarget(main.currUserAsVlmr, main.currUserAsKornab)](
                               const QString& text) { return retarget.zamenjave(text, QStringLiteral("SKRIPTA")); };
    options.texts = {nizMissing};
    options.emptyText = nizEmpty;
    script::RowRun::Database db = workerDatabase(main.osOracle, connectedUser());
    rowsRun_ = run;
    threadNadaljuj = false;
    if (run->all)
        progress_->start();
    // The whole loop of rows is one run on the worker: it takes Stop between rows.
    steps_->start(shell::StepRun::work(
                      main.osOracle,
                      [run, rows = std::move(rows), db = std::move(db), options = std::move(options)] {
                          script::RowRun::Result result =
                              script::RowRun(db, options).run(rows, run->stop, [&run](int index, const QString& text) {
                                  const QMutexLocker lock(&run->mutex);
                                  run->index = index;
                                  run->text = text;
                              });
                          const QMutexLocker lock(&run->mutex);
                          run->result = std::move(result);
                      },
                      [this, run](const RunOutcome& outcome) {
                          rowsEnded(*run, outcome.ok ? std::nullopt : std::optional<QString>(outcome.errorMessage));
                          return true;
                      }),
                  [this, run](bool) {
                      // A run that could not start ends here (its error was shown).
                      if (rowsRun_ == run)
                          rowsEnded(*run, QString());
                  });
}

void TfmScript::showProgress()
{
    if (!rowsRun_)
        return;
    int index;
    QString text;
    {
        const QMutexLocker lock(&rowsRun_->mutex);
        index = rowsRun_->index;
        text = rowsRun_->text;
    }
    if (index < 0 || size_t(index) >= rowsRun_->counters.size())
        return;
    ui->meRun->setPlainText(text);
    ui->laCurrentN->setText(QString::number(index + 1));
    ui->laScriptNumberN->setText(rowsRun_->counters[size_t(index)]);
}

void TfmScript::rowsEnded(RowsRun& run, const std::optional<QString>& failure)
{
    showProgress();
    progress_->stop();
    rowsRun_.reset();
    threadNadaljuj = true;
    script::RowRun::Result result;
    {
        const QMutexLocker lock(&run.mutex);
        result = std::move(run.result);
    }
    // Each outcome into its row of the list and the record of failures.
    int errors = 0;
    for (size_t i = 0; i < result.outcomes.size() && i < run.keys.size(); ++i) {
        const script::Outcome& o = result.outcomes[i];
        quSkripte->takeServerValues(run.listRows[i], {QStringLiteral("SCRIPT_STAT"), QStringLiteral("SCRIPT_ERR")},
                                    {ora::Value::text(o.stat), o.err.isEmpty() ? ora::Value() : ora::Value::text(o.err)});
        if (o.success) {
            failedStatements_.remove(run.keys[i]);
        } else {
            failedStatements_.insert(run.keys[i]);
            ++errors;
        }
    }
    if (!result.outcomes.empty())
        pendingResets_.clear();  // committed with the outcomes
    const std::optional<QString> error = failure ? failure : result.error;
    if (!run.all) {
        setReading(false);
        if (!result.outcomes.empty())
            ui->dbmError->setPlainText(quSkripte->fieldByName(QStringLiteral("SCRIPT_ERR")).asString());
        if (error) {
            if (!error->isEmpty())
                platform::showMessage(*error);
            return;
        }
        const bool ok = result.outcomes.empty() || result.outcomes[0].success;
        reportFailures();
        platform::showMessage(ok ? nizExecOneOk : nizExecOneNok);
        guarded([this] { main.osOracle->commit(); });
        pendingResets_.clear();
        return;
    }

    // The list stands where the loop stopped: on the failed row, on the row a Stop or a
    // failure of the database left to run, past the last row at the end.
    const size_t ran = result.outcomes.size();
    if (!run.listRows.empty()) {
        if (result.failedAndStopped) {
            quSkripte->moveTo(run.listRows[ran - 1]);
        } else if (ran < run.listRows.size()) {
            quSkripte->moveTo(run.listRows[ran]);
        } else {
            quSkripte->moveTo(run.listRows.back());
            quSkripte->next();
        }
    }
    if (errors > 0)
        ui->laErrorsN->setText(QString::number(errors));
    if (result.failedAndStopped) {
        // A failed statement that stops the run is the one shown.
        ui->meRun->setPlainText(result.lastText);
        ui->laCurrentN->setText(QString::number(ran));
        ui->laScriptNumberN->setText(run.counters[ran - 1]);
    }
    if (error)
        return runFailed(*error);
    QPointer<TfmScript> self = this;
    if (result.failedAndStopped) {
        konec = true;
        if (ui->cbMess->isChecked())
            messageDialog(main.nizError + QStringLiteral(":\r\n\r\n") + result.lastText,
                          platform::DialogType::Confirmation, platform::Btn::Yes, 0);
        if (!self)
            return;
        // Stopped: no closing commit and no closing message; the batch learns it.
        restoreAfterRun();
        p_napaka = true;
        main.pExecuteScriptNapaka = true;
        if (autoRunning_)
            automaticRunEnded();
        return;
    }
    restoreAfterRun();
    guarded([this] { main.osOracle->commit(); });
    pendingResets_.clear();
    grid_->setTransactionButtons(false);
    // Failed statements are reported to the batch, also when the run went on, and so is
    // one that failed in an earlier run and has not been run again or reset since.
    reportFailures();
    if (errors == 0 && failedStatements_.isEmpty()) {
        if (!p_auto)
            platform::showMessage(nizExecOk);
    } else {
        p_auto = false;
        platform::showMessage(nizExecNok);
    }
    if (!self)
        return;
    ui->edSkripta->clear();
    if (autoRunning_)
        automaticRunEnded();
}

void TfmScript::runFailed(const QString& error)
{
    QPointer<TfmScript> self = this;
    restoreAfterRun();
    if (autoRunning_) {
        p_napaka = true;
        main.pExecuteScriptNapaka = true;
    }
    if (!error.isEmpty())
        platform::showMessage(error);
    if (self && autoRunning_)
        automaticRunEnded();
}

void TfmScript::restoreAfterRun()
{
    setReading(false);
    showRunViews(false);
    quSkripte->enableControls();
    zadnjaSkripta = QStringLiteral("\x01");
    running_ = false;
    guarded([this] { napolniSkriptoIzTabele(); });
}

QString TfmScript::currentStatementKey() const
{
    return quSkripte->fieldByName(QStringLiteral("SCRIPT_NAME")).asString() + u'\n' +
           quSkripte->fieldByName(QStringLiteral("SCRIPT_COUNTER")).asString();
}

void TfmScript::forgetFailures(const QString& script)
{
    const QString prefix = script + u'\n';
    failedStatements_.removeIf([&prefix](const QString& key) { return key.startsWith(prefix); });
}

QSet<QString> TfmScript::failuresOf(const QString& script) const
{
    QSet<QString> found;
    for (const QString& key : failedStatements_)
        if (key.startsWith(script + u'\n'))
            found.insert(key);
    return found;
}

void TfmScript::reportFailures() { main.pExecuteScriptNapaka = !failedStatements_.isEmpty(); }

void TfmScript::enDisButtons(bool kind)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->spExecOne, ui->spExecAllScript, ui->spFltScript,
                                                       ui->cbShowType, ui->sbNeizvedeno, ui->spDelete,
                                                       ui->spDeleteAll, ui->cbAllScripts, ui->dbgSkripte})
        w->setEnabled(kind);
}

void TfmScript::setReading(bool reading)
{
    enDisButtons(!reading);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btFind, ui->btStatRefresh, ui->btShowScript})
        w->setEnabled(!reading);
}

void TfmScript::runSteps(shell::StepRun::Next next, std::function<void()> done, std::function<void()> failed)
{
    setReading(true);
    steps_->enqueue(
        [this, next = std::move(next)]() {
            setReading(true);
            return next();
        },
        [this, done = std::move(done), failed = std::move(failed)](bool completed) {
            if (!running_ && !steps_->isBusy())
                setReading(false);
            const std::function<void()>& then = completed ? done : failed;
            if (then)
                guarded(then);
        });
}

// A step that fails shows the server's message and ends its run.
shell::StepRun::Report TfmScript::onSuccess(std::function<void()> take)
{
    return [take = std::move(take)](const RunOutcome& outcome) {
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
            return false;
        }
        if (take)
            guarded(take);
        return true;
    };
}

void TfmScript::readList(OracleDataSet* list, std::function<void()> prepare, std::function<void()> take,
                         const void* shownIn)
{
    const void* key = shownIn ? shownIn : list;
    const quint64 asked = ++listReads_[key];
    auto started = std::make_shared<bool>(false);
    runSteps([this, list, key, started, prepare = std::move(prepare),
              take = std::move(take), asked]() -> std::optional<shell::StepRun::Step> {
        // A read the user has left before it started is not made.
        if (std::exchange(*started, true) || listReads_.value(key) != asked)
            return std::nullopt;
        prepare();
        return shell::StepRun::open(list, onSuccess([this, list, key, take, asked] {
            if (listReads_.value(key) == asked)
                take();
            else
                list->close();  // the user has left this list
        }));
    });
}

void TfmScript::showMessagePoSQL(const QString& niz)
{
    QGuiApplication::restoreOverrideCursor();
    platform::showMessage(niz);
}

// --- Status changes and deletions ---------------------------------------------------------------

void TfmScript::spDeleteClick()
{
    if (!currentRowOk())
        return;
    const QString stat = quSkripte->fieldByName(QStringLiteral("SCRIPT_STAT")).asString();
    const QString key = currentStatementKey();
    writeCurrentRow(QStringLiteral("SCRIPT_STAT"), stat == QLatin1String("D") ? QStringLiteral("N") : QStringLiteral("D"),
                    [this, key] {
                        failedStatements_.remove(key);
                        reportFailures();
                        grid_->setTransactionButtons(true);
                    });
}

void TfmScript::sbNeizvedenoClick()
{
    if (!messageDialogYes(nizChangeStatus, platform::DialogType::Confirmation))
        return;
    const QString skripta = ui->cbAllScripts->currentText();
    const QString lastnik = connectedUser();
    auto started = std::make_shared<bool>(false);
    runSteps([this, skripta, lastnik, started]() -> std::optional<shell::StepRun::Step> {
        if (std::exchange(*started, true))
            return std::nullopt;
        useStatement(quChange, p_owner ? "quResetOwner" : "quReset");
        quChange->setVariable(QStringLiteral("skripta"), skripta);
        if (p_owner)
            quChange->setVariable(QStringLiteral("lastnik"), lastnik);
        return shell::StepRun::execute(quChange, onSuccess([this, skripta] {
            // A Rollback brings the failures back.
            pendingResets_ += failuresOf(skripta);
            forgetFailures(skripta);
            reportFailures();
            listStatements();
            // Pending until Commit; Rollback takes it back.
            grid_->setTransactionButtons(true);
        }));
    });
}

void TfmScript::deleteScripts(const QStringList& names, bool ownerCondition, std::function<void()> then)
{
    const QString sql =
        shell::statementDef(statements, ownerCondition ? "quDeleteScriptOwner" : "quDeleteScript").sql.join(u'\n');
    const QString lastnik = connectedUser();
    // Each script is deleted and committed in one step on the worker: a failure leaves
    // those before it deleted, and a window that closes leaves no deletion uncommitted.
    auto next = std::make_shared<qsizetype>(0);
    runSteps(
        [this, names, ownerCondition, sql, lastnik, next]() -> std::optional<shell::StepRun::Step> {
            if (*next >= names.size())
                return std::nullopt;
            const QString name = names[(*next)++];
            std::vector<ora::Bind> binds{textBind("skripta", name)};
            if (ownerCondition)
                binds.push_back(textBind("lastnik", lastnik));
            return shell::StepRun::work(
                main.osOracle,
                [session = main.osOracle, sql, binds]() mutable {
                    session->call([&](ora::BackendSession& s) { s.execute(sql, binds); });
                    session->commit();
                },
                onSuccess([this, name] { forgetFailures(name); }));
        },
        [this, then = std::move(then)] {
            reportFailures();
            if (then)
                then();
        });
}

void TfmScript::spDeleteAllClick() { deleteListed({}); }

void TfmScript::deleteListed(std::function<void()> then)
{
    if (!brezVprasanja && !messageDialogYes(nizDelete, platform::DialogType::Confirmation))
        return;
    ui->edFilter->clear();
    if (currentStatusLetter() != QLatin1String("A")) {
        // The listed rows only, the first one after another, each deleted and committed
        // on the worker (the runner's delete): a failure leaves those before it deleted,
        // and the list is read again in any case.
        quSkripte->fetchAll();
        const auto ended = [this, then = std::move(then)] {
            reportFailures();
            listStatements();
            if (then)
                then();
        };
        runSteps(
            [this]() -> std::optional<shell::StepRun::Step> {
                if (!quSkripte->isActive() || quSkripte->isEmpty())
                    return std::nullopt;
                quSkripte->first();
                const QString key = currentStatementKey();
                return shell::StepRun::deleteRecord(quSkripte, onSuccess([this, key] {
                    pendingResets_.clear();
                    failedStatements_.remove(key);
                }));
            },
            ended, ended);
        return;
    }
    deleteScripts({main.currentScript}, p_owner, [this, then = std::move(then)] {
        listStatements();
        fillScriptBox(QString(), then);
        ui->cbAllScripts->setFocus();
    });
}

void TfmScript::btDeleteChosenClick()
{
    QStringList names;
    for (const QListWidgetItem* item : ui->lbScripts->selectedItems())
        names << item->text();
    if (names.isEmpty()) {
        platform::showMessage(nizNoChosen);
        return;
    }
    if (!messageDialogYes(nizDeleteChosen + QStringLiteral(" : ") + QString::number(names.size()) + QStringLiteral(" ?"),
                          platform::DialogType::Confirmation))
        return;
    // In owner mode only the connected user's rows.
    deleteScripts(names, p_owner, [this] { tbDeleteMoreClick(); });
}

// --- Filters, search and statistics -------------------------------------------------------------

void TfmScript::spFltScriptClick()
{
    loadedFile_.clear();
    currFile.clear();
    const QString lastnik = p_owner ? connectedUser() : QStringLiteral("*");
    const QString skripta = ui->cbAllScripts->currentText() + u'%';
    const QString letter = ui->cbStat->currentText().left(1);
    const QString napaka = orA(ui->edNapaka->text());
    const QString filter = orA(withoutTrailingBlanks(ui->edFilter->text()));
    const auto prepare = [this, lastnik, skripta, letter, napaka, filter] {
        quFltScripts->close();
        useStatement(quFltScripts, "quFltScripts");
        // Without the owner column the owner condition cannot stand.
        if (!p_scriptDateOwner)
            quFltScripts->setSqlLine(kFltOwnerLine, QString());
        else
            quFltScripts->setVariable(QStringLiteral("lastnik"), lastnik);
        quFltScripts->setVariable(QStringLiteral("skripta"), skripta);
        quFltScripts->setVariable(QStringLiteral("stat"), letter);
        quFltScripts->setVariable(QStringLiteral("napaka"), napaka);
        quFltScripts->setVariable(QStringLiteral("filter"), filter);
    };
    listScripts(quFltScripts, prepare, QString(), true, [this, letter](const QStringList& names) {
        if (!letter.isEmpty()) {
            const QSignalBlocker block(ui->cbShowType);
            int index = ui->cbShowType->count() - 1;
            for (int i = 0; i < ui->cbShowType->count(); ++i)
                if (ui->cbShowType->itemText(i).startsWith(letter))
                    index = i;
            ui->cbShowType->setCurrentIndex(index);
        }
        if (names.isEmpty()) {
            // No script matches: nothing to list.
            main.currentScript.clear();
            listStatements();
            return;
        }
        cbAllScriptsClick();
    });
}

void TfmScript::btFindClick()
{
    findRun_ = true;
    const QString scriptFilter = ui->edFindScript->text();
    const QString skripte = scriptFilter.isEmpty() ? QStringLiteral("A") : scriptFilter + u'%';
    const QString stat = ui->cbFIndStat->currentText().left(1);
    const QString napaka = orA(ui->edFindErr->text());
    const QString filter = orA(withoutTrailingBlanks(ui->edFindFlt->text()));
    quFind->close();
    readList(
        quFind,
        [this, skripte, stat, napaka, filter] {
            quFind->close();
            quFind->setVariable(QStringLiteral("skripte"), skripte);
            quFind->setVariable(QStringLiteral("stat"), stat);
            quFind->setVariable(QStringLiteral("napaka"), napaka);
            quFind->setVariable(QStringLiteral("filter"), filter);
        },
        [] {});
}

void TfmScript::findDoubleClick()
{
    if (!quFind->isActive() || quFind->isEmpty())
        return;
    const QString name = quFind->fieldByName(QStringLiteral("SCRIPT_NAME")).asString();
    const int counter = int(quFind->fieldByName(QStringLiteral("SCRIPT_COUNTER")).asInteger());
    showPage(ui->tabExec, true);
    ui->cbAllScripts->setEditText(name);
    p_zadVnosFilterSkripta = name;
    main.currentScript = name;
    {
        const QSignalBlocker block(ui->cbShowType);
        ui->cbShowType->setCurrentIndex(ui->cbShowType->count() - 1);
    }
    // The found script is listed first, then its statement is found by its counter.
    listStatements([this, counter] {
        quSkripte->first();
        while (!quSkripte->eof() && quSkripte->fieldByName(QStringLiteral("SCRIPT_COUNTER")).asInteger() < counter)
            quSkripte->next();
        if (quSkripte->eof())
            quSkripte->last();
        napolniSkriptoIzTabele();
    });
}

void TfmScript::btStatRefreshClick()
{
    const QString filter = ui->edStatScript->text();
    const QString skripta = filter.isEmpty() ? QStringLiteral("A") : filter + u'%';
    const QString lastnik = connectedUser();
    quStat->close();
    readList(
        quStat,
        [this, skripta, lastnik] {
            quStat->close();
            quStat->setVariable(QStringLiteral("skripta"), skripta);
            if (p_owner)
                quStat->setVariable(QStringLiteral("lastnik"), lastnik);
        },
        [this] { showStatistics(); });
}

void TfmScript::showStatistics()
{
    std::vector<script::StatRow> rows;
    OracleField* owner = quStat->findField(QStringLiteral("SCRIPT_OWNER"));
    for (quStat->first(); !quStat->eof(); quStat->next()) {
        rows.push_back({owner ? owner->asString() : QString(),
                        quStat->fieldByName(QStringLiteral("SCRIPT_NAME")).asString(),
                        quStat->fieldByName(QStringLiteral("SCRIPT_DATE")).asString(),
                        quStat->fieldByName(QStringLiteral("SCRIPT_STAT")).asString(),
                        quStat->fieldByName(QStringLiteral("STEVEC")).asInteger()});
    }
    quStat->close();
    const std::vector<QStringList> table =
        script::statisticsTable(rows, ui->cbN->isChecked(), ui->cbE->isChecked(), ui->cbD->isChecked());
    ui->sgStat->clearContents();
    ui->sgStat->setRowCount(int(table.size()));
    for (size_t r = 0; r < table.size(); ++r)
        for (int c = 0; c < script::StatColumns; ++c)
            ui->sgStat->setItem(int(r), c, new QTableWidgetItem(table[r][c]));
    if (!table.empty())
        ui->sgStat->setCurrentCell(0, 0);
}

void TfmScript::btShowScriptClick()
{
    const int row = ui->sgStat->currentRow();
    if (row < 0 || !ui->sgStat->item(row, script::StatScript))
        return;
    showPage(ui->tabExec, true);
    ui->cbAllScripts->setEditText(ui->sgStat->item(row, script::StatScript)->text());
    // The last ticked of Deleted, Not Executed, Errors decides the listed status.
    int state = -1;
    if (ui->cbD->isChecked())
        state = 2;
    if (ui->cbN->isChecked())
        state = 0;
    if (ui->cbE->isChecked())
        state = 3;
    if (state >= 0) {
        const QSignalBlocker block(ui->cbShowType);
        ui->cbShowType->setCurrentIndex(state);
    }
    spFltScriptClick();
}

// --- The batch command SCRIPT ------------------------------------------------------------------

void TfmScript::batchScript(shell::BatchCall& call)
{
    auto* w = call.create<TfmScript>(QStringLiteral("TfmScript"));
    if (!w)
        return;
    w->showPage(w->ui->tabOpenFile, true);
    w->ui->edSkripta->setText(call.line.p1);
    call.context.currentScript = call.line.p1;
    w->ui->cbAllScripts->setEditText(call.line.p1);
    w->ui->edDir->setText(call.line.p2);
    w->p_auto = true;
    call.show(w, shell::Shown::Modal);
}
