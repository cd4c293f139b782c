/*
 * A three-level master/detail browser. Level 1 is a free query with up to three variables, and
 * levels 2 and 3 are details linked to a chosen master table through its primary-key columns. The
 * query page edits one level at a time: currAction, currQuery and currGrid name that level. The
 * owner, table and column boxes are filled from dictionary datasets read on a worker, each read a
 * step that queueReads puts on steps_. A query that selects ROWID makes its level editable with
 * cached updates, which Commit applies across all three levels. Definitions are saved to .mdq
 * files and loaded by replaying each level through the Replay stages. filling_ keeps the box
 * signals quiet while code fills the boxes, and replaying_ is set for as long as a replay runs.
 */
#include "sqltools/mastDeta.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_mastDeta.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace masterdetail;

namespace {

// The window's datasets: the three levels (their text is set at run time) and the
// dictionary.
const shell::Statements statements = {
    {"quD1"},
    {"quD2"},
    {"quD3"},
    {"quUsers", {"SELECT USERNAME FROM ALL_USERS", "order by USERNAME"}},
    {"quTables", {"select table_name from all_tables", "where owner=:upor"}, {{"upor"}}},
    {"quTabCol",
     {"SELECT *  FROM  ALL_TAB_COLUMNS", "WHERE OWNER=:upor AND", "              TABLE_NAME= :tabela ",
      "order by column_id"},
     {{"upor"}, {"tabela"}}},
    {"quPKFields",
     {"select  pk.column_name,cl.data_type from all_cons_columns pk,all_tab_columns cl",
      "    where pk.owner=:upor and pk.constraint_name= ",
      "        (select constraint_name  from all_constraints",
      "            where owner=:upor and table_name=:tabela and constraint_type='P')",
      "    and cl.owner=:upor and cl.table_name=:tabela and cl.column_name=pk.column_name", "order by position"},
     {{"upor"}, {"tabela"}}},
    {"quPK", {"select table_name from all_tab_columns", "  where owner=:upor and column_name =:kolona"},
     {{"upor"}, {"kolona"}}},
};

// Filters use the "description|patterns" form of the file dialogs, and both match lower- and
// upper-case .mdq names.
const char* const kSaveFilter = "Master/Detail Files|*.mdq;*.MDQ";
const char* const kLoadFilter = "Master/Detail FILES |*.mdq;*.MDQ";
const char* const kDefaultExt = "MDQ";

// The toolbar shows icons; a button's text is its hint.
const shell::SlovenianText slovenianTexts[] = {
    {"", "Pregledovanje (\"master-detail\")"},
    {"tbLoad", "Naloži", "Naloži"},
    {"tbSave", "Shrani", "Shrani"},
    {"tbClear", "Počisti", "Počisti"},
    {"tbGrid", "Pregled", "Pregled"},
    {"tbD1", "Glavna poizvedba", "Glavna poizvedba"},
    {"tbD2", "Poizvedba 1", "Poizvedba 1"},
    {"tbD3", "Poizvedba 2", "Poizvedba 2"},
    {"tbExit", "Izhod", "Izhod"},
    {"laUser", "Upor.:"},
    {"laTabela", "Tabela"},
    {"laMaster", "Oče:"},
    {"btMastExecute", "&Izvedi"},
    {"tbCloseQuery", "&Zapri"},
    {"BtKolone", nullptr, "Izvedi"},
    {"btRefresh", "Osveži", "Osveži"},
    {"spCommit", "Potrdi", "Potrdi"},
    {"spRollback", "Prekliči", "Prekliči"},
};

// Each entry binds a member string to its English and Slovenian text, which applyLanguage sets.
// The %1 to %3 places are filled with arg where the message is shown.
const shell::MessageText<TfmMasterDetail> messageTexts[] = {
    {&TfmMasterDetail::nizErrVar, "VARIABLE MUST BEGIN WITH I(integer),S(string)!",
     "Prva črka spremenljivke je I(število),S(niz)!"},
    {&TfmMasterDetail::nizErrVarCount, "AT MOST THREE VARIABLES!", "Največ tri spremenljivke!"},
    {&TfmMasterDetail::nizErrInteger, "VARIABLE %1 MUST BE AN INTEGER!", "Spremenljivka %1 mora biti celo število!"},
    {&TfmMasterDetail::nizNoMdq, "%1 is not a master-detail file", "%1 ni datoteka poizvedb oče/otrok"},
    {&TfmMasterDetail::nizLoadFailed, "%1: the level %2 cannot be opened:\n%3",
     "%1: nivoja %2 ni mogoče odpreti:\n%3"},
    {&TfmMasterDetail::nizHashLine,
     "A query holds a line \"#\" alone: the file keeps the query only up to that line.",
     "Poizvedba vsebuje vrstico \"#\": datoteka jo ohrani le do te vrstice."},
    {&TfmMasterDetail::nizCommit, "Commit current transaction?", "Potrdi transakcijo?"},
    {&TfmMasterDetail::nizNoWrite, "Cannot write the file %1", "Datoteke %1 ni mogoče zapisati"},
};

}  // namespace

