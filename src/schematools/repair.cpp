/*
 * A tool window for checking a damaged table and saving its rows, run as a chain of steps on a
 * worker through shell::StepRun. A check (btOsveziClick) sets the current table p_trenTabela, its
 * primary-key index and a row count. The other buttons build on that state: the manual method
 * bisects for the first unreadable row, copies the rows before it into a new table, or adds rows
 * through an index, and the DBMS_REPAIR method binds owner and table into fixed PL/SQL blocks.
 * Each handler hands StepRun a generator that returns the next step or nothing, with a shared_ptr
 * holding the state between calls, and only one run can last at a time.
 */
#include "schematools/repair.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "schematools/repairlogic.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "shell/textops.h"
#include "ui_repair.h"

#include <algorithm>
#include <QIntValidator>
#include <QStyle>
#include <QTabBar>

namespace {

// Creates the repair and orphan-key administration tables in tablespace USERS; the constructor
// runs it only for a SYS connection.
const QString adminTablesBlock = QStringLiteral(
    "BEGIN    Dbms_Repair.Admin_Tables (    table_name => 'REPAIR_TABLE',    table_type => Dbms_Repair.Repair_Table,  "
    "  action => Dbms_Repair.Create_Action,    tablespace => 'USERS');  Dbms_Repair.Admin_Tables (    table_name => "
    "'ORPHAN_KEY_TABLE',    table_type => Dbms_Repair.Orphan_Table,    action => Dbms_Repair.Create_Action,    "
    "tablespace => 'USERS');END;");

// The owner (upor) and table (tabela) bind variables shared by all the DBMS_REPAIR statements.
const std::vector<shell::StatementVariable> repairVariables = {{"upor"}, {"tabela"}};

// Copies the shared variables and appends an integer out-bind named result, which the handlers
// read back through variableText after the block has run.
std::vector<shell::StatementVariable> withResult(const char* result)
{
    std::vector<shell::StatementVariable> v = repairVariables;
    v.push_back({result, VariableType::Integer, nullptr, ora::BindDirection::Out});
    return v;
}

// Each entry is a statement name, its SQL lines and its variables. quFindErrorRepair and
// quIndexError are built from the same block with the out-variable napak, and quFixCorrupted with
// popravljeno. quDyn and quDSDyn have no text, because each step sets theirs before it runs.
const shell::Statements statements = {
    {"quPK",
     {"select * from  DBA_INDEXES where owner=:lastnik and table_name=:tabela ",
      " and  (index_name like 'PK_%' or index_name like '%_PK')"},
     {{"lastnik"}, {"tabela"}}},
    {"quPKKljuc",
     {"select * from  DBA_IND_COLUMNS where index_owner=:lastnik and index_name=:konstraint", "order by column_position"},
     {{"lastnik"}, {"konstraint"}}},
    {"quFindErrorRepair", repair::fixCorruptBlocksBlock(QStringLiteral("napak")), withResult("napak")},
    {"quFixCorrupted", repair::fixCorruptBlocksBlock(QStringLiteral("popravljeno")), withResult("popravljeno")},
    {"quIndexError", repair::fixCorruptBlocksBlock(QStringLiteral("napak")), withResult("napak")},
    {"quFreelists",
     {"begin", "  Dbms_Repair.Rebuild_Freelists(schema_name => :upor, object_name => :tabela,",
      "    object_type => Dbms_Repair.Table_Object);", "end;"},
     repairVariables},
    {"quSkipCorruptBlocks",
     {"begin", "  Dbms_Repair.Skip_Corrupt_Blocks(schema_name => :upor, object_name => :tabela,",
      "    object_type => Dbms_Repair.Table_Object, flags => Dbms_Repair.Skip_Flag);", "end;"},
     repairVariables},
    {"quDyn"},
    {"quDSDyn"},
};

// Slovenian captions by control name, applied by applyLanguage when main.slovenian() holds.
const shell::SlovenianText slovenianTexts[] = {
    {"", "Popravi tabelo"},
    {"laOwner", "Lastnik:"},
    {"laTabela", "Tabela:"},
    {"btKonec", "Konec"},
    {"btFindError", "Išči napake"},
    {"btFIndErrorRepair", "Išči napake"},
    {"tsCopy", "Ročna metoda"},
    {"tsRepair", "DBMS_REPAIR metoda"},
    {"laNovaTabela", "Nova tabela:"},
    {"btCreateNew", "Kreiranje nove tabele"},
    {"laUseIndex", "Uporabi index:"},
    {"btAddRec", "Dodaj zapise"},
    {"laRepaired", "Popravljenih zapisov:"},
};

// Each message member with its English and its Slovenian text; applyLanguage sets the member to
// the text of the current language.
const shell::MessageText<TfmRepairTable> messageTexts[] = {
    {&TfmRepairTable::nizNotExists, "Table does not exists", "Tabela ne obstaja"},
    {&TfmRepairTable::nizCount, "Counting", "Štetje zapisov"},
    {&TfmRepairTable::nizDel, "Deleting records", "Brisanje zapisov"},
    {&TfmRepairTable::nizNiNi, "No parameters", "Pomanjkljivi podatki"},
    {&TfmRepairTable::nizCopy, "Copying records", "Kopiranje ostalih zapisov"},
    {&TfmRepairTable::nizCopyEnd, "End of copying records", "Kopiranje zapisov končano"},
    {&TfmRepairTable::nizCrEnd, "End of creating table", "Tabela je kreirana"},
    {&TfmRepairTable::nizPoprIndex, "Some of indexes are broken !", "Nekateri indexi na tabeli so pokvarjeni !"},
    {&TfmRepairTable::nizNoError, "Every row can be read", "Vsi zapisi so berljivi"},
    {&TfmRepairTable::nizCommitFirst, "Commit current transaction?", "Potrdi transakcijo?"},
    {&TfmRepairTable::nizNotDeleted, "The new table holds the copied rows, but they could not be deleted from the damaged "
                                     "table; nothing was deleted.",
     "Nova tabela vsebuje kopirane zapise, vendar jih ni bilo mogoče brisati iz pokvarjene tabele; nič ni "
     "brisano."},
};

}  // namespace

