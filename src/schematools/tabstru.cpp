/*
 * The table-structure window lists an owner's tables, or their columns, from the data dictionary,
 * optionally over a database link. For the current table it loads columns, data, indexes,
 * constraints, triggers, references, dependencies or views into the page on display. All database
 * work goes through jobs_, a queue that one StepRun worker drains a step at a time, so every
 * loader only queues its reads. A string per page keeps the owner/table/link key it last loaded,
 * and btRefreshClick clears them all. Favourites and foreign-key scripts build on the current
 * owner and table that makeCurrent sets.
 */
#include "schematools/tabstru.h"

#include "oracle/common/errors.h"
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/inifile.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "shell/textops.h"
#include "ui_tabstru.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

using namespace tabstru;

// ---------------------------------------------------------------------------------------
// The statements of the window. Over a database link the dictionary views get "@LINK"
// (tabstru::linkForm); ":upor" and ":tabela" are the owner and the table.

namespace {

// Each entry holds a dataset name, its SQL lines and its bind variables. quData and quDyn start
// without text: dataStep gives quData its select, and execDyn and runScript give quDyn each
// statement. quTabCol gets its ORDER BY column from loadColumns and quRowNow gets its column list
// and table from dataPostAllowed. quViews and quMViews call a server function, and probeViewFilter
// tests that function once.
const shell::Statements statements = {
    {"quUsers", {"SELECT USERNAME FROM ALL_USERS", "order by USERNAME"}},
    {"quTables",
     {"SELECT owner,table_name,tablespace_name FROM  ALL_TABLES WHERE OWNER like :upor AND TABLE_NAME like :tabela  "
      "order by owner,table_name"},
     {{"upor"}, {"tabela"}}},
    {"quColumns",
     {"SELECT OWNER,TABLE_NAME ,COLUMN_NAME , DATA_TYPE ,  decode(DATA_TYPE,'NUMBER',DATA_PRECISION,DATA_LENGTH) "
      "DATA_LENGTH,  decode(DATA_TYPE,'NUMBER',DATA_SCALE,DATA_PRECISION) DATA_PRECISION,  nullable , COLUMN_ID, "
      "DATA_DEFAULT  FROM  ALL_TAB_COLUMNS  WHERE OWNER like :upor  AND  TABLE_NAME like :tabela AND  column_name "
      "like :kolona order by owner,table_name,column_id"},
     {{"upor"}, {"tabela"}, {"kolona"}}},
    // Built by the Columns loader: the sort column (%1) is an entry of the sort box.
    {"quTabCol",
     {"SELECT tabCol.* , tabCom.Comments FROM  ALL_TAB_COLUMNS tabCol, DBA_COL_COMMENTS tabCom  WHERE "
      "tabCol.OWNER=:upor AND tabCol.TABLE_NAME= :tabela and        tabCom.OWNER=:upor AND tabCom.TABLE_NAME= "
      ":tabela and        tabCom.COLUMN_NAME=tabCol.COLUMN_NAME  order by tabCol.%1"},
     {{"upor"}, {"tabela"}}},
    {"quIdx", {"SELECT * from all_indexes   where table_owner=:upor and table_name=:tabela"}, {{"upor"}, {"tabela"}}},
    {"quIdxCol",
     {"SELECT * from all_ind_columns  where index_owner=:owner and index_name=:index_name  order by column_position"},
     {{"owner"}, {"index_name"}}},
    {"quConstraint",
     {"SELECT con.constraint_name,con.validated,con.constraint_type, con.r_constraint_name,con.search_condition,"
      "con.status,col.column_name,col.position FROM  ALL_CONSTRAINTS con,    (select constraint_name,"
      "column_name,position from all_cons_columns        where  owner=:UPOR and table_name=:TABELA ) col  WHERE "
      "con.OWNER=:UPOR  AND  "
      "con.TABLE_NAME=:TABELA  and        col.constraint_name(+)=con.constraint_name"},
     {{"UPOR"}, {"TABELA"}}},
    {"quTrigg",
     {"select trigger_name,status,trigger_type,triggering_event,referencing_names,       when_clause,description,"
      "trigger_body from all_triggers  where owner=:upor and table_name=:tabela"},
     {{"upor"}, {"tabela"}}},
    {"quViews",
     {"select * from dba_views", "where owner like :upor and (:tabela='*' or ",
      "    vlmr.pckZaqiMemo.instrAllViews(:upor,dba_views.view_name,:tabela)>0 )"},
     {{"upor"}, {"tabela"}}},
    {"quMViews",
     {"select * from dba_Mviews", "where owner like  :upor and (:tabela='*' or ",
      "    vlmr.pckZaqiMemo.instrAllViews(:upor,dba_mviews.mview_name,:tabela)>0 )"},
     {{"upor"}, {"tabela"}}},
    {"quDBLinks", {"select db_link,userName from dba_db_links"}},
    {"quData"},
    // One row per column of each foreign key that references the table's primary key; the
    // columns are those of the foreign key, under its own owner.
    {"quAllFK",
     {"select fk.owner,fk.table_name,fk.constraint_name,col.column_name,col.position,",
      "       fk.delete_rule,fk.deferrable,fk.deferred",
      "   from all_constraints fk,all_constraints pk,all_cons_columns col",
      "  where   pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P' and",
      "               fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name  and",
      "               col.owner=fk.owner and col.constraint_name=fk.constraint_name",
      "order by fk.owner,fk.constraint_name,col.position "},
     {{"upor"}, {"tabela"}}},
    {"quDyn"},
    // The edited row as the server holds it now (columns %1 of table %2).
    {"quRowNow", {"SELECT %1 FROM %2 WHERE ROWID = :RID"}, {{"RID", VariableType::Rowid}}},
};
// The views query without the server's filter function.
const QStringList viewsPlain = {"select * from dba_views", "where owner like :upor"};

// Looks the entry up by name and joins its lines with newlines. Callers then pass the text through
// dictSql (link form) or arg() (placeholders).
QString sqlText(const char* name) { return shell::statementDef(statements, name).sql.join(QLatin1Char('\n')); }

// Pages that need local objects, hidden over a database link.
const char* const kLocalPages[] = {"tabConstr", "tabDep", "tabEnDis", "tabRef", "tabView"};

// An entry of the worker's queue of one step, made when its turn comes (or none, when
// make finds nothing left to do then).
shell::StepRun::Next once(std::function<std::optional<shell::StepRun::Step>()> make)
{
    // done lives in the lambda, so the entry hands out make's step on its first call and nullopt
    // on every later call. runQueue puts an entry back at the front after it yields a step, so the
    // second call is the one that removes it. make runs only when the entry's turn comes, which
    // lets it read the window's state as it is then rather than at queue time.
    return [make = std::move(make), done = false]() mutable -> std::optional<shell::StepRun::Step> {
        if (done)
            return std::nullopt;
        done = true;
        return make();
    };
}

// A report that shows the server's message of a failed step and goes on.
bool shownWhenFailed(const RunOutcome& outcome)
{
    // Returning ok lets the caller chain on it, so results are read only after a successful open.
    if (!outcome.ok)
        platform::showMessage(outcome.errorMessage);
    return outcome.ok;
}

// Gives an empty string when the dataset has no such field. The views handler relies on this,
// since one dataset has QUERY and the other TEXT.
QString fieldText(OracleDataSet* ds, const char* name)
{
    OracleField* f = ds->findField(QLatin1String(name));
    return f ? f->asString() : QString();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

TfmTableStru::TfmTableStru(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmTableStru>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmTableStru"));
    ActiveControl = ui->edTabela;

    // Creates each dataset on the shared session main.osOracle from the statement of the same name
    // and stores it in the member given. The bindings and connections below use these pointers, so
    // this must come first.
    makeStatements(statements, main.osOracle,
                   {{&quUsers, "quUsers"}, {&quTables, "quTables"}, {&quColumns, "quColumns"}, {&quTabCol, "quTabCol"},
                    {&quIdx, "quIdx"}, {&quIdxCol, "quIdxCol"}, {&quConstraint, "quConstraint"}, {&quTrigg, "quTrigg"},
                    {&quViews, "quViews"}, {&quMViews, "quMViews"}, {&quDBLinks, "quDBLinks"}, {&quData, "quData"},
                    {&quAllFK, "quAllFK"}, {&quRowNow_, "quRowNow"}, {&quDyn, "quDyn"}});
    // The worker that runQueue drives. It must exist before fillOwners, probeViewFilter and
    // readLinks queue their reads at the end of the constructor.
    steps_ = new shell::StepRun(this);
    // Query-by-example is switched on here, but loadData switches it off before every load.
    quData->setReadBuffer(50);
    quData->setQueryByExample(true);
    quAllFK->setReadBuffer(100);
    // The Columns loader walks every row from first to eof, and fillGrid sizes the grid from that
    // walk.
    quTabCol->setQueryAllRecords(true);

    // Grids on datasets; the data page's with its navigator.
    auto bind = [this](OracleDataSet* ds, QTableView* view, const char* name) {
        // Every grid gets a binding owned by the window and headers capped at 320 pixels. It also
        // refits its columns after each open, because the column set changes with every query.
        auto* binding = new shell::GridBinding(ds, view, QLatin1String(name), this);
        view->horizontalHeader()->setMaximumSectionSize(320);
        connect(ds, &OracleDataSet::afterOpen, view, [view] { view->resizeColumnsToContents(); });
        return binding;
    };
    bind(quTables, ui->dbgTables, "dsTables");
    // The column search shows its six columns under their titles; owner, place and
    // default (the memo below shows it) are read but not shown.
    OracleDataSetModel* found = bind(quColumns, ui->dbgKolone, "dsColumns")->model();
    for (const auto& [field, title] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TABLE_NAME", "TABLE"}, {"COLUMN_NAME", "COLUMN"}, {"DATA_TYPE", "TYPE"}, {"DATA_LENGTH", "LENGTH"},
             {"DATA_PRECISION", "PRECISION"}, {"NULLABLE", "NULL"}})
        found->setTitle(QLatin1String(field), QLatin1String(title));
    // The field list is known only after an open, so the hiding is redone on every open. Names are
    // compared in upper case, so the case the driver reports does not matter.
    connect(quColumns, &OracleDataSet::afterOpen, ui->dbgKolone, [this] {
        for (int i = 0; i < quColumns->fieldCount(); ++i) {
            const QString name = quColumns->field(i).fieldName().toUpper();
            ui->dbgKolone->setColumnHidden(
                i, name == QLatin1String("OWNER") || name == QLatin1String("COLUMN_ID") ||
                       name == QLatin1String("DATA_DEFAULT"));
        }
    });
    bind(quTrigg, ui->dbgTrigger, "dsTrigg");
    dsViews = bind(quViews, ui->dbgView, "dsViews")->model();
    shell::GridBinding* data = bind(quData, ui->dbgData, "dsData");
    using Nav = shell::DataNavigator;
    ui->OracleNavigator1->setVisibleButtons({Nav::nbInsert, Nav::nbDelete, Nav::nbEdit, Nav::nbPost, Nav::nbCancel,
                                             Nav::nbEnterQBE, Nav::nbExecuteQBE, Nav::nbRefresh});
    data->setNavigator(ui->OracleNavigator1);
    ui->dbgData->setSelectionBehavior(QAbstractItemView::SelectItems);
    for (QTableWidget* g : {ui->sgColumns, ui->sgIndex, ui->sgConstraint})
        g->horizontalHeader()->setMaximumSectionSize(400);

    // Moving through the table list makes the row under the cursor the current table and reloads
    // the page on display.
    connect(quTables, &OracleDataSet::afterScroll, this, [this] { tableRowChanged(); });
    connect(quColumns, &OracleDataSet::afterScroll, this, [this] { columnRowChanged(); });
    connect(quTrigg, &OracleDataSet::afterScroll, this,
            [this] { ui->dbmTrigger->setPlainText(fieldText(quTrigg, "TRIGGER_BODY")); });
    // Both view datasets feed the one model dsViews, so the handler asks the model which dataset
    // it shows before it picks QUERY or TEXT.
    auto viewText = [this] {
        OracleDataSet* ds = dsViews->dataSet();
        ui->dbmView->setPlainText(fieldText(ds, ds == quMViews ? "QUERY" : "TEXT"));
    };
    connect(quViews, &OracleDataSet::afterScroll, this, viewText);
    connect(quMViews, &OracleDataSet::afterScroll, this, viewText);
    // dataPostAllowed can refuse a post: on a conflicting row the user declines, or when
    // committing other windows' open work is refused.
    quData->setBeforePost([this](OracleDataSet& ds) { return dataPostAllowed(ds); });

    // Controls.
    ui->btStru->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ui->btWhere->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    ui->spUpdate->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The same five names as the allowed list in loadColumns. Any other text would fall back to
    // Column_id there, because the name is pasted into the ORDER BY.
    ui->cbColOrder->addItems({"Column_name", "Column_id", "Data_length", "Data_type", "Nullable"});
    ui->cbColOrder->setCurrentText(QStringLiteral("Column_id"));
    for (QLineEdit* upper : {ui->edTabela, ui->edKolona, ui->cbUser->lineEdit(), ui->cbDBLink->lineEdit()})
        shell::typedInCapitals(upper);
    ui->cbUser->setInsertPolicy(QComboBox::NoInsert);
    for (QComboBox* box : {ui->cbUser, ui->cbDBLink})
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->cbDBLink->setInsertPolicy(QComboBox::NoInsert);
    ui->tvSelected->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->spltMain->setStretchFactor(1, 1);
    // The left pane starts 180 pixels wide, and only the second pane grows with the window.
    ui->spltMain->setSizes({180, width() - 180});

    // btStruClick can raise error 2019 through dictSql when the link name is refused, which is why
    // these triggers go through the guarded hook.
    shell::onClickGuarded(this, {{ui->btStru, &TfmTableStru::btStruClick}, {ui->edTabela, &TfmTableStru::btStruClick},
                                  {ui->cbUser->lineEdit(), &TfmTableStru::btStruClick}});
    shell::onClick(this, {{ui->btRefresh, &TfmTableStru::btRefreshClick}, {ui->btExit, &QWidget::close}});
    connect(ui->cbCol, &QCheckBox::toggled, this, [this] { applySearchColumns(); });
    connect(ui->cbUser, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // The owner box names the owner until a table is current; then the table's own
        // owner holds.
        if (currTableName.isEmpty())
            currOwner = text;
    });
    connect(ui->cbDBLink, &QComboBox::currentTextChanged, this, [this] { cbDBLinkChange(); });
    connect(ui->pcTable, &QTabWidget::currentChanged, this, [this] { pcTableChange(); });
    connect(ui->dbgTables, &QTableView::clicked, this, [this] { dbgTablesCellClick(); });
    // A double click on a found column adds a favourite in the TABLE.OWNER form that
    // splitFavourite reads, with no filter and no marked columns.
    connect(ui->dbgKolone, &QTableView::doubleClicked, this, [this] {
        if (quColumns->isActive() && !quColumns->isEmpty())
            addFavourite(fieldText(quColumns, "TABLE_NAME") + QLatin1Char('.') + fieldText(quColumns, "OWNER"), {},
                         {});
    });
    // A new sort order reloads the Columns page only when a table is current, since the query
    // binds the current owner and table.
    connect(ui->cbColOrder, &QComboBox::currentTextChanged, this, [this](const QString& sort) {
        if (!currTableName.isEmpty())
            guarded([&] { loadColumns(sort); });
    });
    // Swaps the dataset behind the views grid, then clears every page memory and reloads the page
    // on display.
    connect(ui->cbMaterlaizedView, &QCheckBox::toggled, this, [this] {
        showViewsGrid();
        btRefreshClick();
    });
    // Each press switches both grids between whole-row selection with no editing and cell
    // selection with every edit trigger. A grid that selects rows turns to cells and becomes
    // editable, and the other way round.
    connect(ui->spUpdate, &QToolButton::clicked, this, [this] {
        for (QTableWidget* g : {ui->sgIndex, ui->sgConstraint}) {
            const bool rows = g->selectionBehavior() == QAbstractItemView::SelectRows;
            g->setSelectionBehavior(rows ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
            g->setEditTriggers(rows ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
        }
    });

    // Data page.
    shell::onClickGuarded(this, {{ui->btWhere, &TfmTableStru::btWhereClick},
                                 {ui->edFilter, &TfmTableStru::btWhereClick}});
    connect(ui->dbgData->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { dbgDataTitleClick(column); });
    ui->dbCelMemo->hide();
    ui->dbCelMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Columns page.
    connect(ui->sgColumns, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // A click that only follows a key's move of the selection does not toggle.
        if (column == 0 && statTastGrCol != QLatin1String("NE"))
            toggleColumnMark(row);
        // Cleared after every click, so a key press affects only the one click that follows it.
        statTastGrCol.clear();
    });

    // Favourites.
    connect(ui->tvSelected, &QTreeWidget::itemClicked, this, [this] { guarded([&] { chooseFavourite(); }); });
    connect(ui->tvSelected, &QTreeWidget::itemSelectionChanged, this,
            [this] { ui->spDelete->setEnabled(!ui->tvSelected->selectedItems().isEmpty()); });
    shell::onClick(this, {{ui->btSaveSelected, &TfmTableStru::saveFavourites},
                          {ui->spInsert, &TfmTableStru::spInsertClick}, {ui->spDelete, &TfmTableStru::spDeleteClick},
                          {ui->SpeedButton1, &TfmTableStru::SpeedButton1Click}});

    // Foreign-key scripts.
    connect(ui->cbDrop, &QCheckBox::toggled, this, [this] { setScriptButtons(); });
    // btPrepareClick may raise from the queue setup it does.
    shell::onClickGuarded(this, {{ui->btPrepare, &TfmTableStru::btPrepareClick}});
    shell::onClick(this, {{ui->btDisable, &TfmTableStru::btDisableClick},
                          {ui->btEnable, &TfmTableStru::btEnableClick}});

    // Pop-up menus.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->sgConstraint, ui->sgIndex, ui->dbgTrigger})
        w->setContextMenuPolicy(Qt::CustomContextMenu);
    // constraintMenuPopup runs before the menu opens, so the enable action reads Enable or Disable
    // by the status of the row under the cursor.
    connect(ui->sgConstraint, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        constraintMenuPopup();
        QMenu menu;
        menu.addAction(ui->mmConsDrop);
        menu.addAction(ui->mmConsEnable);
        menu.exec(ui->sgConstraint->viewport()->mapToGlobal(p));
    });
    connect(ui->sgIndex, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu;
        menu.addAction(ui->mmIdxDrop);
        menu.exec(ui->sgIndex->viewport()->mapToGlobal(p));
    });
    connect(ui->dbgTrigger, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu;
        menu.addAction(ui->mmTrigDisable);
        menu.addAction(ui->mmTrigEnable);
        menu.exec(ui->dbgTrigger->viewport()->mapToGlobal(p));
    });
    shell::onClick(this, {{ui->mmConsDrop, &TfmTableStru::constraintDrop},
                          {ui->mmConsEnable, &TfmTableStru::constraintEnableDisable},
                          {ui->mmIdxDrop, &TfmTableStru::indexDrop}});
    connect(ui->mmTrigDisable, &QAction::triggered, this, [this] { triggerEnable(false); });
    connect(ui->mmTrigEnable, &QAction::triggered, this, [this] { triggerEnable(true); });

    // eventFilter handles key and focus events for these widgets: column marks by Space, the
    // current table on leaving the boxes, the WHERE prefill and the growing cell memo.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->cbUser, ui->edTabela, ui->sgColumns, ui->edFilter,
                                                      ui->dbCelMemo})
        w->installEventFilter(this);
    // Mouse events of a text edit reach its viewport, so the double click that hides the memo is
    // watched there.
    ui->dbCelMemo->viewport()->installEventFilter(this);
    // The memo follows the data row under the cursor, showing the column chosen by a title click.
    connect(quData, &OracleDataSet::afterScroll, this, [this] { showCelMemo(); });

    // 1-2: texts, the connection in the caption.
    applyLanguage();
    // Read after applyLanguage, so the saved caption is the one in the chosen language.
    sCaption = windowTitle();
    showConnection(main.connUser, main.connServer);
    // 3: panel, memory, label, search mode, page, favourites.
    ui->paSelected->setVisible(main.CurrStructureSelected == QLatin1String("D"));
    ui->SpeedButton1->setChecked(!ui->paSelected->isHidden());
    clearTabMemory();
    ui->laCurrTable->clear();
    // A starting value only: eventFilter takes the memo's real maximum height on each focus-in.
    svHeightCelMemo = 89;
    applySearchColumns();
    {
        // The blocker keeps currentChanged from running pcTableChange while no table is current
        // yet.
        const QSignalBlocker block(ui->pcTable);
        ui->pcTable->setCurrentWidget(ui->tabTables);
    }
    readFavourites();
    // 4-5: owners, the owner of the settings; 7-8: the view filter, the links.
    ui->cbUser->setCurrentText(main.currOwner.toUpper());
    // These three each queue one job, so the owner list, the view-filter probe and the link list
    // are read in that order.
    fillOwners();
    probeViewFilter();
    readLinks();
}

