/*
 * Provides the window that builds a key-value replacement procedure for one table's primary key.
 * Leaving the table field looks up the key through quKey and loads the table's .rpl file into
 * `lists`. Refresh runs quKolone: foreign-key columns that reference the key, plus columns in the
 * listed owners that have the key column's name. It filters them through `lists.search` into the
 * grid. Delete, insert and the quDodatno search for similar columns edit `lists`. Save writes the
 * removals and additions back to the .rpl file, and "prepare" writes the PL/SQL block to the .sql
 * file. `lists` and `inserting_` are the state shared by all handlers.
 */
#include "schematools/genReplProc.h"

#include "oracle/oracledataset.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_genReplProc.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The owner list :lastniki is ",OWNER,A,B,": a column's owner must be one whole name of it.
const shell::Statements statements = {
    {"quKey",
     {"select con.owner,con.table_name,col.column_name,con.constraint_name,",
      "         kol.data_type,decode(kol.data_precision,null,kol.data_length,kol.data_precision) data_precision",
      " from DBA_CONSTRAINTS con,DBA_CONS_COLUMNS col, DBA_TAB_COLUMNS kol",
      "where con.owner=:lastnik and con.table_name=:tabela and  con.constraint_type='P'  and",
      "          col.owner=:lastnik and col.constraint_name=con.constraint_name and",
      "          kol.owner(+)=:lastnik and kol.table_name(+)=:tabela and kol.column_name(+)=col.column_name"},
     {{"lastnik"}, {"tabela"}}},
    {"quKolone",
     {"select a.owner,a.table_name,a.column_name, data_type,",
      "  decode(col.data_precision,null,col.data_length,col.data_precision) data_precision", "from ",
      "(select con.owner,con.table_name,col.column_name", " from DBA_CONSTRAINTS con,DBA_CONS_COLUMNS col",
      "where con.r_owner=:lastnik  and con.r_constraint_name=:kljuc and ", "          con.constraint_type='R'  and",
      "          col.owner=con.owner and col.constraint_name=con.constraint_name", "union",
      "select owner,table_name,column_name   ", "  from DBA_TAB_COLUMNS ",
      "where instr(:lastniki,','||owner ||',' )>0 and column_name=:kolona) a,dba_tab_columns col",
      "where col.owner=a.owner and col.table_name=a.table_name and col.column_name=a.column_name",
      "order by a.owner,col.table_name,col.column_name"},
     {{"lastnik"}, {"kljuc"}, {"lastniki"}, {"kolona"}}},
    {"quDodatno",
     {"select owner,table_name,column_name,data_type,   ",
      "decode(data_precision,null,data_length,data_precision) data_precision", "  from DBA_TAB_COLUMNS ",
      "where instr(:lastniki,','||owner ||',' )>0 and column_name like :kolona"},
     {{"lastniki"}, {"kolona"}}},
};

// Slovenian captions keyed by widget name, applied in applyLanguage() through
// shell::applyLanguage.
const shell::SlovenianText slovenianTexts[] = {
    {"laLastnik", "Lastnik:"},
    {"laTabela", "Tabela:"},
    {"laLastniki", "Vsi lastniki:"},
    {"laPolje", "Polje:"},
    {"laType", "Tip:"},
    {"laLength", "Dolžina:"},
    {"laOldNiz", "Staro:"},
    {"laNewNiz", "Novo:"},
    {"laFilter", "Podobne kolone:"},
    {"spDelete", "Briši"},
    {"spInsert", "Vnesi"},
    {"spSaveInsert", "Shrani vnešeno"},
    {"spSave", "Shrani vse"},
    {"spPrenos", "Prenos"},
    {"btPripraviProc", "&Pripravi proceduro"},
    {"btExit", "Konec"},
};

// Each entry pairs a message member with its English and Slovenian text; btPripraviProcClick puts
// owner_table between the two, e.g. "PROCEDURE A_B.sql  IS CREATED !".
const shell::MessageText<TfmGenReplProc> messageTexts[] = {
    {&TfmGenReplProc::nizCreated1, "PROCEDURE ", "PROCEDURA "},
    {&TfmGenReplProc::nizCreated2, ".sql  IS CREATED !", ".sql  JE KREIRANA !"},
};

// A missing item reads as empty, so an untouched cell gives an incomplete entry that
// Lists::include refuses.
QString cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().trimmed().toUpper() : QString();
}

}  // namespace