TfmRepairTable::TfmRepairTable(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmRepairTable>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it
    ActiveControl = ui->edTabela;
    for (QLineEdit* field : {ui->edUser, ui->edTabela, ui->edNewTable, ui->edUseIndex, ui->edIndexFields})
        shell::typedInCapitals(field);
    // A row number the user can type is limited to 1..999999999, which keeps it positive.
    ui->edRownum->setValidator(new QIntValidator(1, 999999999, ui->edRownum));
    ui->btOsvezi->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    // Binds each statement member to the statement of the same name, on the main Oracle session.
    makeStatements(statements, main.osOracle,
                   {{&quPK, "quPK"}, {&quPKKljuc, "quPKKljuc"}, {&quFindErrorRepair, "quFindErrorRepair"},
                    {&quFixCorrupted, "quFixCorrupted"}, {&quIndexError, "quIndexError"}, {&quFreelists, "quFreelists"},
                    {&quSkipCorruptBlocks, "quSkipCorruptBlocks"}, {&quDyn, "quDyn"}, {&quDSDyn, "quDSDyn"}});
    steps_ = new shell::StepRun(this);

    // A button pressed while a run lasts does nothing: one run at a time.
    const auto on = [this](QPushButton* button, void (TfmRepairTable::*handler)()) {
        // The check runs when the click arrives, not when the connection is made, so each button
        // is refused while any run lasts.
        connect(button, &QPushButton::clicked, this, [this, handler] {
            if (!isRunning())
                guarded([this, handler] { (this->*handler)(); });
        });
    };
    on(ui->btOsvezi, &TfmRepairTable::btOsveziClick);
    // Return in either field clicks btOsvezi, so it passes through the same guard against a second
    // run.
    for (QLineEdit* field : {ui->edUser, ui->edTabela})
        connect(field, &QLineEdit::returnPressed, ui->btOsvezi, &QPushButton::click);
    on(ui->btFindError, &TfmRepairTable::btFindErrorClick);
    on(ui->btCreateNew, &TfmRepairTable::btCreateNewClick);
    on(ui->btAddRec, &TfmRepairTable::btAddRecClick);
    on(ui->btFIndErrorRepair, &TfmRepairTable::btFIndErrorRepairClick);
    on(ui->btFix, &TfmRepairTable::btFixClick);
    // Konec is connected without the isRunning check.
    shell::onClick(this, {{ui->btKonec, &QWidget::close}});

    applyLanguage();
    ui->edUser->setText(main.currOwner.toUpper());
    for (QLabel* label : {ui->laTrenutna, ui->laPK, ui->laPKKljuc, ui->laZapisi, ui->laNapaka, ui->laStatus, ui->laPoprZap, ui->laPoprIndex})
        label->clear();
    // The method pages can be chosen after the first good check.
    ui->pcRepair->setCurrentWidget(ui->tsEmpty);
    ui->pcRepair->tabBar()->hide();

    if (main.connUser.toUpper() == QLatin1String("SYS")) {
        // The administration tables, on the worker; a failure says they are there already.
        quDyn->setSql(adminTablesBlock);
        // The report returns true whatever the outcome, so a failure shows no message and does not
        // stop the step runner.
        steps_->start(shell::StepRun::execute(quDyn, [](const RunOutcome&) { return true; }));
    } else {
        // Other users cannot use the DBMS_REPAIR search; btFix stays enabled.
        ui->btFIndErrorRepair->setEnabled(false);
    }
}