TfmMasterDetail::TfmMasterDetail(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmMasterDetail>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmMasterDetail"));
    ActiveControl = ui->tbD1;
    // Index k of these arrays is variable k. parseVariables shows only the first iQVariables pairs
    // and hides the rest.
    laGet_ = {ui->laGet1, ui->laGet2, ui->laGet3};
    edGet_ = {ui->edGet1, ui->edGet2, ui->edGet3};

    const QStyle* s = style();
    ui->tbLoad->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    ui->tbSave->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    ui->tbClear->setIcon(s->standardIcon(QStyle::SP_DialogResetButton));
    ui->tbGrid->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    ui->tbD1->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->tbD2->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    ui->tbD3->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    ui->tbHelp->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    ui->tbExit->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    ui->spLive->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    ui->spLive->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The dataset pointers are bound by name to the statements above. quD1 to quD3 get their SQL
    // only when a level is executed or replayed.
    makeStatements(statements, main.osOracle, {
        {&quD1, "quD1"}, {&quD2, "quD2"}, {&quD3, "quD3"}, {&quUsers, "quUsers"}, {&quTables, "quTables"},
        {&quTabCol, "quTabCol"}, {&quPKFields, "quPKFields"}, {&quPK, "quPK"}});
    const char* const models[] = {"dsD1", "dsD2", "dsD3"};
    for (int n = 1; n <= 3; ++n) {
        OracleDataSet* d = level(n);
        // grids_[n - 1] binds level n to its grid; its model becomes dsD1 to dsD3 below.
        grids_[size_t(n - 1)] = new shell::GridBinding(d, grid(n), QLatin1String(models[n - 1]), this);
        // Editing opens the way to Commit and Rollback; a level that opens or closes
        // changes what can be edited and shown.
        connect(d, &OracleDataSet::stateChanged, this, [this](OracleDataSet::State state) {
            // The buttons are only ever switched on here, on the first Edit or Insert. They go off
            // again through setTransactionButtons(false) after a commit or rollback.
            if ((state == OracleDataSet::State::Edit || state == OracleDataSet::State::Insert) &&
                !ui->spCommit->isEnabled())
                setTransactionButtons(true);
            updateLevelButtons();
            showDetails();
        });
    }
    // The details follow their masters on the worker.
    for (OracleDataSet* d : {quD2, quD3})
        d->setFollower([this](OracleDataSet& detail) { followMaster(detail); });
    // The models exist only once the bindings above are made, so they are taken after the loop.
    dsD1 = grids_[0]->model();
    dsD2 = grids_[1]->model();
    dsD3 = grids_[2]->model();
    ui->sgMastCol->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    shell::onClickGuarded(this, {{ui->tbD1, &TfmMasterDetail::tbD1Click}, {ui->tbD2, &TfmMasterDetail::tbD2Click},
                                 {ui->tbD3, &TfmMasterDetail::tbD3Click}});
    shell::onClick(this, {{ui->tbClear, &TfmMasterDetail::tbClearClick}, {ui->tbGrid, &TfmMasterDetail::tbGridClick},
                          {ui->tbHelp, &TfmMasterDetail::tbHelpClick}, {ui->tbSave, &TfmMasterDetail::tbSaveClick},
                          {ui->tbLoad, &TfmMasterDetail::tbLoadClick}, {ui->tbExit, &QWidget::close}});
    shell::onClickGuarded(this, {{ui->BtKolone, &TfmMasterDetail::BtKoloneClick}});
    // editTextChanged also fires when code sets the text. filling_ filters that out, so only
    // typing marks the table as changed and enables the columns button.
    connect(ui->cbTabela, &QComboBox::editTextChanged, this, [this] {
        if (filling_)
            return;
        tableChanged_ = true;
        ui->BtKolone->setEnabled(true);
    });
    // A new master chosen by the user relinks the level at once; filling the box in editLevel or
    // startLevel does not.
    connect(ui->cbMaster, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            linkToMaster();
    });
    connect(ui->sgMastCol, &QTableWidget::cellClicked, this, [this](int row) { sgMastColClick(row); });
    shell::onClick(this, {{ui->btMastExecute, &TfmMasterDetail::btMastExecuteClick},
                          {ui->tbCloseQuery, &TfmMasterDetail::tbCloseQueryClick},
                          {ui->spLive, &TfmMasterDetail::spLiveClick},
                          {ui->btRefresh, &TfmMasterDetail::btRefreshClick},
                          {ui->spCommit, &TfmMasterDetail::commitPressed},
                          {ui->spRollback, &TfmMasterDetail::rollbackPressed}});
    // Return in a variable field refreshes (the default button of the bar).
    for (QLineEdit* ed : edGet_)
        connect(ed, &QLineEdit::returnPressed, this, [this] { btRefreshClick(); });
    // The filter sees focus entering and leaving the two boxes, and the table box's requests for
    // its list.
    ui->cbTabela->installEventFilter(this);
    ui->cbMaster->installEventFilter(this);
    // Every read of the window goes through this one queue, so reads run one after another in the
    // order they were asked for.
    steps_ = new shell::StepRun(this);

    // Creation.
    applyLanguage();
    setTransactionButtons(false);
    showBottomBar();
    // editLevel switches to the query page and fills it from the empty level 1. The next line puts
    // the empty page in front, so a new window opens blank.
    editLevel(1);
    ui->pcMain->setCurrentWidget(ui->tsEmpty);
    // "*" is the column selection of a level whose columns were not picked.
    currMastCol = QStringLiteral("*");
    currWherePogoj.clear();
    aQuerry = {};
    showDetails();
    updateLevelButtons();
    // The owners into the Owner box, on the worker.
    queueReads({[this] { return std::optional(shell::StepRun::read(quUsers, [this] { takeUsers(); })); }});

    // The definitions last saved or loaded.
    if (!main.CurrentMDQInitDir.isEmpty() && !main.CurrentMDQLast.isEmpty()) {
        // A definition file is replayed only when both the remembered folder and name are set and
        // the file exists. A file that does not parse has its message shown by readDefinitions and
        // leaves the window empty.
        const QString path = main.CurrentMDQInitDir + main.CurrentMDQLast;
        if (QFileInfo::exists(platform::localPath(path))) {
            if (const std::optional<Definitions> levels = readDefinitions(path)) {
                aQuerry = *levels;
                replayLevels([this, path](const std::optional<LevelFailure>& failure) {
                    if (!failure)
                        return;
                    // Not again in the next browser: the file is no longer the one
                    // remembered.
                    clearAll();
                    main.CurrentMDQLast.clear();
                    reportLevelFailure(path, *failure);
                });
            }
        }
    }
}

TfmMasterDetail::~TfmMasterDetail()
{
    // The datasets close as they go, after this window's part of the object.
    for (OracleDataSet* d : {quD1, quD2, quD3}) {
        // After this, no stateChanged of a dataset reaches the dying window's lambdas, and no
        // detail calls followMaster.
        d->disconnect(this);
        d->setFollower({});
    }
}

void TfmMasterDetail::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