TfmTableStru::~TfmTableStru() = default;

void TfmTableStru::applyLanguage()
{
    // Control names with their Slovenian texts, applied only when main.slovenian() is set.
    static const shell::SlovenianText slovenian[] = {
        {"", "TABELE-strukture,podatki..."},
        {"laOwner", "Upor.:"},
        {"laTable", "Tabela:"},
        {"laCol", "Polje:"},
        {"cbCol", "Iskanje kolon"},
        {"laSelection", "Izbira"},
        {"tabTables", "Tabele"},
        {"TabColumns", "Struktura"},
        {"tabConstr", "Konstrainti"},
        {"tabData", "P O D A T K I"},
        {"tabDep", "Odvisnosti"},
        {"tabEnDis", "Ukini/Dovoli"},
        {"tabIndexs", "Indeksi"},
        {"tabRef", "Reference"},
        {"tabTrigg", "Trigerji"},
        {"tabView", "VIEWS"},
        {"cbDrop", "Tip brisanja"},
        {"btPrepare", "Pripravi skripto"},
        {"btDisable", "Izklopi reference"},
        {"btEnable", "Vklopi reference"},
    };
    // Each row gives a message member with its English and Slovenian text. nizOverwrite keeps a %1
    // that writeForeignKeyScripts fills with the file name.
    static const shell::MessageText<TfmTableStru> messages[] = {
        {&TfmTableStru::nizSucc, "SUCCESFULL", "USPEŠNO"},
        {&TfmTableStru::nizUnSucc, "UNSUCCESFULL", "NEUSPEŠNO"},
        {&TfmTableStru::nizDrop, "Drop References", "Briši reference"},
        {&TfmTableStru::nizCreate, "Create References", "Kreiraj reference"},
        {&TfmTableStru::nizDisable, "Disable References", "Izklopi reference"},
        {&TfmTableStru::nizEnable, "Enable References", "Vklopi reference"},
        {&TfmTableStru::nizBack, "Script is saved into ", "Skripta je shranjena v datoteko "},
        {&TfmTableStru::nizConflict,
         "The row was changed by another session after it was read.\r\nOverwrite that change?",
         "Vrstico je po branju spremenila druga seja.\r\nPrepišem njeno spremembo?"},
        {&TfmTableStru::nizOpenTransaction,
         "Other windows hold an open transaction on this session.\r\nCommit it before the row is saved?",
         "Druga okna imajo na tej seji odprto transakcijo.\r\nJo potrdim, preden se vrstica shrani?"},
        {&TfmTableStru::nizNotSaved, "The script cannot be saved into ", "Skripte ni mogoče shraniti v datoteko "},
        {&TfmTableStru::nizOverwrite, "The file %1 holds another script.\r\nOverwrite it?",
         "Datoteka %1 že vsebuje drugo skripto.\r\nJo prepišem?"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
    // In English the texts of the form stay, so the main window's captions and the grid titles
    // below apply only to Slovenian.
    if (!main.slovenian())
        return;
    // Texts of the main window and grid titles.
    ui->btRefresh->setText(main.nizRefresh);
    ui->btExit->setText(main.nizExit);
    ui->btSaveSelected->setText(main.nizSave);
    // Nine titles for the Columns grid. Elsewhere column 0 is read as the mark, column 1 as the
    // column name and column 2 as the type.
    ui->sgColumns->setHorizontalHeaderLabels({"Prik.", "Ime polja", "Tip", "Dol", "Dec", "Prazno", "Komentar",
                                              QString::fromUtf8("Zap.št"), "Prednast."});
    ui->sgIndex->setHorizontalHeaderLabels({"Indeks", "Polje"});
    ui->sgConstraint->setHorizontalHeaderLabels(
        {"Konstraint", QString::fromUtf8("Primarni ključ /Vrednost"), "Tip", "Status"});
}

// Queues the read of ALL_USERS. On success it refills the owner box from ownerList of the names.
void TfmTableStru::fillOwners()
{
    // The owner typed meanwhile (or the one of the settings) stays in the box.
    queueOpen(quUsers, {}, [this] {
        QStringList users;
        for (quUsers->first(); !quUsers->eof(); quUsers->next())
            users << quUsers->field(0).asString();
        quUsers->close();
        // Taken before clear(), since clearing an editable box changes its text and
        // currentTextChanged would otherwise overwrite currOwner with that change.
        const QString owner = ui->cbUser->currentText();
        ui->cbUser->clear();
        ui->cbUser->addItems(ownerList(users));
        ui->cbUser->setCurrentText(owner);
        if (currTableName.isEmpty())
            currOwner = owner;
    });
}

// Opens quViews once with owner VLMR and pattern "*" to see whether the server's filter function
// can be called, and keeps the answer in p_viewAll. A failure shows no message: the query falls
// back to viewsPlain with only the owner variable, and loadViews then binds only that.
void TfmTableStru::probeViewFilter()
{
    queue(once([this] {
        quViews->close();
        quViews->setVariable(QStringLiteral("upor"), QStringLiteral("VLMR"));
        quViews->setVariable(QStringLiteral("tabela"), QStringLiteral("*"));
        return shell::StepRun::open(quViews, [this](const RunOutcome& outcome) {
            p_viewAll = outcome.ok;
            quViews->close();
            if (!outcome.ok) {
                quViews->setSqlLines(viewsPlain);
                quViews->deleteVariables();
                quViews->declareVariable(QStringLiteral("upor"), VariableType::String);
            }
            return true;
        });
    }));
}

// Rebuilds the link box and bDbaLinks_user side by side, so the user at index i belongs to the
// link at index i, as cbDBLinkChange expects.
void TfmTableStru::readLinks()
{
    queueOpen(quDBLinks, {}, [this] {
        bDbaLinks_user.clear();
        // The blocker stops refilling the box from running cbDBLinkChange, which would change the
        // owner.
        const QSignalBlocker block(ui->cbDBLink);
        const QString text = ui->cbDBLink->currentText();
        ui->cbDBLink->clear();
        for (quDBLinks->first(); !quDBLinks->eof(); quDBLinks->next()) {
            ui->cbDBLink->addItem(fieldText(quDBLinks, "DB_LINK"));
            bDbaLinks_user << fieldText(quDBLinks, "USERNAME");
        }
        quDBLinks->close();
        // The box starts with no item chosen, and the text typed earlier is put back as plain
        // text.
        ui->cbDBLink->setCurrentIndex(-1);
        ui->cbDBLink->setCurrentText(text);
    });
}

// Column-search mode shows the found-columns grid and the default memo in place of the table list.
// Switching it off also empties the column pattern.
void TfmTableStru::applySearchColumns()
{
    const bool on = ui->cbCol->isChecked();
    ui->edKolona->setEnabled(on);
    if (!on)
        ui->edKolona->clear();
    ui->dbgKolone->setVisible(on);
    ui->dbmCol->setVisible(on);
    ui->dbgTables->setVisible(!on);
}

// ---------------------------------------------------------------------------------------
// Helpers

QString TfmTableStru::linkName() const { return ui->cbDBLink->currentText().trimmed(); }

// Raises error 2019 before anything is queued when a link name fails shell::isLinkName. Otherwise
// linkForm puts the link on the dictionary views; an empty link leaves the text local.
QString TfmTableStru::dictSql(const QString& text) const
{
    const QString link = linkName();
    if (!link.isEmpty() && !shell::isLinkName(link))
        ora::raiseError(2019);
    return linkForm(text, link);
}

// The key that page memories compare: owner, table and link together, so the same table over
// another link loads anew.
QString TfmTableStru::currentKey() const { return pageKey(currOwner, currTableName, linkName()); }

// Stores the key before the load runs, so a page that failed to load is tried again only after the
// key changes or btRefreshClick clears the memories. Example: indexes of A are loaded and
// ctIndexes holds A's key, so coming back with A returns false; choosing B stores B's key and
// returns true.
bool TfmTableStru::pageNeedsLoad(QString& memory)
{
    const QString key = currentKey();
    if (memory == key)
        return false;
    memory = key;
    return true;
}

void TfmTableStru::clearTabMemory()
{
    for (QString* m : {&ctTabCol, &ctData, &ctIndexes, &ctConstraints, &ctTriggers, &ctReferences, &ctDependencies,
                       &ctViews})
        m->clear();
}

// A job queued while the worker runs is still picked up, because the generator in runQueue reads
// jobs_ as it goes.
void TfmTableStru::queue(shell::StepRun::Next job)
{
    jobs_.push_back(std::move(job));
    runQueue();
}

// Only one run at a time: a second call while the worker runs returns at once.
void TfmTableStru::runQueue()
{
    if (steps_->isRunning() || jobs_.empty())
        return;
    steps_->start(
        [this]() -> std::optional<shell::StepRun::Step> {
            while (!jobs_.empty()) {
                shell::StepRun::Next job = std::move(jobs_.front());
                jobs_.pop_front();
                // A job that yields a step goes back to the front so it is asked again after that
                // step, and one that yields nothing is dropped. Example: with jobs [A,B], A yields
                // a step and the queue stays [A,B]; A then yields nothing and the queue becomes
                // [B]; when the queue is empty the run ends.
                if (std::optional<shell::StepRun::Step> step = job()) {
                    jobs_.push_front(std::move(job));
                    return step;
                }
            }
            return std::nullopt;
        },
        // A step that could not start ended the run (its error is shown): the work asked
        // for after it still comes.
        [this](bool) { runQueue(); });
}

// Closes the dataset, runs prepare and opens it, all when the turn comes. read runs only after a
// successful open; a failed open shows the server's message.
void TfmTableStru::queueOpen(OracleDataSet* dataSet, std::function<void()> prepare, std::function<void()> read)
{
    queue(once([dataSet, prepare = std::move(prepare), read = std::move(read)] {
        dataSet->close();
        if (prepare)
            prepare();
        return shell::StepRun::open(dataSet, [read](const RunOutcome& outcome) {
            if (shownWhenFailed(outcome) && read)
                read();
            return true;
        });
    }));
}

// Owner and table are captured now, so changing the current table before the turn comes does not
// alter this query. An empty sql keeps the dataset's own text, as btPrepareClick does for quAllFK.
void TfmTableStru::queueTableOpen(OracleDataSet* dataSet, const QString& sql, const char* ownerVariable,
                                  const char* tableVariable, std::function<void()> read)
{
    queueOpen(
        dataSet,
        [dataSet, sql, ownerVariable, tableVariable, owner = currOwner, table = currTableName] {
            if (!sql.isEmpty())
                dataSet->setSql(sql);
            dataSet->setVariable(QLatin1String(ownerVariable), owner);
            dataSet->setVariable(QLatin1String(tableVariable), table);
        },
        std::move(read));
}

// The statement runs in a single step. succeeded runs only when the server accepts it.
void TfmTableStru::execDyn(const QString& niz, std::function<void()> succeeded)
{
    queue(once([this, niz, succeeded = std::move(succeeded)] {
        quDyn->setSqlLines({niz});
        return shell::StepRun::execute(quDyn, [niz, succeeded](const RunOutcome& outcome) {
            if (!outcome.ok)
                // The statement under the server's message: the user sees what was refused.
                platform::showMessage(outcome.errorMessage + QLatin1String("\r\n\r\n") + niz);
            else if (succeeded)
                succeeded();
            return true;
        });
    }));
}

// Sets the row count from rows and reuses existing cells, creating only the missing ones. Values
// past the grid's column count are dropped.
void TfmTableStru::fillGrid(QTableWidget* grid, const QList<QStringList>& rows)
{
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c) {
            auto* item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            item->setText(rows[r][c]);
        }
    grid->resizeColumnsToContents();
}

// ---------------------------------------------------------------------------------------
// The table list and the current table

void TfmTableStru::btStruClick()
{
    // Shows the table list and queues the tables query. In column-search mode it also queues the
    // columns query. The table and column patterns get a trailing '%', so "EMP" matches EMP and
    // EMPLOYEES.
    ui->pcTable->setCurrentWidget(ui->tabTables);
    const QString owner = ui->cbUser->currentText();
    const QString table = ui->edTabela->text() + QLatin1Char('%');
    const bool columns = ui->cbCol->isChecked();
    // Built before queueing, so a refused link name raises here and nothing is queued.
    const QString tablesSql = dictSql(sqlText("quTables"));
    queueOpen(
        quTables,
        [this, owner, table, tablesSql] {
            quTables->setSql(tablesSql);
            quTables->setVariable(QStringLiteral("upor"), owner + QLatin1Char('%'));
            quTables->setVariable(QStringLiteral("tabela"), table);
        },
        [this, columns] {
            if (!columns)
                ui->dbgTables->setFocus();
        });
    if (!columns)
        return;
    const QString column = ui->edKolona->text() + QLatin1Char('%');
    const QString columnsSql = dictSql(sqlText("quColumns"));
    queueOpen(
        quColumns,
        [this, owner, table, column, columnsSql] {
            quColumns->setSql(columnsSql);
            // Here the owner is bound as typed, while the tables query above binds it with a
            // trailing '%'.
            quColumns->setVariable(QStringLiteral("upor"), owner);
            quColumns->setVariable(QStringLiteral("tabela"), table);
            quColumns->setVariable(QStringLiteral("kolona"), column);
        },
        [this] {
            // DATA_TYPE is shown 9 characters wide when main.ORACLEVersion is "7", else 106.
            if (OracleField* type = quColumns->findField(QStringLiteral("DATA_TYPE")))
                type->setDisplaySize(main.ORACLEVersion == QLatin1String("7") ? 9 : 106);
            ui->dbgKolone->setFocus();
        });
}

// Every page loader and script reads currOwner and currTableName, so this is the one place a table
// becomes current. Preparing scripts is enabled once any table is.
void TfmTableStru::makeCurrent(const QString& owner, const QString& table)
{
    currOwner = owner;
    currTableName = table;
    ui->laCurrTable->setText(table);
    ui->btPrepare->setEnabled(true);
}

// The filter belongs to the previous table, so it is emptied. Columns load first because the data
// page builds its select from their marks. The page on display reloads unless it is the Columns
// page, which loadColumns has just handled.
void TfmTableStru::tableRowChanged()
{
    if (!quTables->isActive() || quTables->isEmpty())
        return;
    makeCurrent(fieldText(quTables, "OWNER"), fieldText(quTables, "TABLE_NAME"));
    ui->edFilter->clear();
    guarded([&] {
        if (ctTabCol != currentKey())
            loadColumns(QStringLiteral("Column_id"));
        if (ui->pcTable->currentWidget() != ui->TabColumns)
            pcTableChange();
    });
}

// The default memo follows every scroll. The current table changes only while the found-columns
// grid has focus, so the scrolls an open makes do not move it.
void TfmTableStru::columnRowChanged()
{
    if (quColumns->isActive() && !quColumns->isEmpty())
        ui->dbmCol->setPlainText(fieldText(quColumns, "DATA_DEFAULT"));
    if (!ui->dbgKolone->hasFocus() || !quColumns->isActive() || quColumns->isEmpty())
        return;
    makeCurrent(fieldText(quColumns, "OWNER"), fieldText(quColumns, "TABLE_NAME"));
}

// The foreign-key scripts in both memos belong to the table that was current before, so they are
// emptied.
void TfmTableStru::takeCurrentTable()
{
    if (!quTables->isActive() || quTables->isEmpty())
        return;
    makeCurrent(fieldText(quTables, "OWNER"), fieldText(quTables, "TABLE_NAME"));
    ui->meBrisi->clear();
    ui->meNazaj->clear();
}

// A click on a table opens its data and puts the table name in the caption.
void TfmTableStru::dbgTablesCellClick()
{
    takeCurrentTable();
    if (currTableName.isEmpty())
        return;
    // When the page changes, currentChanged already runs loadData. The explicit call below covers
    // a click while the data page is on display; a repeated request finds the same select and
    // skips the read.
    ui->pcTable->setCurrentWidget(ui->tabData);
    sCaption = currTableName;
    showConnection(main.connUser, main.connServer);
    guarded([&] { loadData(); });
}

void TfmTableStru::pcTableChange()
{
    // Called on every page change and by btRefreshClick, it loads only the page on display. Most
    // loaders skip when their key is unchanged.
    QWidget* page = ui->pcTable->currentWidget();
    // The trigger list is open only while its page is shown.
    if (page != ui->tabTrigg)
        quTrigg->close();
    else if (!quTrigg->isActive() && ctTriggers == currentKey() && !ctTriggers.isEmpty())
        queue(once([this]() -> std::optional<shell::StepRun::Step> {
            // Checked again when the turn comes, since the user may have left the page or the list
            // may have been reopened meanwhile. Coming back to the trigger page with the same key
            // reopens the closed list, because loadTriggers would skip.
            if (quTrigg->isActive() || ui->pcTable->currentWidget() != ui->tabTrigg)
                return std::nullopt;
            return shell::StepRun::open(quTrigg, [](const RunOutcome& outcome) {
                shownWhenFailed(outcome);
                return true;
            });
        }));
    if (page != ui->tabData) {
        ui->dbCelMemo->hide();
    }
    // Without a current table only the views page loads, since it filters by owner and the typed
    // pattern.
    if (currTableName.isEmpty() && page != ui->tabView)
        return;
    // Enter presses the search button on every page but the data page, where loadData switches
    // both defaults off.
    ui->btStru->setDefault(true);
    ui->btWhere->setDefault(false);
    guarded([&] {
        if (page == ui->tabIndexs)
            loadIndexes();
        else if (page == ui->tabTrigg)
            loadTriggers();
        else if (page == ui->tabRef)
            loadReferences();
        else if (page == ui->tabDep)
            loadDependencies();
        else if (page == ui->tabConstr)
            loadConstraints();
        else if (page == ui->tabData)
            loadData();
        else if (page == ui->TabColumns && ctTabCol != currentKey())
            loadColumns(QStringLiteral("Column_id"));
        else if (page == ui->tabView)
            loadViews();
    });
}

void TfmTableStru::btRefreshClick()
{
    // Forgets every loaded key, so the page on display reads again.
    clearTabMemory();
    pcTableChange();
}

// Hides the pages that need local objects when a link is named and shows them again when none is.
// Clearing the link also empties the owner box.
void TfmTableStru::cbDBLinkChange()
{
    const QString link = linkName();
    for (const char* name : kLocalPages)
        ui->pcTable->setTabVisible(ui->pcTable->indexOf(findChild<QWidget*>(QLatin1String(name))), link.isEmpty());
    if (link.isEmpty()) {
        ui->cbUser->setCurrentText(QString());
        return;
    }
    // Only a listed link has a user; a text being typed leaves the owner as it is.
    const int at = ui->cbDBLink->findText(link, Qt::MatchFixedString);
    if (at >= 0 && at < bDbaLinks_user.size())
        ui->cbUser->setCurrentText(bDbaLinks_user[at]);
}

// ---------------------------------------------------------------------------------------
// Loaders

void TfmTableStru::loadColumns(const QString& sortColumn)
{
    static const QStringList sorts = {"Column_name", "Column_id", "Data_length", "Data_type", "Nullable"};
    // The name goes into the SQL text through %1, so only the five listed names pass; anything
    // else sorts by Column_id. Example: "Data_type" gives "order by tabCol.Data_type".
    const QString sort = sorts.contains(sortColumn) ? sortColumn : QStringLiteral("Column_id");
    {
        // The blocker keeps the sort box's own handler from calling loadColumns again.
        const QSignalBlocker block(ui->cbColOrder);
        ui->cbColOrder->setCurrentText(sort);
    }
    // Stored at once, so tableRowChanged and chooseFavourite do not queue a second load while this
    // one waits.
    ctTabCol = currentKey();
    const QString sql = dictSql(sqlText("quTabCol").arg(sort));
    // The marks of the selected favourite when it is the current table.
    QStringList marks;
    // Marks come from the selected favourite only when its top item is chosen and it names this
    // table. A favourite without an owner matches any owner; otherwise marks is empty and
    // columnRow decides.
    const int fav = selectedFavourite();
    if (fav >= 0 && ui->tvSelected->currentItem() && !ui->tvSelected->currentItem()->parent()) {
        const FavouriteName name = splitFavourite(favourites_[size_t(fav)].text);
        if (name.table == currTableName && (!name.owner || *name.owner == currOwner))
            marks = markList(favourites_[size_t(fav)].columns);
    }
    // columnRow gets a reader of the current row's fields and the marks, and returns one grid row
    // per column.
    queueTableOpen(quTabCol, sql, "upor", "tabela", [this, marks] {
        QList<QStringList> rows;
        for (quTabCol->first(); !quTabCol->eof(); quTabCol->next())
            rows << columnRow([this](const char* f) { return fieldText(quTabCol, f); }, marks);
        quTabCol->close();
        fillGrid(ui->sgColumns, rows);
    });
}

// Needs several steps, so this job is queued without once. The first call opens the index list,
// each later call reads the columns of one index, and the last fills the grid. Example: with three
// indexes, calls two to four read indexes 0 to 2 and call five fills the grid.
void TfmTableStru::loadIndexes()
{
    if (!pageNeedsLoad(ctIndexes))
        return;
    // The indexes, then the columns of each, a statement a step.
    struct Reading {
        bool started = false, failed = false;
        QList<std::pair<QString, QString>> indexes;  // owner, name
        QList<QStringList> rows;
    };
    // Shared between the job's calls, since a step's report writes into it and the next call reads
    // it.
    auto reading = std::make_shared<Reading>();
    const QString indexSql = dictSql(sqlText("quIdx"));
    const QString columnSql = dictSql(sqlText("quIdxCol"));
    queue([this, reading, indexSql, columnSql, owner = currOwner,
           table = currTableName]() -> std::optional<shell::StepRun::Step> {
        if (!reading->started) {
            reading->started = true;
            quIdx->close();
            quIdx->setSql(indexSql);
            quIdx->setVariable(QStringLiteral("upor"), owner);
            quIdx->setVariable(QStringLiteral("tabela"), table);
            return shell::StepRun::open(quIdx, [this, reading](const RunOutcome& outcome) {
                reading->failed = !shownWhenFailed(outcome);
                for (quIdx->first(); !reading->failed && !quIdx->eof(); quIdx->next())
                    reading->indexes.append({fieldText(quIdx, "OWNER"), fieldText(quIdx, "INDEX_NAME")});
                quIdx->close();
                return true;
            });
        }
        // Any failed step ends the job without filling the grid.
        if (reading->failed)
            return std::nullopt;
        // The count of finished rows is the index of the next index to read.
        if (reading->rows.size() < reading->indexes.size()) {
            const auto [indexOwner, index] = reading->indexes[reading->rows.size()];
            quIdxCol->close();
            quIdxCol->setSql(columnSql);
            quIdxCol->setVariable(QStringLiteral("owner"), indexOwner);
            quIdxCol->setVariable(QStringLiteral("index_name"), index);
            return shell::StepRun::open(quIdxCol, [this, reading, index](const RunOutcome& outcome) {
                reading->failed = !shownWhenFailed(outcome);
                QStringList columns;
                for (quIdxCol->first(); !reading->failed && !quIdxCol->eof(); quIdxCol->next())
                    columns << fieldText(quIdxCol, "COLUMN_NAME");
                quIdxCol->close();
                // A row is added even when the read failed, so the count still moves on before the
                // check above ends the job.
                reading->rows.append({index, columns.join(QLatin1String(", "))});
                return true;
            });
        }
        fillGrid(ui->sgIndex, reading->rows);
        return std::nullopt;
    });
}

// Reads one row per constraint column, and constraintRows merges them into the grid's rows.
void TfmTableStru::loadConstraints()
{
    if (!pageNeedsLoad(ctConstraints))
        return;
    queueTableOpen(quConstraint, dictSql(sqlText("quConstraint")), "UPOR", "TABELA", [this] {
        std::vector<ConstraintInput> input;
        // An empty POSITION reads as 0 through toInt.
        for (quConstraint->first(); !quConstraint->eof(); quConstraint->next())
            input.push_back({fieldText(quConstraint, "CONSTRAINT_NAME"), fieldText(quConstraint, "CONSTRAINT_TYPE"),
                             fieldText(quConstraint, "R_CONSTRAINT_NAME"),
                             fieldText(quConstraint, "SEARCH_CONDITION"), fieldText(quConstraint, "STATUS"),
                             fieldText(quConstraint, "COLUMN_NAME"), fieldText(quConstraint, "POSITION").toInt()});
        quConstraint->close();
        fillGrid(ui->sgConstraint, constraintRows(input));
    });
}

void TfmTableStru::loadTriggers()
{
    if (!pageNeedsLoad(ctTriggers))
        return;
    // Emptied at once, since the body shown there belongs to the trigger list being replaced.
    ui->dbmTrigger->clear();
    queueTableOpen(quTrigg, dictSql(sqlText("quTrigg")), "upor", "tabela", [this] {
        // The trigger list is open only while its page is shown.
        if (ui->pcTable->currentWidget() != ui->tabTrigg)
        quTrigg->close();
    });
}

// The views grid shows one of two datasets through the same model. Switching closes the one that
// was shown and rebinds the grid's selection model to the model. The memo is emptied because its
// text came from the other dataset.
void TfmTableStru::showViewsGrid()
{
    OracleDataSet* ds = ui->cbMaterlaizedView->isChecked() ? quMViews : quViews;
    if (dsViews->dataSet() != ds) {
        dsViews->dataSet()->close();
        dsViews->setDataSet(ds);
        dsViews->bindSelectionModel(ui->dbgView->selectionModel());
        ui->dbmView->clear();
    }
}

// Unlike the other pages, an empty key neither skips the load nor is stored. The pattern is the
// table box's text, and an empty box is sent as "*", which the query treats as every view.
void TfmTableStru::loadViews()
{
    const QString key = currentKey();
    if (!key.isEmpty() && ctViews == key)
        return;
    if (!key.isEmpty())
        ctViews = key;
    const QString pattern = ui->edTabela->text();
    queue(once([this, owner = currOwner, pattern] {
        showViewsGrid();
        OracleDataSet* ds = dsViews->dataSet();
        ds->close();
        ui->dbmView->clear();
        // A trailing '%' makes the owner a prefix match.
        ds->setVariable(QStringLiteral("upor"), owner + QLatin1Char('%'));
        // The materialized-view query always filters through the server's function.
        if (p_viewAll || ds == quMViews)
            ds->setVariable(QStringLiteral("tabela"), pattern.isEmpty() ? QStringLiteral("*") : pattern);
        return shell::StepRun::open(ds, [](const RunOutcome& outcome) {
            shownWhenFailed(outcome);
            return true;
        });
    }));
}

// The reference tree, built on the worker, is loaded only when the key has changed.
void TfmTableStru::loadReferences()
{
    if (pageNeedsLoad(ctReferences))
        queueTree(ui->tvRef, &shell::ReferenceTree::loadReferences);
}

void TfmTableStru::loadDependencies()
{
    if (pageNeedsLoad(ctDependencies))
        queueTree(ui->tvDep, &shell::ReferenceTree::loadDependencies);
}

// shell::ReferenceTree runs on the worker with the session. Its nodes are handed over through the
// shared vector, because the report that shows them runs later.
void TfmTableStru::queueTree(QTreeWidget* view, void (shell::ReferenceTree::*build)(const QString&, const QString&))
{
    // The tree is built on the worker by a reader of its own; its nodes come back with
    // the report.
    auto nodes = std::make_shared<std::vector<shell::RefTreeNode>>();
    queue(once([this, view, build, nodes, owner = currOwner, table = currTableName] {
        OracleSession* session = main.osOracle;
        return shell::StepRun::work(
            session,
            [session, build, nodes, owner, table] {
                // When building throws, the nodes found so far are kept and the error goes on. The
                // report then shows the partial tree and the server's message.
                shell::ReferenceTree tree(session);
                try {
                    (tree.*build)(owner, table);
                } catch (...) {
                    *nodes = tree.nodes();
                    throw;
                }
                *nodes = tree.nodes();
            },
            [view, nodes](const RunOutcome& outcome) {
                // Shows the nodes before the message, so the tree is filled even when the build
                // failed.
                shell::showReferenceNodes(view, *nodes);
                shownWhenFailed(outcome);
                return true;
            });
    }));
}

// ---------------------------------------------------------------------------------------
// Data page

QStringList TfmTableStru::markedColumns() const
{
    // Names of the Columns grid's rows whose mark cell holds "+", in grid order.
    QStringList marked;
    for (int r = 0; r < ui->sgColumns->rowCount(); ++r) {
        const QTableWidgetItem* mark = ui->sgColumns->item(r, 0);
        const QTableWidgetItem* name = ui->sgColumns->item(r, 1);
        if (mark && name && mark->text() == QLatin1String("+"))
            marked << name->text();
    }
    return marked;
}

void TfmTableStru::loadData() { loadData(false); }

// The data page's select comes from the Columns page's marks. A refused link name raises before
// anything is queued. lobRetry marks the second try made after error 22992.
void TfmTableStru::loadData(bool lobRetry)
{
    ui->btStru->setDefault(false);
    ui->btWhere->setDefault(false);
    ctData = currentKey();
    const QString link = linkName();
    if (!link.isEmpty() && !shell::isLinkName(link))
        ora::raiseError(2019);
    // The marked columns as the Columns page holds them when the turn comes (its load
    // may still be on the way).
    queue(once([this, lobRetry, link, owner = currOwner, table = currTableName]() -> std::optional<shell::StepRun::Step> {
        // Built from the marks, owner, table and link when the turn comes. When the line equals
        // the last select nothing is read, so two requests for the same data read once. A changed
        // filter alone does not reload here; btWhereClick does that.
        const QString line = selectLine(markedColumns(), owner, table, link);
        if (line == dataSelect_)
            return std::nullopt;
        dataSelect_ = line;
        quData->close();
        quData->clearSql();
        // Query-by-example is switched off so the select runs as a plain query.
        quData->setQueryByExample(false);
        ui->edFilter->setText(shell::upperOutsideQuotes(ui->edFilter->text()));
        return dataStep(ui->edFilter->text(), lobRetry);
    }));
    ui->dbgData->setFocus();
}

// Reruns the current select with the filter, after uppercasing it outside quoted text. The filter
// is taken at the click, so later typing does not change this query.
void TfmTableStru::btWhereClick()
{
    ui->edFilter->setText(shell::upperOutsideQuotes(ui->edFilter->text()));
    queue(once([this, filter = ui->edFilter->text()] { return dataStep(filter, false); }));
}

// The select and the filter are joined by a newline, so the filter must be a full clause such as
// one starting with WHERE. The LOB flag comes from the type column of the Columns grid.
shell::StepRun::Step TfmTableStru::dataStep(const QString& filter, bool lobRetry)
{
    bool lob = false;
    for (int r = 0; r < ui->sgColumns->rowCount(); ++r)
        if (const QTableWidgetItem* type = ui->sgColumns->item(r, 2); type && isLobType(type->text()))
            lob = true;
    quData->close();
    quData->setSql(dataSelect_ + QLatin1Char('\n') + filter);
    return shell::StepRun::open(quData, [this, lob, lobRetry](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(QLatin1String("SQL :\r\n") + quData->sql() + QLatin1String("\r\n\r\n") +
                                  outcome.errorMessage + QLatin1String("\r\nLine : ") +
                                  QString::number(outcome.errorLine) + QLatin1String("  Pos:") +
                                  QString::number(outcome.errorPosition));
        // Runs on failure too, so a selected favourite keeps the filter last tried.
        storeFavouriteFilter();
        // Over a link a query that reads LOB columns fails: the page tries once more without
        // them.
        if (!outcome.ok && outcome.errorCode == 22992 && lob && !lobRetry) {
            // Unmarks every LOB column and marks every other one. The select therefore changes and
            // loadData's skip for an unchanged line does not hold. The retry passes true, so a
            // second 22992 does not loop.
            for (int r = 0; r < ui->sgColumns->rowCount(); ++r) {
                QTableWidgetItem* mark = ui->sgColumns->item(r, 0);
                const QTableWidgetItem* type = ui->sgColumns->item(r, 2);
                if (mark && type)
                    mark->setText(isLobType(type->text()) ? QStringLiteral(" ") : QStringLiteral("+"));
            }
            guarded([&] { loadData(true); });
        }
        return true;
    });
}

// A title click first hides an open memo. Otherwise titleClickFilter may rewrite the filter from
// the column's name, and when it gives none the memo opens on that column.
void TfmTableStru::dbgDataTitleClick(int column)
{
    if (!ui->dbCelMemo->isHidden()) {
        ui->dbCelMemo->hide();
        celMemoField_ = -1;
        return;
    }
    // A header past the field list opens nothing.
    if (column < 0 || column >= quData->fieldCount())
        return;
    const QString field = quData->field(column).fieldName();
    if (const auto filter = titleClickFilter(ui->edFilter->text(), field)) {
        ui->edFilter->setText(*filter);
        return;
    }
    celMemoField_ = column;
    showCelMemo();
    ui->dbCelMemo->show();
}

void TfmTableStru::showCelMemo()
{
    // The memo empties when no column is chosen or no row is current.
    if (celMemoField_ >= 0 && celMemoField_ < quData->fieldCount() && quData->currentRow() >= 0)
        ui->dbCelMemo->setPlainText(quData->field(celMemoField_).asString());
    else
        ui->dbCelMemo->clear();
}

// Runs before every post. An edit is checked against the row as the server holds it now, and a
// commit on post first asks about other windows' open work.
bool TfmTableStru::dataPostAllowed(OracleDataSet& ds)
{
    if (ds.state() == OracleDataSet::State::Edit) {
        // The row as the server holds it now, against the row as it was read.
        QStringList names;
        std::vector<int> fields;
        QString table;
        ora::Value rowid;
        // The ROWID column gives the row's address. Every other writable column with a base column
        // is compared. The table is taken from the last such column.
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const ora::ColumnInfo& c = ds.field(i).column();
            if (c.baseColumn == QLatin1String("ROWID")) {
                rowid = ds.field(i).oldValue();
                continue;
            }
            if (ds.field(i).readOnly() || c.baseColumn.isEmpty())
                continue;
            names << shell::sqlName(c.baseColumn);
            fields.push_back(i);
            table = shell::sqlName(c.baseOwner) + QLatin1Char('.') + shell::sqlName(c.baseTable);
        }
        // Without writable columns or a rowid nothing is compared.
        if (!fields.empty() && !rowid.isNull()) {
            quRowNow_->close();
            quRowNow_->setSql(sqlText("quRowNow").arg(names.join(QLatin1Char(',')), table));
            quRowNow_->setVariable(QStringLiteral("RID"), rowid);
            // Opened at once rather than queued, since the answer is needed before this post goes
            // on.
            quRowNow_->open();
            bool changed = false;
            // A row the server no longer returns counts as unchanged. Any column whose server
            // value differs from the value first read counts as a change.
            if (!quRowNow_->isEmpty())
                for (size_t k = 0; k < fields.size(); ++k)
                    changed = changed || !(quRowNow_->field(int(k)).value() == ds.field(fields[k]).oldValue());
            quRowNow_->close();
            // When the user declines, the edit is dropped and the row is read anew, so the grid
            // shows the other session's values.
            if (changed && !platform::askYesNo(nizConflict)) {
                ds.cancel();
                ds.refreshRecord();
                return false;
            }
        }
    }
    // A post commits at once, on the session every window shares.
    return !ds.commitOnPost() || shell::commitOpenWorkFirst(*main.osOracle, nizOpenTransaction);
}