TfmRepairTable::~TfmRepairTable() = default;

void TfmRepairTable::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

void TfmRepairTable::showStatus(const QString& text) { ui->laStatus->setText(text); }

// True once a check has found the table and shown the tab bar.
bool TfmRepairTable::methodsShown() const { return !ui->pcRepair->tabBar()->isHidden(); }

bool TfmRepairTable::isRunning() const { return steps_->isRunning(); }

namespace {

// A step's outcome: the server's message is shown when it failed.
bool succeeded(const RunOutcome& outcome)
{
    // Returns the outcome unchanged, so a failed step both shows its message and ends the run.
    if (!outcome.ok)
        platform::showMessage(outcome.errorMessage);
    return outcome.ok;
}

// A step that opens one of the owner's dictionary reads (variable "lastnik") with one more
// variable; read takes what it found before the dataset is closed again. A failure is
// shown and ends the run.
shell::StepRun::Step ownersStep(OracleDataSet* dataSet, const QString& owner, const char* variable,
                                const QString& value, std::function<void()> read)
{
    // The dataset is closed before its variables change, so the open below runs with the new owner
    // and value.
    dataSet->close();
    dataSet->setVariable(QStringLiteral("lastnik"), owner);
    dataSet->setVariable(QLatin1String(variable), value);
    return shell::StepRun::open(dataSet, [dataSet, read = std::move(read)](const RunOutcome& outcome) {
        if (!succeeded(outcome))
            return false;
        // read runs only after a successful open; the dataset is closed after it so that the next
        // step can reuse it.
        read();
        dataSet->close();
        return true;
    });
}

// Whether the table is there, by what reading its first row came to: it reads, or reading
// it fails for another reason than a missing table (a damaged first row is what the
// window is for).
bool tableIsThere(int failure)
{
    // Only the listed error codes count as a missing table. 0 (the read worked) and any other
    // code, such as -1 for a failure without a code, count as present.
    static const int missing[] = {942, 903, 980, 1031};
    return std::find(std::begin(missing), std::end(missing), failure) == std::end(missing);
}

}  // namespace