// Any n other than 1 or 2 gives level 3; callers pass 1 to 3.
OracleDataSet* TfmMasterDetail::level(int n) const { return n == 1 ? quD1 : n == 2 ? quD2 : quD3; }

QTableView* TfmMasterDetail::grid(int n) const { return n == 1 ? ui->dbgD1 : n == 2 ? ui->dbgD2 : ui->dbgD3; }

// ---------------------------------------------------------------------------------------
// Editing a level

void TfmMasterDetail::tbD1Click() { editLevel(1); }

void TfmMasterDetail::tbD2Click()
{
    // A detail level can be edited only while its master level is open.
    if (quD1->isActive())
        editLevel(2);
}

void TfmMasterDetail::tbD3Click()
{
    if (quD2->isActive())
        editLevel(3);
}

void TfmMasterDetail::editLevel(int n)
{
    // The page does not change while a read runs, so the boxes a running step reads from stay as
    // they are.
    if (isReading())
        return;
    currAction = n;
    currQuery = level(n);
    currGrid = grid(n);
    // The link condition is built again by takeKey once a master is chosen.
    currWherePogoj.clear();
    ui->pcMain->setCurrentWidget(ui->tsQuery);

    const LevelDef& def = aQuerry[size_t(n - 1)];
    // With filling_ set, the box handlers neither mark the table as changed nor relink the master
    // while the level's definition is put into the boxes.
    filling_ = true;
    ui->cbMaster->clear();
    ui->laMaster->setVisible(n > 1);
    ui->cbMaster->setVisible(n > 1);
    if (n > 1) {
        // Level 2 may follow only level 1's table, and level 3 may follow the tables of levels 1
        // and 2. Item 0 is always level 1's table, which takeKey relies on.
        ui->cbMaster->addItem(aQuerry[0].table);
        if (n == 3)
            ui->cbMaster->addItem(aQuerry[1].table);
        // A master not in the list gives index -1, and the box then shows nothing.
        ui->cbMaster->setCurrentIndex(ui->cbMaster->findText(def.master));
    }
    ui->cbUser->setCurrentText(def.owner);
    ui->cbTabela->setCurrentText(def.table);
    ui->meMastQuery->setText(def.query);
    // A new level defaults to the connected user's name in upper case as its owner.
    if (ui->cbUser->currentText().isEmpty())
        ui->cbUser->setCurrentText(main.connUser.toUpper());
    ui->sgMastCol->setRowCount(0);
    ui->sgMastCol->setVisible(!def.query.isEmpty());
    filling_ = false;
    // After filling, the table counts as unchanged, so the columns button stays off until the user
    // types a table.
    tableChanged_ = false;
    ui->BtKolone->setEnabled(false);
    if (!def.table.isEmpty())
        fillColumns();
    ui->meMastQuery->setFocus();
}

void TfmMasterDetail::cbTabelaEnter()
{
    // Only level 1 lists tables by owner; a detail's tables come from quPK, the tables that have
    // the master's key column.
    if (currAction != 1 || isReplaying())
        return;
    queueReads({[this] { return tablesRead(quTables, {{QStringLiteral("upor"), ui->cbUser->currentText()}}); }});
}

// ---------------------------------------------------------------------------------------
// The query page's reads

void TfmMasterDetail::queueReads(std::vector<ReadPart> parts, shell::StepRun::Finished finished)
{
    // The parts and the index are shared by every call of the producer below. Each call runs the
    // parts in turn: a part that returns no step did its work inline, and the next one is tried at
    // once. The first step found is handed to StepRun. When the parts run out, the producer ends
    // and finished is called. For example, with {keyRead, tablesRead} and no master, keyRead
    // returns nothing and tablesRead runs in the same call.
    auto left = std::make_shared<std::vector<ReadPart>>(std::move(parts));
    auto at = std::make_shared<size_t>(0);
    steps_->enqueue(
        [left, at]() -> std::optional<shell::StepRun::Step> {
            while (*at < left->size())
                if (std::optional<shell::StepRun::Step> step = (*left)[(*at)++]())
                    return step;
            return std::nullopt;
        },
        std::move(finished));
}

std::optional<shell::StepRun::Step>
TfmMasterDetail::tablesRead(OracleDataSet* list, const std::vector<std::pair<QString, QString>>& binds)
{
    prepareList(list, binds);
    return shell::StepRun::read(list, [this, list] { takeTables(list); });
}

void TfmMasterDetail::prepareList(OracleDataSet* list, const std::vector<std::pair<QString, QString>>& binds)
{
    // Closing first makes the new bind values take effect on the next open.
    list->close();
    for (const auto& [name, value] : binds)
        list->setVariable(name, value);
}

void TfmMasterDetail::takeUsers()
{
    QStringList users;
    for (quUsers->first(); !quUsers->eof(); quUsers->next())
        users.append(quUsers->field(0).asString());
    quUsers->close();
    // What the box shows stays.
    const QString shown = ui->cbUser->currentText();
    // addItems appends; the owners' list is read only once, from the constructor.
    ui->cbUser->addItems(users);
    ui->cbUser->setCurrentText(shown);
}

void TfmMasterDetail::takeTables(OracleDataSet* list)
{
    QStringList tables;
    for (list->first(); !list->eof(); list->next())
        tables.append(list->field(0).asString());
    list->close();
    const QString typed = ui->cbTabela->currentText();
    // The list is replaced without the change counting as typing, and the typed text is put back.
    filling_ = true;
    ui->cbTabela->clear();
    ui->cbTabela->addItems(tables);
    ui->cbTabela->setCurrentText(typed);
    filling_ = false;
    // The flag is cleared on every list that arrives. The popup opens only when the user asked for
    // the list while it was empty and the box still has the focus.
    if (std::exchange(tablesAskedFor_, false) && ui->cbTabela->hasFocus() && ui->cbTabela->count() > 0)
        ui->cbTabela->showPopup();
}

void TfmMasterDetail::BtKoloneClick()
{
    if (isReplaying())
        return;
    // The query is built again from the owner, the table and the link condition of the current
    // master.
    ui->meMastQuery->setLines(baseQuery(ui->cbUser->currentText(), ui->cbTabela->currentText(), currWherePogoj));
    currMastCol = QStringLiteral("*");
    fillColumns();
    ui->BtKolone->setEnabled(false);
    tableChanged_ = false;
}