// ---------------------------------------------------------------------------------------
// Columns page: marks

void TfmTableStru::toggleColumnMark(int row)
{
    QTableWidgetItem* mark = ui->sgColumns->item(row, 0);
    if (!mark)
        return;
    // A blank mark becomes "+", and "+" or any other text becomes blank.
    mark->setText(mark->text() == QLatin1String(" ") ? QStringLiteral("+") : QStringLiteral(" "));
}

// Only a Space in the Columns grid is consumed; every event also reaches the base window's filter.
bool TfmTableStru::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == ui->sgColumns) {
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Space toggles the mark only in the mark column, and is eaten so the grid does not
            // act on it.
            if (key->key() == Qt::Key_Space) {
                statTastGrCol = QStringLiteral("SPACE");
                if (ui->sgColumns->currentColumn() == 0)
                    toggleColumnMark(ui->sgColumns->currentRow());
                statTastGrCol.clear();
                return true;
            }
            // Any other key sets "NE", so the click handler does not toggle on the click that
            // follows.
            statTastGrCol = QStringLiteral("NE");
        } else if (type == QEvent::FocusOut) {
            // Leaving the grid copies the marks into the selected favourite when it is the current
            // table.
            storeFavouriteColumns();
        }
    } else if (watched == ui->edTabela && type == QEvent::FocusOut) {
        // Leaving the table box makes the table list's row current.
        takeCurrentTable();
    } else if (watched == ui->cbUser && type == QEvent::FocusOut) {
        if (currTableName.isEmpty())
            currOwner = ui->cbUser->currentText();
    } else if (watched == ui->edFilter) {
        if (type == QEvent::FocusIn) {
            // The user's own entering, not the focus a page change hands on.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Only focus the user brings in fills an empty filter with "WHERE "; focus handed on
            // by a window or a pop-up does not.
            if (ui->edFilter->text().isEmpty() && reason != Qt::OtherFocusReason &&
                reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                ui->edFilter->setText(QStringLiteral("WHERE "));
            // While the filter has focus, Enter applies it.
            ui->btWhere->setDefault(true);
        } else if (type == QEvent::FocusOut) {
            ui->btWhere->setDefault(false);
        }
    } else if (watched == ui->dbCelMemo || watched == ui->dbCelMemo->viewport()) {
        if (type == QEvent::FocusIn) {
            // The memo grows by 140 pixels while it has focus and goes back to the saved maximum
            // when it loses it. Example: a maximum of 89 becomes 229 for both limits.
            svHeightCelMemo = ui->dbCelMemo->maximumHeight();
            ui->dbCelMemo->setMaximumHeight(svHeightCelMemo + 140);
            ui->dbCelMemo->setMinimumHeight(svHeightCelMemo + 140);
        } else if (type == QEvent::FocusOut) {
            ui->dbCelMemo->setMinimumHeight(0);
            ui->dbCelMemo->setMaximumHeight(svHeightCelMemo);
        } else if (type == QEvent::MouseButtonDblClick) {
            // A double click closes the memo and forgets its column.
            ui->dbCelMemo->hide();
            celMemoField_ = -1;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Favourites

int TfmTableStru::selectedFavourite() const
{
    // Gives the index of the favourite that owns the selected item, or -1 when nothing is
    // selected.
    const QTreeWidgetItem* item = ui->tvSelected->currentItem();
    if (!item || !item->isSelected())
        return -1;
    // A child item stands for its favourite.
    if (item->parent())
        item = item->parent();
    const int index = ui->tvSelected->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    // An index past the list gives -1.
    return index < int(favourites_.size()) ? index : -1;
}

// Each favourite becomes a top item with two children, columns first and filter second, which
// storeFavouriteColumns and storeFavouriteFilter address as child 0 and 1.
void TfmTableStru::rebuildFavouriteTree(int select)
{
    // With signals blocked the selection change is not reported, so the delete button is set by
    // hand at the end.
    const QSignalBlocker block(ui->tvSelected);
    ui->tvSelected->clear();
    for (const Favourite& f : favourites_) {
        auto* top = new QTreeWidgetItem(ui->tvSelected, {f.text});
        new QTreeWidgetItem(top, {f.columns});
        new QTreeWidgetItem(top, {f.filter});
    }
    if (select >= 0 && select < ui->tvSelected->topLevelItemCount()) {
        ui->tvSelected->setCurrentItem(ui->tvSelected->topLevelItem(select));
        ui->tvSelected->topLevelItem(select)->setSelected(true);
    }
    ui->spDelete->setEnabled(!ui->tvSelected->selectedItems().isEmpty());
}

void TfmTableStru::readFavourites()
{
    favourites_ = tabstru::readFavourites();
    rebuildFavouriteTree(-1);
}

void TfmTableStru::saveFavourites()
{
    // On a failed save the message names the settings file's path.
    if (!tabstru::saveFavourites(favourites_))
        platform::showMessage(QLatin1String("MONITOR.INI: ") + platform::IniFile(QStringLiteral("MONITOR.INI")).path());
}

void TfmTableStru::addFavourite(const QString& text, const QString& filter, const QString& columns)
{
    // Fields in order text, columns, filter, as Favourite holds them.
    favourites_.push_back({text, columns, filter});
    // The index selected before stays selected after the rebuild.
    rebuildFavouriteTree(selectedFavourite());
    ui->paSelected->show();
}

void TfmTableStru::spInsertClick()
{
    if (!quTables->isActive() || quTables->isEmpty())
        return;
    // Favourites name their table as TABLE.OWNER, the form splitFavourite reads.
    const QString table = fieldText(quTables, "TABLE_NAME");
    if (!table.isEmpty())
        addFavourite(table + QLatin1Char('.') + fieldText(quTables, "OWNER"), {}, {});
}

void TfmTableStru::spDeleteClick()
{
    // A child goes with its favourite, so that every favourite keeps its two children.
    const int index = selectedFavourite();
    if (index < 0)
        return;
    // The index comes from selectedFavourite, so it is valid here.
    favourites_.erase(favourites_.begin() + index);
    rebuildFavouriteTree(-1);
}

void TfmTableStru::SpeedButton1Click()
{
    // Shows or hides the favourites panel and stores "D" or "N" in the settings, which the next
    // window reads in its constructor.
    const bool show = ui->paSelected->isHidden();
    ui->paSelected->setVisible(show);
    ui->SpeedButton1->setChecked(show);
    main.CurrStructureSelected = show ? QStringLiteral("D") : QStringLiteral("N");
}

void TfmTableStru::chooseFavourite()
{
    // Only a favourite's top item chooses it; a click on a child does not.
    const QTreeWidgetItem* item = ui->tvSelected->currentItem();
    if (!item || item->parent())
        return;
    const int index = selectedFavourite();
    if (index < 0)
        return;
    const Favourite& f = favourites_[size_t(index)];
    const FavouriteName name = splitFavourite(f.text);
    // A favourite without an owner keeps the current owner.
    makeCurrent(name.owner.value_or(currOwner), name.table);
    ui->edFilter->setText(f.filter);
    // Columns load before the page, because the data page reads the marks that this load sets from
    // the favourite.
    if (ctTabCol != currentKey())
        loadColumns(QStringLiteral("Column_id"));
    if (ui->pcTable->currentWidget() != ui->TabColumns)
        pcTableChange();
}

// Whether the selected favourite is the current table; its index, else -1.
int TfmTableStru::currentFavourite() const
{
    const QTreeWidgetItem* item = ui->tvSelected->currentItem();
    const int index = selectedFavourite();
    // selectedFavourite gives an index only for a current item, so item is non-null past this
    // check.
    if (index < 0 || item->parent())
        return -1;
    const FavouriteName name = splitFavourite(favourites_[size_t(index)].text);
    return name.table == currTableName && (!name.owner || *name.owner == currOwner) ? index : -1;
}

void TfmTableStru::storeFavouriteColumns()
{
    const int index = currentFavourite();
    if (index < 0)
        return;
    // Stored as a comma list with no spaces, such as "ID,NAME".
    favourites_[size_t(index)].columns = markedColumns().join(QLatin1Char(','));
    // Child 0 holds the columns, as rebuildFavouriteTree lays them out.
    ui->tvSelected->topLevelItem(index)->child(0)->setText(0, favourites_[size_t(index)].columns);
}

void TfmTableStru::storeFavouriteFilter()
{
    const int index = currentFavourite();
    if (index < 0)
        return;
    // Child 1 holds the filter.
    favourites_[size_t(index)].filter = ui->edFilter->text();
    ui->tvSelected->topLevelItem(index)->child(1)->setText(0, favourites_[size_t(index)].filter);
}

// ---------------------------------------------------------------------------------------
// Foreign-key scripts

void TfmTableStru::setScriptButtons()
{
    // With the drop box checked the two buttons drop and create the references; without it they
    // disable and enable them.
    const bool drop = ui->cbDrop->isChecked();
    ui->btDisable->setText(drop ? nizDrop : nizDisable);
    ui->btEnable->setText(drop ? nizCreate : nizEnable);
}

void TfmTableStru::btPrepareClick()
{
    // The scripts are emptied at once, before the keys are read.
    ui->meBrisi->clear();
    ui->meNazaj->clear();
    // The keys that reference the table are read on the worker. The button stays on (a
    // button turned off hands the focus on, which may take the current table anew and
    // empty the scripts); a second press reads them anew.
    const QString owner = currOwner;
    const QString table = currTableName;
    // An empty SQL keeps quAllFK's own text, so this query reads the local dictionary even when a
    // link is named.
    queueTableOpen(quAllFK, {}, "upor", "tabela", [this, owner, table] {
        std::vector<ForeignKeyColumn> rows;
        for (quAllFK->first(); !quAllFK->eof(); quAllFK->next())
            rows.push_back({fieldText(quAllFK, "OWNER"), fieldText(quAllFK, "TABLE_NAME"),
                            fieldText(quAllFK, "CONSTRAINT_NAME"), fieldText(quAllFK, "COLUMN_NAME"),
                            fieldText(quAllFK, "DELETE_RULE"), fieldText(quAllFK, "DEFERRABLE"),
                            fieldText(quAllFK, "DEFERRED")});
        quAllFK->close();
        // Owner and table were taken at the press, so the scripts belong to the table current
        // then.
        writeForeignKeyScripts(rows, owner, table);
    });
}

void TfmTableStru::writeForeignKeyScripts(const std::vector<ForeignKeyColumn>& rows, const QString& owner,
                                          const QString& table)
{
    // The forward script goes into the first memo and the back script into the second.
    const ForeignKeyScripts scripts = foreignKeyScripts(rows, owner, table, ui->cbDrop->isChecked());
    ui->meBrisi->setPlainText(scripts.forward.join(QLatin1Char('\n')));
    ui->meNazaj->setPlainText(scripts.back.join(QLatin1Char('\n')));

    // A back script of this table that differs from the new one (its keys may be dropped
    // by now) is not overwritten without a question.
    const QString file = backScriptFile(main.currCommentsFile, owner, table);
    // The back script is kept in a file named from main.currCommentsFile, the owner and the table.
    const std::optional<QStringList> old = platform::readTextLines(file);
    // An empty or equal file is overwritten without a question.
    if (old && !old->isEmpty() && *old != scripts.back &&
        !platform::askYesNo(nizOverwrite.arg(file)))
        return;
    // Disabling becomes possible only after the back script is saved, so the references can be put
    // back.
    if (!platform::writeTextLines(platform::localPathForWrite(file), scripts.back)) {
        platform::showMessage(nizNotSaved + file);
        return;
    }
    // Enabled only after a successful save.
    ui->btDisable->setEnabled(true);
    platform::showMessage(nizBack + file + QLatin1Char('!'));
}

// Splits the memo into statements and runs one per step, with the button off until after runs.
// Failed statements are collected, and the run goes on.
void TfmTableStru::runScript(QPlainTextEdit* memo, QPushButton* button, std::function<void()> after)
{
    // A statement a step on the worker; a failed one does not stop the run. The button
    // stays off while its script runs.
    auto run = std::make_shared<ScriptRun>();
    // Shared with the job, which takes one statement from the front on each call.
    auto left = std::make_shared<QStringList>(scriptStatements(memo->toPlainText().split(QLatin1Char('\n'))));
    button->setEnabled(false);
    queue([this, run, left, button, after = std::move(after)]() -> std::optional<shell::StepRun::Step> {
        // When no statement is left the job reports: first the collected errors, then the button's
        // caption with the result.
        if (left->isEmpty()) {
            if (!run->errors.isEmpty())
                platform::showMessage(run->errors);
            // An empty result means nothing ran; otherwise any failure gives UNSUCCESFULL.
            const QString result = run->executed == 0 ? QString() : run->failed > 0 ? nizUnSucc : nizSucc;
            platform::showMessage(button->text() + QLatin1String("  ") + result);
            // after runs whatever the outcome, so the button states move on even when statements
            // failed.
            after();
            return std::nullopt;
        }
        // Counted before it runs, so executed includes the failed statements.
        const QString line = left->takeFirst();
        ++run->executed;
        quDyn->setSqlLines({line});
        return shell::StepRun::execute(quDyn, [run, line](const RunOutcome& outcome) {
            if (!outcome.ok)
                run->fail(line, outcome.errorMessage);
            return true;
        });
    });
}

void TfmTableStru::btDisableClick()
{
    // After disabling, only enabling is open: preparing and disabling again stay off until the
    // script that enables has run.
    runScript(ui->meBrisi, ui->btDisable, [this] {
        ui->btEnable->setEnabled(true);
        ui->btPrepare->setEnabled(false);
        ui->btDisable->setEnabled(false);
    });
}

void TfmTableStru::btEnableClick()
{
    // After enabling, preparing is open again and enabling is off.
    runScript(ui->meNazaj, ui->btEnable, [this] {
        ui->btEnable->setEnabled(false);
        ui->btPrepare->setEnabled(true);
    });
}

// ---------------------------------------------------------------------------------------
// Pop-up actions

QString TfmTableStru::currentTableDdl() const
{
    // Gives "alter table OWNER.TABLE " with a trailing space, ready for a clause to be added.
    return QLatin1String("alter table ") + shell::sqlName(currOwner) + QLatin1Char('.') +
           shell::sqlName(currTableName) + QLatin1Char(' ');
}

void TfmTableStru::constraintDrop()
{
    // Acts on the constraint in the row under the cursor; no row or an empty name does nothing.
    const int row = ui->sgConstraint->currentRow();
    if (row < 0 || !ui->sgConstraint->item(row, 0))
        return;
    // After a successful drop, btRefreshClick clears the memories and reloads the page.
    execDyn(currentTableDdl() + QLatin1String("drop constraint ") + shell::sqlName(ui->sgConstraint->item(row, 0)->text()),
            [this] { btRefreshClick(); });
}

void TfmTableStru::constraintMenuPopup()
{
    // The same captions in both languages.
    const int row = ui->sgConstraint->currentRow();
    // A row marked "ENABLED" offers Disable, and any other status offers Enable.
    if (row >= 0 && ui->sgConstraint->item(row, 3))
        ui->mmConsEnable->setText(ui->sgConstraint->item(row, 3)->text() == QLatin1String("ENABLED")
                                      ? QStringLiteral("Disable")
                                      : QStringLiteral("Enable"));
}

void TfmTableStru::constraintEnableDisable()
{
    const int row = ui->sgConstraint->currentRow();
    if (row < 0 || !ui->sgConstraint->item(row, 0))
        return;
    // The caption is the SQL verb. Example: "Disable" gives "alter table O.T disable constraint
    // C".
    const QString verb = ui->mmConsEnable->text();
    const QString name = ui->sgConstraint->item(row, 0)->text();
    // Only the row's status changes after success, with no reload of the grid.
    execDyn(currentTableDdl() + verb.toLower() + QLatin1String(" constraint ") + shell::sqlName(name),
            [this, row, name, verb] {
                // The row's status, unless the grid was loaded anew meanwhile.
                const QTableWidgetItem* shown = ui->sgConstraint->item(row, 0);
                // The name is checked again, since a reload may have put another constraint in
                // that row.
                if (QTableWidgetItem* status = ui->sgConstraint->item(row, 3); status && shown && shown->text() == name)
                    status->setText(verb == QLatin1String("Enable") ? QStringLiteral("ENABLED")
                                                                     : QStringLiteral("DISABLED"));
            });
}

void TfmTableStru::indexDrop()
{
    const int row = ui->sgIndex->currentRow();
    if (row < 0 || !ui->sgIndex->item(row, 0))
        return;
    // The index name is qualified with the current owner.
    execDyn(QLatin1String("drop index ") + shell::sqlName(currOwner) + QLatin1Char('.') +
                shell::sqlName(ui->sgIndex->item(row, 0)->text()),
            [this] { btRefreshClick(); });
}

void TfmTableStru::triggerEnable(bool enable)
{
    if (!quTrigg->isActive() || quTrigg->isEmpty())
        return;
    // The trigger comes from the list's current row and is qualified with the current owner; the
    // page reloads after success.
    execDyn(QLatin1String("alter trigger ") + shell::sqlName(currOwner) + QLatin1Char('.') +
                shell::sqlName(fieldText(quTrigg, "TRIGGER_NAME")) +
                (enable ? QLatin1String(" enable") : QLatin1String(" disable")),
            [this] { btRefreshClick(); });
}