// A query opened on the worker; then hears 0 when it opened (its first rows read), else
// the server's error code.
shell::StepRun::Step TfmRepairTable::readStep(const QString& sql, std::function<bool(int failure)> then)
{
    // quDSDyn is shared by readStep and countStep, so it is closed before its text changes.
    quDSDyn->close();
    quDSDyn->setSql(sql);
    return shell::StepRun::open(quDSDyn, [this, then = std::move(then)](const RunOutcome& outcome) {
        quDSDyn->close();
        // A failure without a server code becomes -1, so that a failure never reads as 0. The
        // value then returns decides whether the run goes on.
        return then(outcome.ok ? 0 : (outcome.errorCode ? outcome.errorCode : -1));
    });
}

// A count of the table on the worker; then hears whether it counted.
shell::StepRun::Step TfmRepairTable::countStep(const QString& sql, std::function<void(bool counted)> then)
{
    quDSDyn->close();
    quDSDyn->setSql(sql);
    return shell::StepRun::open(quDSDyn, [this, then = std::move(then)](const RunOutcome& outcome) {
        if (outcome.ok) {
            // VSEH is the alias given to count(*) in the SQL that callers pass.
            p_zapisov = int(quDSDyn->fieldByName(QStringLiteral("VSEH")).asInteger());
            ui->laZapisi->setText(QString::number(p_zapisov));
        }
        quDSDyn->close();
        then(outcome.ok);
        // Always true: a failed count never ends the run, and then decides the next stage.
        return true;
    });
}

// The session's transaction ended on the worker: committed, or rolled back.
shell::StepRun::Step TfmRepairTable::endTransactionStep(bool commit, shell::StepRun::Report report)
{
    // Commits or rolls back on the session as a worker step; report decides whether the run goes
    // on.
    OracleSession* session = main.osOracle;
    return shell::StepRun::work(
        session, [session, commit] { commit ? session->commit() : session->rollback(); }, std::move(report));
}