void TfmMasterDetail::fillColumns()
{
    queueReads({[this] {
        prepareColumns();
        return std::optional(shell::StepRun::read(quTabCol, [this] { takeColumns(); }));
    }});
}

void TfmMasterDetail::prepareColumns()
{
    ui->sgMastCol->setRowCount(0);
    prepareList(quTabCol, {{QStringLiteral("upor"), ui->cbUser->currentText()},
                           {QStringLiteral("tabela"), ui->cbTabela->currentText()}});
}

void TfmMasterDetail::takeColumns()
{
    for (quTabCol->first(); !quTabCol->eof(); quTabCol->next()) {
        const int row = ui->sgMastCol->rowCount();
        ui->sgMastCol->insertRow(row);
        ui->sgMastCol->setItem(row, 0, new QTableWidgetItem(quTabCol->fieldByName(QStringLiteral("COLUMN_NAME")).asString()));
        ui->sgMastCol->setItem(row, 1, new QTableWidgetItem(quTabCol->fieldByName(QStringLiteral("DATA_TYPE")).asString()));
    }
    quTabCol->close();
    // The column grid stays hidden for a table whose columns were not found.
    ui->sgMastCol->setVisible(ui->sgMastCol->rowCount() > 0);
}

void TfmMasterDetail::sgMastColClick(int row)
{
    const QTableWidgetItem* item = ui->sgMastCol->item(row, 0);
    // The clicked name goes into the query's second line, so a query of fewer than two lines takes
    // no column.
    if (!item || ui->meMastQuery->lineCount() < 2)
        return;
    currMastCol = toggleColumn(ui->meMastQuery->line(1), item->text());
    ui->meMastQuery->setLine(1, currMastCol);
}

void TfmMasterDetail::linkToMaster()
{
    if (!isReplaying())
        queueReads({[this] { return keyRead(); }});
}

std::optional<shell::StepRun::Step> TfmMasterDetail::keyRead()
{
    // Cleared first, so a level 1 call, or a read that fails, leaves no key column for the tables'
    // read that follows in cbMasterExit.
    keyColumn_.clear();
    if (currAction == 1)
        return std::nullopt;
    prepareKey();
    // Without a master, quPKFields stays closed after prepareKey. takeKey then finds no key and
    // unlinks the level without a read.
    if (ui->cbMaster->currentText().isEmpty()) {
        keyColumn_ = takeKey();
        return std::nullopt;
    }
    return shell::StepRun::read(quPKFields, [this] { keyColumn_ = takeKey(); });
}

void TfmMasterDetail::prepareKey()
{
    // The level's old key variables go first, so takeKey declares only the new master's columns.
    currQuery->deleteVariables();
    prepareList(quPKFields, {{QStringLiteral("upor"), ui->cbUser->currentText()},
                             {QStringLiteral("tabela"), ui->cbMaster->currentText()}});
}

QString TfmMasterDetail::takeKey()
{
    // Without a master the key is not read: no key, no link.
    const QString master = ui->cbMaster->currentText();
    std::vector<KeyColumn> key;
    // quPKFields is active only after its read; a closed list gives an empty key.
    if (quPKFields->isActive()) {
        for (quPKFields->first(); !quPKFields->eof(); quPKFields->next())
            key.push_back({quPKFields->field(0).asString(), quPKFields->field(1).asString()});
        quPKFields->close();
    }
    OracleDataSet* d = currQuery;
    for (const KeyColumn& k : key)
        d->declareVariable(k.name, k.integer() ? VariableType::Integer : VariableType::String);
    // Detail I. follows the master; Detail II the master or Detail I., whichever table
    // was chosen (the first name of the list is the master's).
    OracleDataSet* masterSet = currAction == 2 || master == ui->cbMaster->itemText(0) ? quD1 : quD2;
    const MasterLink link = linkFor(key);
    // An empty key leaves the level without a master.
    d->setMaster(key.empty() ? nullptr : masterSet);
    d->setMasterFields(link.masterFields);
    d->setDetailFields(QString());
    // The condition is kept for baseQuery when the columns button builds the query again.
    currWherePogoj = link.where;
    // The first key column is the one quPK looks for in other tables.
    return key.empty() ? QString() : key.front().name;
}

void TfmMasterDetail::cbMasterExit()
{
    if (isReplaying())
        return;
    // The two parts run in order on the queue. The tables' read uses the key column that the first
    // part found, and it is skipped when none was found.
    queueReads({[this] { return keyRead(); },
                [this]() -> std::optional<shell::StepRun::Step> {
                    if (keyColumn_.isEmpty())
                        return std::nullopt;
                    return tablesRead(quPK, {{QStringLiteral("upor"), ui->cbUser->currentText()},
                                             {QStringLiteral("kolona"), keyColumn_}});
                }});
}

bool TfmMasterDetail::asksForTheList(QEvent* event) const
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F4 or Alt+Down asks for the list from the keyboard. With the mouse, only a left press
        // that the style places on the arrow asks for it.
        return key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
    }
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    QStyleOptionComboBox box;
    box.initFrom(ui->cbTabela);
    box.editable = ui->cbTabela->isEditable();
    box.subControls = QStyle::SC_All;
    return ui->cbTabela->style()->hitTestComplexControl(QStyle::CC_ComboBox, &box,
                                                         static_cast<QMouseEvent*>(event)->position().toPoint(),
                                                         ui->cbTabela) == QStyle::SC_ComboBoxArrow;
}