TfmGenReplProc::TfmGenReplProc(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmGenReplProc>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it
    for (QLineEdit* e : {ui->edLastnik, ui->edTabela, ui->edLastniki, ui->edPolje})
        shell::typedInCapitals(e);
    // Binds each named statement to its member on the main Oracle session, so quKey, quKolone and
    // quDodatno are usable only after this call.
    makeStatements(statements, main.osOracle, {{&quKey, "quKey"}, {&quKolone, "quKolone"}, {&quDodatno, "quDodatno"}});

    // Owner, table and column, the three fields showList fills per row.
    ui->sgTab->setColumnCount(3);
    ui->sgTab->verticalHeader()->hide();
    ui->sgTab->horizontalHeader()->setStretchLastSection(true);
    // The checkable list and its transfer button appear only when btDodatClick finds candidates;
    // meBeri is a hidden buffer that holds the .rpl or .sql text.
    ui->cbDodatno->hide();
    ui->spPrenos->hide();
    ui->meBeri->hide();
    ui->btDodat->setText(QString());

    // A new table makes the key and the list stale; clearing edPolje matters because lookupKey
    // queries only while edPolje is empty.
    connect(ui->edTabela, &QLineEdit::textChanged, this, [this] {
        ui->edPolje->clear();
        ui->edPK->clear();
        ui->sgTab->setRowCount(0);
    });
    connect(ui->edTabela, &QLineEdit::editingFinished, this, [this] { guarded([this] { edTabelaExit(); }); });
    // Entering edPolje triggers a key lookup, handled in eventFilter.
    ui->edPolje->installEventFilter(this);
    // The two handlers that run server queries go through the guarded variant; the others only
    // touch the grid, the lists or files.
    shell::onClickGuarded(this, {{ui->btRefresh, &TfmGenReplProc::btRefreshClick},
                                 {ui->btDodat, &TfmGenReplProc::btDodatClick}});
    shell::onClick(this, {{ui->spDelete, &TfmGenReplProc::spDeleteClick},
                          {ui->spInsert, &TfmGenReplProc::spInsertClick},
                          {ui->spSaveInsert, &TfmGenReplProc::spSaveInsertClick},
                          {ui->spSave, &TfmGenReplProc::spSaveClick}, {ui->spPrenos, &TfmGenReplProc::spPrenosClick},
                          {ui->btPripraviProc, &TfmGenReplProc::btPripraviProcClick}, {ui->btExit, &QWidget::close}});

    applyLanguage();
    // The owner starts as the session's current owner, in capitals like the typed fields.
    ui->edLastnik->setText(main.currOwner.toUpper());
    showList();
    ActiveControl = ui->edTabela;
}

TfmGenReplProc::~TfmGenReplProc() = default;

void TfmGenReplProc::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
    const bool slo = main.slovenian();
    // The grid's column headers are not widget captions, so they are set here for both languages.
    ui->sgTab->setHorizontalHeaderLabels(slo ? QStringList{"Lastnik", "Tabela", "Kolona"}
                                         : QStringList{"OWNER", "TABLE", "COLUMN"});
}

bool TfmGenReplProc::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on, so the field receives focus normally after the lookup.
    if (watched == ui->edPolje && event->type() == QEvent::FocusIn)
        guarded([this] { lookupKey(); });
    return ToolWindow::eventFilter(watched, event);
}

// The column being replaced; qualifies() uses its owner and table to leave the key's own table
// out.
genrepl::ColumnRef TfmGenReplProc::base() const { return {ui->edLastnik->text(), ui->edTabela->text(), ui->edPolje->text()}; }

genrepl::KeyInfo TfmGenReplProc::key() const { return {ui->edPK->text(), ui->edPolje->text(), ui->edType->text(), ui->edLength->text()}; }