void TfmRepairTable::btOsveziClick()
{
    ui->btCreateNew->setEnabled(false);
    P_nizPK.clear();
    p_nizPKKljuc.clear();
    p_napaka = 0;
    ui->laNapaka->clear();
    // Each part goes through shell::sqlName. The result is the table name every later statement
    // uses, and it is cleared when the table is missing.
    p_trenTabela = shell::sqlName(ui->edUser->text()) + u'.' + shell::sqlName(ui->edTabela->text());
    // The raw table text, kept for checkedTableName, which indexHint and addRecordsBlock are
    // given.
    checkedTable_ = ui->edTabela->text();
    ui->edUseIndex->clear();
    ui->edIndexFields->clear();
    // Both flags start true; a failed plain count clears p_tabelaOK, and a failed count through
    // the index clears p_pkOK.
    p_tabelaOK = true;
    p_pkOK = true;
    const QString owner = ui->edUser->text();
    const QString table = ui->edTabela->text();

    // The check a step at a time on the worker: is the table there, its primary-key index
    // and the index's columns, the count (through the index when the plain count fails).
    enum class Stage { Exists, Index, IndexColumns, Count, CountByIndex, Done };
    // Shared between the generator, which StepRun calls again for each next step, and the step
    // callbacks that move the stage on.
    struct Check {
        Stage stage = Stage::Exists;
        QString status;
        bool counted = false;
    };
    auto check = std::make_shared<Check>();
    // With an empty owner or table the run starts at Done, so the generator returns nothing at its
    // first call.
    if (owner.isEmpty() || table.isEmpty())
        check->stage = Stage::Done;
    const auto missing = [this] {
        showStatus(nizNotExists);
        p_trenTabela.clear();
    };
    if (check->stage == Stage::Done)
        missing();
    // The first function yields the next step, or nothing to end the run; the second hears whether
    // the run completed.
    steps_->start(
        [this, check, owner, table, missing]() -> std::optional<shell::StepRun::Step> {
            switch (check->stage) {
            case Stage::Exists:
                return readStep(QStringLiteral("select * from ") + p_trenTabela + QStringLiteral(" where rownum=1"),
                                [this, check, missing](int failure) {
                                    // A missing table stops the check there, and the method pages
                                    // stay as they were.
                                    if (!tableIsThere(failure)) {
                                        missing();
                                        check->stage = Stage::Done;
                                        return true;
                                    }
                                    // The empty page is hidden, and the repair page is chosen only
                                    // when the empty page was current, so a method page chosen
                                    // earlier stays.
                                    ui->pcRepair->tabBar()->show();
                                    ui->pcRepair->setTabVisible(ui->pcRepair->indexOf(ui->tsEmpty), false);
                                    if (ui->pcRepair->currentWidget() == ui->tsEmpty)
                                        ui->pcRepair->setCurrentWidget(ui->tsRepair);
                                    ui->laStatus->clear();
                                    check->stage = Stage::Index;
                                    return true;
                                });
            case Stage::Index:
                return ownersStep(quPK, owner, "tabela", table, [this, check] {
                    // Only the first index matching PK_% or %_PK is taken; with none the check
                    // skips to the count.
                    if (!quPK->isEmpty())
                        P_nizPK = quPK->fieldByName(QStringLiteral("INDEX_NAME")).asString();
                    ui->edUseIndex->setText(P_nizPK);
                    check->stage = P_nizPK.isEmpty() ? Stage::Count : Stage::IndexColumns;
                });
            case Stage::IndexColumns:
                return ownersStep(quPKKljuc, owner, "konstraint", P_nizPK, [this, check] {
                    // Columns in column_position order, each with a leading space, e.g. " ID NR".
                    for (quPKKljuc->first(); !quPKKljuc->eof(); quPKKljuc->next())
                        p_nizPKKljuc += u' ' + quPKKljuc->fieldByName(QStringLiteral("COLUMN_NAME")).asString();
                    ui->edIndexFields->setText(p_nizPKKljuc);
                    check->stage = Stage::Count;
                });
            case Stage::Count:
                // The rows are counted for the search also without an index, so that it
                // never works with the count of an earlier table.
                showStatus(nizCount);
                p_zapisov = 0;
                ui->laZapisi->clear();
                // Set only when the count stage is reached, so a missing table keeps its "not
                // exists" status at the end.
                check->counted = true;
                return countStep(QStringLiteral("select count(*) vseh from ") + p_trenTabela, [this, check](bool counted) {
                    check->stage = Stage::Done;
                    // A failed plain count marks the table damaged; when there is a primary-key
                    // index, the count is tried again through it.
                    if (!counted) {
                        p_tabelaOK = false;
                        check->status = QStringLiteral("POKVARJENA TABELA");
                        if (!P_nizPK.isEmpty())
                            check->stage = Stage::CountByIndex;
                    }
                });
            case Stage::CountByIndex:
                // The same count with an index hint from repair::indexHint; if this also fails,
                // the primary key is reported damaged.
                return countStep(QStringLiteral("select ") + repair::indexHint(checkedTableName(), P_nizPK) +
                                     QStringLiteral("count(*) vseh from ") + p_trenTabela,
                                 [this, check](bool counted) {
                                     check->stage = Stage::Done;
                                     if (!counted) {
                                         p_pkOK = false;
                                         check->status = QStringLiteral("POKVARJEN PRIMARY KEY: ") + P_nizPK;
                                     }
                                 });
            case Stage::Done:
                break;
            }
            return std::nullopt;
        },
        [this, check](bool completed) {
            // A run that did not complete leaves the labels as they were.
            if (!completed)
                return;
            if (check->counted)
                showStatus(check->status);
            ui->laTrenutna->setText(p_trenTabela);
            ui->laPK->setText(P_nizPK);
            ui->laPKKljuc->setText(p_nizPKKljuc);
        });
}