bool TfmMasterDetail::eventFilter(QObject* watched, QEvent* event)
{
    // Focus that returns from the box's own popup is not an entry, so closing the popup does not
    // read the table list again.
    if (event->type() == QEvent::FocusIn && watched == ui->cbTabela &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        guarded([this] { cbTabelaEnter(); });
    // The list is read after the box was entered: asked for while still empty, it
    // opens as soon as it is there.
    if (watched == ui->cbTabela && ui->cbTabela->count() == 0 && asksForTheList(event))
        tablesAskedFor_ = true;
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == ui->cbTabela)
            tablesAskedFor_ = false;
        // Leaving the table box after typing a new name builds that table's query and column grid,
        // as the columns button does.
        if (watched == ui->cbTabela && tableChanged_ && !ui->cbTabela->currentText().isEmpty())
            guarded([this] { BtKoloneClick(); });
        else if (watched == ui->cbMaster)
            guarded([this] { cbMasterExit(); });
    }
    return ToolWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Executing a level

void TfmMasterDetail::btMastExecuteClick()
{
    if (isReplaying())
        return;
    queueReads({[this]() -> std::optional<shell::StepRun::Step> {
        // Unsettled changes are committed or rolled back first. A commit that fails stops the
        // execution.
        if (!settlePendingChanges())
            return std::nullopt;
        if (const std::optional<QString> error = prepareLevel()) {
            platform::showMessage(*error);
            return std::nullopt;
        }
        return shell::StepRun::open(currQuery, [this](const RunOutcome& outcome) {
            const std::optional<QString> error = outcome.ok ? std::nullopt : std::optional(outcome.errorMessage);
            levelOpened(error);
            if (error)
                platform::showMessage(*error);
            return outcome.ok;
        });
    }});
}

std::optional<QString> TfmMasterDetail::parseVariables()
{
    // All three variable fields are hidden and emptied first, so a query with fewer variables
    // shows no stale ones.
    for (int k = 0; k < kMaxVariables; ++k) {
        laGet_[size_t(k)]->hide();
        edGet_[size_t(k)]->hide();
        edGet_[size_t(k)]->clear();
    }
    currQuery->deleteVariables();
    aQVariables.clear();
    iQVariables = 0;
    const VariableScan scan = scanVariables(ui->meMastQuery->textLf());
    if (scan.error != VariableScan::Error::None)
        return scan.error == VariableScan::Error::TooMany ? nizErrVarCount : nizErrVar;
    for (const QueryVariable& v : scan.variables) {
        // Each variable is declared with its initial value in the dataset and in its shown field.
        // iQVariables counts the pairs and indexes aQVariables together with edGet_.
        currQuery->declareVariable(v.name, v.integer ? VariableType::Integer : VariableType::String);
        currQuery->setVariable(v.name, v.initial());
        const size_t k = size_t(iQVariables);
        laGet_[k]->setText(v.label());
        edGet_[k]->setText(v.initial());
        laGet_[k]->show();
        edGet_[k]->show();
        aQVariables.append(v.name);
        ++iQVariables;
    }
    return std::nullopt;
}

std::optional<QString> TfmMasterDetail::prepareLevel()
{
    const int n = currAction;
    OracleDataSet* d = currQuery;
    d->close();
    // Only level 1 takes user variables; a detail's bind variables are its key columns, which
    // takeKey declares.
    if (n == 1) {
        if (std::optional<QString> error = parseVariables())
            return error;
    }
    const QString query = ui->meMastQuery->textLf();
    d->setSql(query);
    // A query that selects ROWID keeps cached updates and lets its grid edit; any other query
    // makes the grid read-only.
    const bool editable = selectsRowid(query);
    d->setCachedUpdates(editable);
    setEditable(n, editable);
    return std::nullopt;
}

void TfmMasterDetail::levelOpened(const std::optional<QString>& error)
{
    const int n = currAction;
    // The grid page shows only on success; a failure leaves the query page to correct.
    if (!error)
        ui->pcMain->setCurrentWidget(ui->tsGrid);
    // The definition is stored even when the open failed, so a save keeps the query as typed.
    // Level 1 has no master.
    aQuerry[size_t(n - 1)] = {ui->cbUser->currentText(), n == 1 ? QString() : ui->cbMaster->currentText(),
                             ui->cbTabela->currentText(), ui->meMastQuery->textLf()};
    showDetails();
    updateLevelButtons();
    if (n == 1)
        showBottomBar();
}

void TfmMasterDetail::setEditable(int n, bool editable)
{
    grid(n)->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
}

void TfmMasterDetail::showDetails()
{
    // A detail grid and its side panel appear only while that level's dataset is open.
    ui->dbgD2->setVisible(quD2->isActive());
    ui->paD1Ost->setVisible(quD2->isActive() || quD3->isActive());
    ui->dbgD3->setVisible(quD3->isActive());
    ui->paD2Ost->setVisible(quD3->isActive());
}

void TfmMasterDetail::showBottomBar() { ui->paBott->setVisible(iQVariables > 0); }

void TfmMasterDetail::updateLevelButtons()
{
    ui->tbD2->setEnabled(quD1->isActive());
    ui->tbD3->setEnabled(quD2->isActive());
}

void TfmMasterDetail::closeLevel(int n)
{
    OracleDataSet* d = level(n);
    d->close();
    d->deleteVariables();
    // The level is unlinked and its definition emptied; only level 1 owns the variable fields.
    d->setMaster(nullptr);
    d->setMasterFields(QString());
    d->setDetailFields(QString());
    aQuerry[size_t(n - 1)] = {};
    if (n == 1) {
        // The fields of the variables go with them.
        aQVariables.clear();
        iQVariables = 0;
        showBottomBar();
    }
    showDetails();
}

void TfmMasterDetail::tbCloseQueryClick()
{
    // Closing waits until no read runs and pending changes are settled.
    if (isReading() || !settlePendingChanges())
        return;
    closeLevel(currAction);
    ui->pcMain->setCurrentWidget(ui->tsGrid);
}

void TfmMasterDetail::spLiveClick()
{
    ui->meMastQuery->setText(main.postaviLiveQuery(this, ui->meMastQuery->textLf()));
}

// ---------------------------------------------------------------------------------------
// The bottom bar