// A key column already typed or found is kept. Only the row the dataset stands on after open is
// read, so a key of several columns yields one of them. A table without a primary key gets
// placeholderKey(): asterisks, NUMBER, length 6.
void TfmGenReplProc::lookupKey()
{
    if (!ui->edPolje->text().isEmpty())
        return;
    // Closed before the variables change, so open() runs with the new owner and table.
    quKey->close();
    quKey->setVariable(QStringLiteral("lastnik"), ui->edLastnik->text());
    quKey->setVariable(QStringLiteral("tabela"), ui->edTabela->text());
    quKey->open();
    genrepl::KeyInfo k = genrepl::placeholderKey();
    if (!quKey->isEmpty()) {
        k.column = quKey->fieldByName(QStringLiteral("COLUMN_NAME")).asString();
        k.pk = quKey->fieldByName(QStringLiteral("CONSTRAINT_NAME")).asString();
        k.type = quKey->fieldByName(QStringLiteral("DATA_TYPE")).asString();
        k.length = quKey->fieldByName(QStringLiteral("DATA_PRECISION")).asString();
    }
    quKey->close();
    ui->edPK->setText(k.pk);
    ui->edPolje->setText(k.column);
    ui->edType->setText(k.type);
    ui->edLength->setText(k.length);
}

// Owner A and table B give A_B.rpl in the program's directory.
QString TfmGenReplProc::rplPath() const
{
    return platform::besideProgram(genrepl::rplFileName(ui->edLastnik->text(), ui->edTabela->text()));
}

QString TfmGenReplProc::sqlPath() const
{
    return platform::besideProgram(genrepl::sqlFileName(ui->edLastnik->text(), ui->edTabela->text()));
}

// The file passes through meBeri as text and is split back into lines for readRpl. That call
// replaces only the removed and added lists; the shown list changes at the next refresh.
void TfmGenReplProc::edTabelaExit()
{
    ui->meBeri->clear();
    lookupKey();
    // A missing or unreadable file is an empty list.
    ui->meBeri->setPlainText(platform::readTextLines(rplPath()).value_or(QStringList()).join(u'\n'));
    lists.readRpl(platform::splitLines(ui->meBeri->toPlainText()));
}

// Reopens the dataset with its current variables. It takes the first five columns in the order
// both queries select them: owner, table, column, data type and precision-or-length.
std::vector<genrepl::Candidate> TfmGenReplProc::candidates(OracleDataSet* ds)
{
    std::vector<genrepl::Candidate> found;
    ds->close();
    ds->open();
    for (; !ds->eof(); ds->next())
        found.push_back({{ds->field(0).asString(), ds->field(1).asString(), ds->field(2).asString()},
                         ds->field(3).asString(),
                         ds->field(4).asString()});
    ds->close();
    return found;
}

void TfmGenReplProc::btRefreshClick()
{
    // The key comes first because edPK and edPolje feed the query's variables and key().
    lookupKey();
    quKolone->setVariable(QStringLiteral("lastnik"), ui->edLastnik->text());
    quKolone->setVariable(QStringLiteral("kljuc"), ui->edPK->text());
    quKolone->setVariable(QStringLiteral("kolona"), ui->edPolje->text());
    // Owner A with extra owners "B, C" becomes ",A,B,C,", which the query matches by whole names.
    quKolone->setVariable(QStringLiteral("lastniki"), genrepl::ownerListValue(ui->edLastnik->text(), ui->edLastniki->text()));
    std::vector<genrepl::Candidate> found;
    {
        // The busy cursor lasts only for the query, not for filtering and redrawing.
        shell::BusyCursor busy;
        found = candidates(quKolone);
    }
    // Rebuilds lists.all from the qualifying candidates not removed before, then appends the
    // user's additions.
    lists.search(found, base(), key());
    showList();
}

// Removed entries are not shown, so grid row i is shown()[i], the index Lists::remove expects.
void TfmGenReplProc::showList()
{
    const std::vector<genrepl::ColumnRef> rows = lists.shown();
    ui->sgTab->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        ui->sgTab->setItem(i, 0, new QTableWidgetItem(rows[size_t(i)].owner));
        ui->sgTab->setItem(i, 1, new QTableWidgetItem(rows[size_t(i)].table));
        ui->sgTab->setItem(i, 2, new QTableWidgetItem(rows[size_t(i)].column));
    }
}

void TfmGenReplProc::spDeleteClick()
{
    const int row = ui->sgTab->currentRow();
    // While inserting, the extra grid row has no entry in lists, so deleting by row would remove
    // the wrong entry.
    if (row < 0 || inserting_)
        return;
    lists.remove(row);
    showList();
    // Keeps the selection near the deleted row. Deleting the last of 5 rows (row 4) selects row 3;
    // an emptied grid gets row -1, no current cell.
    ui->sgTab->setCurrentCell(std::min(row, ui->sgTab->rowCount() - 1), 0);
}