void TfmRepairTable::btFindErrorClick()
{
    // Needs a table from a good check.
    if (p_trenTabela.isEmpty())
        return;
    // Bisection over ROWNUM, one read a step.
    const QString probe = QStringLiteral("select count(*) from ") + p_trenTabela + QStringLiteral(" where rownum<=");
    // The search starts from the row count of the last check, which the Count stage always
    // refreshes.
    auto search = std::make_shared<repair::RowSearch>(p_zapisov);
    steps_->start(
        [this, search, probe]() -> std::optional<shell::StepRun::Step> {
            // nothing from probe ends the run; otherwise n is the number of leading rows to try.
            const std::optional<int> n = search->probe();
            if (!n)
                return std::nullopt;
            return readStep(probe + QString::number(*n), [search](int failure) {
                // The answer is whether counting the first n rows read without error.
                search->answer(failure == 0);
                return true;
            });
        },
        [this, search](bool completed) {
            if (!completed)
                return;
            // A first damaged row fills the row number for btCreateNew and enables it; no damaged
            // row disables it.
            if (const std::optional<int> first = search->result()) {
                p_napaka = *first;
                ui->laNapaka->setText(QStringLiteral("Napaka se začne pri zapisu : ") + QString::number(p_napaka));
                ui->edRownum->setText(QString::number(p_napaka));
                ui->btCreateNew->setEnabled(true);
            } else {
                p_napaka = 0;
                ui->laNapaka->setText(nizNoError);
                ui->edRownum->clear();
                ui->btCreateNew->setEnabled(false);
            }
        });
}

void TfmRepairTable::btCreateNewClick()
{
    const std::optional<int> rownum = repair::rowNumber(ui->edRownum->text());
    if (ui->edNewTable->text().isEmpty() || !rownum || p_trenTabela.isEmpty()) {
        platform::showMessage(nizNiNi);
        return;
    }
    // Open work on the session is committed first after the user's consent; a refusal ends the
    // handler.
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitFirst))
        return;
    // rownum<N takes the rows before the damaged one: for N=501, rows 1..500.
    const QString before = QStringLiteral(" where rownum<") + QString::number(*rownum);
    const QString create = QStringLiteral(" create table ") + shell::sqlName(ui->edUser->text()) + u'.' +
                           shell::sqlName(ui->edNewTable->text()) + QStringLiteral(" as select * from ") + p_trenTabela +
                           before;
    const QString remove = QStringLiteral(" delete ") + p_trenTabela + before;
    // The copy, the delete of the copied rows, then commit; a delete that fails or
    // deletes another number of rows is rolled back.
    struct Copy {
        // stage is advanced on each call of the generator, so cases 0, 1 and 2 run once each, in
        // order.
        int stage = 0;
        qint64 copied = 0;
        QString failure;
    };
    auto copy = std::make_shared<Copy>();
    steps_->start([this, copy, create, remove]() -> std::optional<shell::StepRun::Step> {
        switch (copy->stage++) {
        case 0:
            quDyn->setSql(create);
            return shell::StepRun::execute(quDyn, [this, copy](const RunOutcome& outcome) {
                if (!succeeded(outcome))
                    return false;
                // The number of rows the create copied, which the delete must match.
                copy->copied = outcome.rowsProcessed;
                showStatus(nizDel);
                return true;
            });
        case 1:
            quDyn->setSql(remove);
            return shell::StepRun::execute(quDyn, [copy](const RunOutcome& outcome) {
                // A failed delete, or one that deleted another count, is recorded instead of
                // ending the run, so stage 2 still rolls back. The text reads copied / deleted,
                // e.g. "500 / 498".
                if (!outcome.ok)
                    copy->failure = outcome.errorMessage;
                else if (outcome.rowsProcessed != copy->copied)
                    copy->failure = QStringLiteral("%1 / %2").arg(copy->copied).arg(outcome.rowsProcessed);
                return true;
            });
        case 2:
            // Commits when the delete matched the copy and rolls back otherwise; the created table
            // and its rows are kept either way.
            return endTransactionStep(copy->failure.isEmpty(), [this, copy](const RunOutcome& outcome) {
                ui->laStatus->clear();
                if (!succeeded(outcome))
                    return false;
                platform::showMessage(copy->failure.isEmpty() ? nizCrEnd : nizNotDeleted + u'\n' + copy->failure);
                return true;
            });
        default:
            return std::nullopt;
        }
    });
}