void TfmMasterDetail::btRefreshClick()
{
    if (isReplaying())
        return;
    queueReads({[this]() -> std::optional<shell::StepRun::Step> {
        // The first variable declared Integer whose field is not integer text stops the refresh,
        // and the focus goes to that field.
        if (const int k = invalidVariable(); k >= 0) {
            platform::showMessage(nizErrInteger.arg(aQVariables[k]));
            edGet_[size_t(k)]->setFocus();
            return std::nullopt;
        }
        if (!settlePendingChanges())
            return std::nullopt;
        // The dataset is closed before the variables are set, so the read uses the new values.
        quD1->close();
        setVariablesFromFields();
        return shell::StepRun::read(quD1, [] {});
    }});
}

int TfmMasterDetail::invalidVariable() const
{
    for (int k = 0; k < iQVariables; ++k)
        if (quD1->variableType(aQVariables[k]) == VariableType::Integer && !isIntegerText(edGet_[size_t(k)]->text()))
            return k;
    return -1;
}

void TfmMasterDetail::setVariablesFromFields()
{
    // Values are trimmed, so " 10 " binds as "10".
    for (int k = 0; k < iQVariables; ++k)
        quD1->setVariable(aQVariables[k], edGet_[size_t(k)]->text().trimmed());
}

void TfmMasterDetail::setTransactionButtons(bool on)
{
    ui->spCommit->setEnabled(on);
    ui->spRollback->setEnabled(on);
}

void TfmMasterDetail::commitChanges()
{
    // Cached updates of all three levels go to the database before the commit.
    main.osOracle->applyUpdates({quD1, quD2, quD3}, true);
    setTransactionButtons(false);
    main.osOracle->commit();
}

bool TfmMasterDetail::discardChanges()
{
    // Each cancel is tried on its own, so one level that fails does not keep the others' changes.
    for (OracleDataSet* d : {quD1, quD2, quD3}) {
        try {
            d->cancelUpdates();
        } catch (...) {
        }
    }
    bool inTransaction = false;
    try {
        // The transaction state is read before the rollback ends it. The result is false when the
        // session cannot say.
        inTransaction = main.osOracle->inTransaction();
        main.osOracle->rollback();
    } catch (...) {
    }
    setTransactionButtons(false);
    return inTransaction;
}

// Commit and Rollback wait behind the reads already queued, so they never cut into a running step.
void TfmMasterDetail::commitPressed() { afterReads([this] { spCommitClick(); }); }

void TfmMasterDetail::rollbackPressed() { afterReads([this] { spRollbackClick(); }); }

void TfmMasterDetail::afterReads(std::function<void()> work)
{
    // The work runs inline when its turn comes and adds no read.
    queueReads({[work = std::move(work)]() -> std::optional<shell::StepRun::Step> {
        work();
        return std::nullopt;
    }});
}

void TfmMasterDetail::followMaster(OracleDataSet& detail)
{
    // The newest record wins: a read for one the user has left is not waited for.
    if (followed_ && !followed_->onMastersRecord() && !std::exchange(followBroken_, true))
        main.osOracle->breakExecution();
    const int n = &detail == quD2 ? 2 : 3;
    // At most one follow per level waits in the queue, so a quick run of master moves gives one
    // read, for the record reached last.
    if (std::exchange(followQueued_[size_t(n - 1)], true))
        return;
    queueReads({[this, n]() -> std::optional<shell::StepRun::Step> {
        // Cleared when the follow runs, so a later move queues a new one.
        followQueued_[size_t(n - 1)] = false;
        OracleDataSet* d = level(n);
        // Read for the record the master is on now; nothing when it was read, closed or
        // its master closed meanwhile.
        if (!d->awaitsMaster())
            return std::nullopt;
        // followed_ marks the running follow for the break check above, until its outcome arrives.
        followed_ = d;
        followBroken_ = false;
        return shell::StepRun::open(d, [this, d](const RunOutcome& outcome) {
            followed_ = nullptr;
            // A read broken because the master moved on says nothing.
            if (!outcome.ok && d->onMastersRecord())
                platform::showMessage(outcome.errorMessage);
            return outcome.ok;
        });
    }});
}

void TfmMasterDetail::spCommitClick()
{
    guarded([this] { commitChanges(); });
}

void TfmMasterDetail::spRollbackClick()
{
    // Changes a detail sent before it followed its master show as sent until the open
    // levels are read again: after the reads asked for before, on the worker. The master
    // comes back at its record, and its open details follow it as they do when it moves.
    if (!discardChanges() || !quD1->isActive())
        return;
    queueReads({[this]() -> std::optional<shell::StepRun::Step> {
        // Closed meanwhile: nothing shows what was rolled back.
        if (!quD1->isActive())
            return std::nullopt;
        // Reading level 1 again brings it back at its record, and its open details follow it.
        return shell::StepRun::refresh(quD1, [](const RunOutcome& outcome) {
            if (!outcome.ok)
                platform::showMessage(outcome.errorMessage);
            return outcome.ok;
        });
    }});
}

bool TfmMasterDetail::anyPending() const
{
    for (const OracleDataSet* d : {quD1, quD2, quD3}) {
        const bool editing = d->state() == OracleDataSet::State::Edit || d->state() == OracleDataSet::State::Insert;
        // A level is pending when it has cached updates, or when its record is in Edit or Insert
        // with changes not yet posted.
        if (d->updatesPending() || (editing && d->isModified()))
            return true;
    }
    return false;
}

bool TfmMasterDetail::settlePendingChanges()
{
    if (!anyPending())
        return true;
    // Yes commits, and a failed commit returns false to stop the caller. No rolls back and lets
    // the caller go on.
    if (messageDialogYes(nizCommit, platform::DialogType::Notice))
        return guarded([this] { commitChanges(); });
    spRollbackClick();
    return true;
}

bool TfmMasterDetail::jeVTransakciji(const QString& ime)
{
    // True for the logon database's name, in any case, while Commit is enabled.
    return main.osOracle->logonDatabase().toUpper() == ime.toUpper() && ui->spCommit->isEnabled();
}

void TfmMasterDetail::endTransaction(bool commit)
{
    if (commit)
        commitChanges();
    else
        spRollbackClick();
}