// The new row exists only in the grid until spSaveInsertClick copies it into lists. Insert and
// delete stay disabled until then.
void TfmGenReplProc::spInsertClick()
{
    inserting_ = true;
    const int row = ui->sgTab->rowCount();
    ui->sgTab->setRowCount(row + 1);
    for (int c = 0; c < 3; ++c)
        ui->sgTab->setItem(row, c, new QTableWidgetItem());
    ui->sgTab->setSelectionBehavior(QAbstractItemView::SelectItems);
    ui->sgTab->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui->sgTab->setCurrentCell(row, 0);
    ui->spInsert->setEnabled(false);
    ui->spDelete->setEnabled(false);
    ui->spSaveInsert->setEnabled(true);
}

void TfmGenReplProc::spSaveInsertClick()
{
    if (!inserting_)
        return;
    // Moving the focus off the open editor commits its text to the item before cell() reads it.
    if (QWidget* editor = ui->sgTab->focusWidget(); editor && editor != ui->sgTab)
        ui->sgTab->setFocus();  // ends the cell's editing
    // The row being inserted is always the last one.
    const int row = ui->sgTab->rowCount() - 1;
    // An incomplete row is dropped.
    lists.include({cell(ui->sgTab, row, 0), cell(ui->sgTab, row, 1), cell(ui->sgTab, row, 2)});
    inserting_ = false;
    ui->spInsert->setEnabled(true);
    ui->spDelete->setEnabled(true);
    ui->spSaveInsert->setEnabled(false);
    ui->sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->sgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rebuilding from lists removes the edited row again if include refused it.
    showList();
}

// Writes the removed entries with "-" and the added ones with "+". Returns false after a message
// when the file cannot be written.
bool TfmGenReplProc::spSaveClick()
{
    ui->meBeri->setPlainText(lists.rplLines().join(u'\n'));
    if (!platform::writeTextLines(platform::localPathForWrite(rplPath()), platform::splitLines(ui->meBeri->toPlainText()))) {
        platform::showMessage(QStringLiteral("Cannot write %1").arg(rplPath()));
        return false;
    }
    return true;
}

void TfmGenReplProc::btDodatClick()
{
    ui->cbDodatno->clear();
    ui->cbDodatno->show();
    // quDodatno matches column names with LIKE against edFilter, e.g. "%ID", within the same owner
    // list as the refresh.
    quDodatno->setVariable(QStringLiteral("lastniki"), genrepl::ownerListValue(ui->edLastnik->text(), ui->edLastniki->text()));
    quDodatno->setVariable(QStringLiteral("kolona"), ui->edFilter->text());
    std::vector<genrepl::Candidate> found;
    {
        shell::BusyCursor busy;
        found = candidates(quDodatno);
    }
    // Offers only qualifying columns that are in none of the lists, each as "OWNER TABLE COLUMN",
    // initially unchecked.
    for (const QString& text : lists.similar(found, base(), key())) {
        auto* item = new QListWidgetItem(text, ui->cbDodatno);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (ui->cbDodatno->count() > 0)
        ui->spPrenos->show();
    else
        ui->cbDodatno->hide();
}

void TfmGenReplProc::spPrenosClick()
{
    // Item texts are parsed back into entries; an incomplete one is not added.
    for (int i = 0; i < ui->cbDodatno->count(); ++i)
        if (ui->cbDodatno->item(i)->checkState() == Qt::Checked)
            lists.include(genrepl::parseEntry(ui->cbDodatno->item(i)->text()));
    showList();
    // Resets the filter to "%", which matches every column name.
    ui->edFilter->setText(QStringLiteral("%"));
    ui->cbDodatno->clear();
    ui->cbDodatno->hide();
    ui->spPrenos->hide();
}

bool TfmGenReplProc::btPripraviProcClick()
{
    // The old and new values are placed after ":=" exactly as typed, so a character key's values
    // must be typed as SQL literals.
    const QStringList lines = genrepl::procedureLines(key(), ui->edOldNiz->text(), ui->edNewNiz->text(), lists.all);
    ui->meBeri->setPlainText(lines.join(u'\n'));
    if (!platform::writeTextLines(platform::localPathForWrite(sqlPath()), lines)) {
        platform::showMessage(QStringLiteral("Cannot write %1").arg(sqlPath()));
        return false;
    }
    platform::showMessage(nizCreated1 + ui->edLastnik->text() + u'_' + ui->edTabela->text() + nizCreated2);
    return true;
}