void TfmRepairTable::btAddRecClick()
{
    // Needs an index, its columns, a new table and a table from a good check.
    if (ui->edUseIndex->text().isEmpty() || ui->edIndexFields->text().trimmed().isEmpty() || ui->edNewTable->text().isEmpty() ||
        p_trenTabela.isEmpty()) {
        platform::showMessage(nizNiNi);
        return;
    }
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitFirst))
        return;
    showStatus(nizCopy);
    const QString newTable = shell::sqlName(ui->edUser->text()) + u'.' + shell::sqlName(ui->edNewTable->text());
    // The block is built once, before the run starts, from the index fields as they stand when
    // clicked.
    quDyn->setSqlLines(repair::addRecordsBlock(p_trenTabela, checkedTableName(), ui->edUseIndex->text(), newTable,
                                               repair::indexColumns(ui->edIndexFields->text())));
    auto stage = std::make_shared<int>(0);
    steps_->start([this, stage]() -> std::optional<shell::StepRun::Step> {
        switch ((*stage)++) {
        case 0:
            // On failure the status is cleared before the message is shown, and the run ends.
            return shell::StepRun::execute(quDyn, [this](const RunOutcome& outcome) {
                if (outcome.ok)
                    return true;
                ui->laStatus->clear();
                return succeeded(outcome);
            });
        case 1:
            // A commit that fails shows its message and ends the run without the copy message.
            return endTransactionStep(true, [this](const RunOutcome& outcome) {
                ui->laStatus->clear();
                if (succeeded(outcome))
                    platform::showMessage(nizCopyEnd);
                return outcome.ok;
            });
        default:
            return std::nullopt;
        }
    });
}

void TfmRepairTable::btFIndErrorRepairClick()
{
    // Owner and table are bound as typed, not through shell::sqlName.
    quFindErrorRepair->setVariable(QStringLiteral("upor"), ui->edUser->text());
    quFindErrorRepair->setVariable(QStringLiteral("tabela"), ui->edTabela->text());
    steps_->start(shell::StepRun::execute(quFindErrorRepair, [this](const RunOutcome& outcome) {
        if (succeeded(outcome))
            ui->laNapaka->setText(quFindErrorRepair->variableText(QStringLiteral("napak")));
        return outcome.ok;
    }));
}

void TfmRepairTable::btFixClick()
{
    ui->laPoprIndex->clear();
    for (OracleQuery* q : {quFixCorrupted, quIndexError, quFreelists, quSkipCorruptBlocks}) {
        // All four statements are bound before the run, because the later three are added to the
        // queue only during it.
        q->setVariable(QStringLiteral("upor"), ui->edUser->text());
        q->setVariable(QStringLiteral("tabela"), ui->edTabela->text());
    }
    // The damaged blocks marked; when there were any, the indexes checked, the free lists
    // rebuilt and full scans set to pass over the marked blocks, a statement a step.
    auto left = std::make_shared<QList<OracleQuery*>>(QList<OracleQuery*>{quFixCorrupted});
    steps_->start([this, left]() -> std::optional<shell::StepRun::Step> {
        if (left->isEmpty())
            return std::nullopt;
        OracleQuery* q = left->takeFirst();
        return shell::StepRun::execute(q, [this, q, left](const RunOutcome& outcome) {
            if (!succeeded(outcome))
                return false;
            if (q == quFixCorrupted) {
                const QString fixed = quFixCorrupted->variableText(QStringLiteral("popravljeno"));
                ui->laPoprZap->setText(fixed);
                // Text that is not a number reads as 0, so then no further statements are queued.
                if (fixed.toLongLong() > 0)
                    *left << quIndexError << quFreelists << quSkipCorruptBlocks;
            } else if (q == quIndexError && quIndexError->variableText(QStringLiteral("napak")).toLongLong() > 0) {
                ui->laPoprIndex->setText(nizPoprIndex);
            }
            return true;
        });
    });
}