bool TfmMasterDetail::FormCloseQuery()
{
    // Closes at once when disconnected, or when nothing is pending and Commit is off.
    if (!main.osOracle->isConnected() || !(anyPending() || ui->spCommit->isEnabled()))
        return true;
    if (messageDialogYes(nizCommit, platform::DialogType::Notice))
        return guarded([this] { commitChanges(); });  // a failed commit keeps the window open
    // No discards without reading again, as the window is closing.
    discardChanges();
    return true;
}

// ---------------------------------------------------------------------------------------
// The toolbar

void TfmMasterDetail::tbGridClick() { ui->pcMain->setCurrentWidget(ui->tsGrid); }

void TfmMasterDetail::tbHelpClick() { ui->pcMain->setCurrentWidget(ui->tsHelp); }

void TfmMasterDetail::tbClearClick()
{
    if (isReading() || !settlePendingChanges())
        return;
    clearAll();
}

void TfmMasterDetail::clearAll()
{
    currWherePogoj.clear();
    // Details close before their masters, from 3 to 1.
    for (int n = 3; n >= 1; --n)
        closeLevel(n);
    aQuerry = {};
    for (OracleDataSet* d : {quD1, quD2, quD3})
        d->clearSql();
    ui->pcMain->setCurrentWidget(ui->tsEmpty);
}

// ---------------------------------------------------------------------------------------
// The definition file

void TfmMasterDetail::tbSaveClick()
{
    const QString path = platform::saveFileName({QString(), main.CurrentMDQInitDir, QLatin1String(kSaveFilter),
                                                 QLatin1String(kDefaultExt), QString()});
    if (!path.isEmpty())
        saveMdqFile(path);
}

bool TfmMasterDetail::saveMdqFile(const QString& path)
{
    // The warning does not stop the save: the query is written and kept up to the "#" line.
    if (std::any_of(aQuerry.begin(), aQuerry.end(), [](const LevelDef& d) { return hasHashLine(d.query); }))
        platform::showMessage(nizHashLine);
    rememberFile(path);
    if (!platform::writeTextLines(path, mdqLines(aQuerry))) {
        platform::showMessage(nizNoWrite.arg(platform::displayPath(path)));
        return false;
    }
    return true;
}

void TfmMasterDetail::rememberFile(const QString& path)
{
    main.FileDirName(platform::displayPath(path), main.CurrentMDQLast, main.CurrentMDQInitDir);
}

void TfmMasterDetail::tbLoadClick()
{
    if (isReading())
        return;
    const QString path = platform::openFileName({QString(), main.CurrentMDQInitDir, QLatin1String(kLoadFilter),
                                                 QLatin1String(kDefaultExt), QString()});
    if (!path.isEmpty())
        loadMdqFile(path);
    // The grid page shows even when the dialog was cancelled.
    ui->pcMain->setCurrentWidget(ui->tsGrid);
}

std::optional<Definitions> TfmMasterDetail::readDefinitions(const QString& path)
{
    const std::optional<QStringList> lines = platform::readTextLines(path);
    // A file that cannot be read and one that does not parse give the same message and no
    // definitions.
    std::optional<Definitions> levels = lines ? parseMdq(*lines) : std::nullopt;
    if (!levels)
        platform::showMessage(nizNoMdq.arg(platform::displayPath(path)));
    return levels;
}

void TfmMasterDetail::loadMdqFile(const QString& path)
{
    // Set false first, so any early return reports that no file was loaded.
    mdqLoaded_ = false;
    if (isReading())
        return;
    // The file is read whole before anything changes.
    const std::optional<Definitions> levels = readDefinitions(path);
    // A file that is not a definition file, or a commit that fails, changes nothing.
    if (!levels || !settlePendingChanges())
        return;
    // The open definitions and the values typed for level 1's variables are kept, to reopen them
    // if the file's levels fail.
    const Definitions previous = aQuerry;
    QStringList values;
    for (int k = 0; k < iQVariables; ++k)
        values << edGet_[size_t(k)]->text();
    clearAll();
    // The bar stays hidden until the replay has opened level 1 and shown its variables.
    ui->paBott->hide();
    aQuerry = *levels;
    replayLevels([this, path, previous, values](const std::optional<LevelFailure>& failure) {
        if (!failure) {
            // The file is remembered only when all of its levels opened.
            rememberFile(path);
            mdqLoaded_ = true;
            return;
        }
        // The levels that were open stay: the file's go and those are opened again, with
        // the values the user had typed for their variables.
        clearAll();
        aQuerry = previous;
        replayLevels(
            [this, path, failed = *failure](const std::optional<LevelFailure>&) {
                ui->pcMain->setCurrentWidget(ui->tsGrid);
                reportLevelFailure(path, failed);
            },
            values);
    });
}

void TfmMasterDetail::reportLevelFailure(const QString& path, const LevelFailure& failure)
{
    // A read that could not start has said why.
    if (failure.message.isEmpty())
        return;
    const QToolButton* levelButtons[] = {ui->tbD1, ui->tbD2, ui->tbD3};
    // The level is named by its toolbar button's tooltip.
    platform::showMessage(
        nizLoadFailed.arg(platform::displayPath(path), levelButtons[failure.level - 1]->toolTip(), failure.message));
}

// The replay of the levels: per level its master's key (levels 2 and 3), the tables that
// have the key's first column, the table's columns, then the level itself, each read a
// step on the worker.
struct TfmMasterDetail::Replay {
    // For each level the stages run in this order. Level 1 skips Key and Tables.
    enum class Stage { NextLevel, Key, Tables, Columns, Open };
    Definitions levels;
    QStringList values;  // for the master's variables
    int n = 0;           // the level under way
    Stage stage = Stage::NextLevel;
    QString keyColumn;  // the first column of the master's key
    std::optional<LevelFailure> failure;

    // Takes a read's outcome: go on?
    bool read(const RunOutcome& outcome)
    {
        // A failure records the level under way and stops the loop in replayStep.
        if (!outcome.ok)
            failure = LevelFailure{n, outcome.errorMessage};
        return outcome.ok;
    }
};

void TfmMasterDetail::replayLevels(Replayed then, const QStringList& values)
{
    auto replay = std::make_shared<Replay>();
    // The replay works from a copy, so definitions of levels that fail are not lost.
    replay->levels = aQuerry;
    replay->values = values;
    filling_ = true;
    // startLevel adds each level's table to the master box, so the box is built anew level by
    // level.
    ui->cbMaster->clear();
    filling_ = false;
    replaying_ = true;
    steps_->enqueue([this, replay] { return replayStep(replay); },
             [this, replay, then = std::move(then)](bool completed) {
                 replaying_ = false;
                 // A read that could not start, or a stop, ends the replay as a
                 // failure does.
                 if (!completed && !replay->failure)
                     replay->failure = LevelFailure{std::max(replay->n, 1), QString()};
                 // All the file's definitions stay, opened or not, and level 1 becomes the current
                 // level.
                 aQuerry = replay->levels;
                 currAction = 1;
                 currQuery = quD1;
                 currGrid = ui->dbgD1;
                 showBottomBar();
                 updateLevelButtons();
                 if (then)
                     then(replay->failure);
             });
}

std::optional<shell::StepRun::Step> TfmMasterDetail::replayStep(const std::shared_ptr<Replay>& replay)
{
    using Stage = Replay::Stage;
    Replay& r = *replay;
    // Stages that need no read run inline in this loop. The first stage that needs a read returns
    // its step, and StepRun calls again after the step's callback.
    while (!r.failure) {
        switch (r.stage) {
        case Stage::NextLevel:
            // Levels with no owner or no query are skipped. For example, with levels 2 and 3
            // defined but level 1 empty, n goes straight to 2.
            do
                ++r.n;
            while (r.n <= 3 && (r.levels[size_t(r.n - 1)].owner.isEmpty() || r.levels[size_t(r.n - 1)].query.isEmpty()));
            if (r.n > 3)
                return std::nullopt;
            startLevel(r);
            r.stage = r.n > 1 ? Stage::Key : Stage::Columns;
            break;
        case Stage::Key:
            // Linked as when the Master box is left.
            prepareKey();
            r.stage = Stage::Tables;
            // Without a master, takeKey finds no key, and the Tables stage then has nothing to
            // look for.
            if (ui->cbMaster->currentText().isEmpty()) {
                r.keyColumn = takeKey();
                break;
            }
            // The key is taken only from a read that succeeded; a failure ends the replay.
            return shell::StepRun::open(quPKFields, [this, replay](const RunOutcome& outcome) {
                if (replay->read(outcome))
                    replay->keyColumn = takeKey();
                return outcome.ok;
            });
        case Stage::Tables:
            r.stage = Stage::Columns;
            if (r.keyColumn.isEmpty())
                break;
            // quPK lists the owner's tables that have the key column, for the table box.
            prepareList(quPK, {{QStringLiteral("upor"), ui->cbUser->currentText()}, {QStringLiteral("kolona"), r.keyColumn}});
            return shell::StepRun::open(quPK, [this, replay](const RunOutcome& outcome) {
                if (replay->read(outcome))
                    takeTables(quPK);
                return outcome.ok;
            });
        case Stage::Columns:
            // The column grid, without the query built again.
            prepareColumns();
            r.stage = Stage::Open;
            return shell::StepRun::open(quTabCol, [this, replay](const RunOutcome& outcome) {
                if (replay->read(outcome))
                    takeColumns();
                return outcome.ok;
            });
        case Stage::Open:
            r.stage = Stage::NextLevel;
            // Level 1 parses its variables, and their fields show the initial values.
            if (r.n == 1) {
                // Executed as Execute does, with the variables' fields.
                if (std::optional<QString> error = prepareLevel()) {
                    r.failure = LevelFailure{1, *error};
                    return std::nullopt;
                }
                // The kept values go back only when their count matches the file's variables. They
                // reach the dataset only when every Integer field holds an integer; otherwise the
                // initial values bind.
                if (!r.values.isEmpty() && r.values.size() == iQVariables) {
                    for (int k = 0; k < iQVariables; ++k)
                        edGet_[size_t(k)]->setText(r.values[k]);
                    if (invalidVariable() < 0)
                        setVariablesFromFields();
                }
            } else {
                // A detail's definition is stored here; level 1's is stored by levelOpened.
                aQuerry[size_t(r.n - 1)] = r.levels[size_t(r.n - 1)];
            }
            return shell::StepRun::open(currQuery, [this, replay](const RunOutcome& outcome) {
                replay->read(outcome);
                if (replay->n == 1)
                    levelOpened(outcome.ok ? std::nullopt : std::optional<QString>(outcome.errorMessage));
                showDetails();
                return outcome.ok;
            });
        }
    }
    return std::nullopt;
}

void TfmMasterDetail::startLevel(Replay& replay)
{
    const int n = replay.n;
    const LevelDef& def = replay.levels[size_t(n - 1)];
    currAction = n;
    currQuery = level(n);
    currGrid = grid(n);
    OracleDataSet* d = currQuery;
    // The level is prepared as editLevel and prepareLevel do, but from the stored definition and
    // without parsing variables.
    d->close();
    const bool editable = selectsRowid(def.query);
    d->setCachedUpdates(editable);
    setEditable(n, editable);
    filling_ = true;
    ui->meMastQuery->setText(def.query);
    d->setSql(def.query);
    ui->cbUser->setCurrentText(def.owner);
    ui->cbTabela->setCurrentText(def.table);
    // This level's own table joins the master box, after the tables of the levels replayed before
    // it. Item 0 stays level 1's table, as takeKey needs.
    ui->cbMaster->addItem(def.table);
    // The link condition is taken back from the stored query instead of being built.
    currWherePogoj = whereOf(def.query);
    ui->laMaster->setVisible(n > 1);
    ui->cbMaster->setVisible(n > 1);
    if (n > 1) {
        int at = ui->cbMaster->findText(def.master);
        // A master that is not among the replayed tables is added, so it still shows and can be
        // read.
        if (at < 0) {
            ui->cbMaster->addItem(def.master);
            at = ui->cbMaster->count() - 1;
        }
        ui->cbMaster->setCurrentIndex(at);
    }
    filling_ = false;
}
