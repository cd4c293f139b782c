#include "schematools/genReplProc.h"

#include "oracle/oracledataset.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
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

QPointer<TfmGenReplProc> fmGenReplProc;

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

const shell::MessageText<TfmGenReplProc> messageTexts[] = {
    {&TfmGenReplProc::nizCreated1, "PROCEDURE ", "PROCEDURA "},
    {&TfmGenReplProc::nizCreated2, ".sql  IS CREATED !", ".sql  JE KREIRANA !"},
};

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
    fmGenReplProc = this;
    edLastnik = ui->edLastnik;
    edTabela = ui->edTabela;
    edLastniki = ui->edLastniki;
    edPolje = ui->edPolje;
    edPK = ui->edPK;
    edType = ui->edType;
    edLength = ui->edLength;
    edOldNiz = ui->edOldNiz;
    edNewNiz = ui->edNewNiz;
    edFilter = ui->edFilter;
    sgTab = ui->sgTab;
    btRefresh = ui->btRefresh;
    spDelete = ui->spDelete;
    spInsert = ui->spInsert;
    spSaveInsert = ui->spSaveInsert;
    spSave = ui->spSave;
    btDodat = ui->btDodat;
    cbDodatno = ui->cbDodatno;
    spPrenos = ui->spPrenos;
    btPripraviProc = ui->btPripraviProc;
    btExit = ui->btExit;
    meBeri = ui->meBeri;

    for (QLineEdit* e : {edLastnik, edTabela, edLastniki, edPolje})
        shell::typedInCapitals(e);
    quKey = makeStatement<OracleDataSet>(statements, "quKey", main.osOracle);
    quKolone = makeStatement<OracleDataSet>(statements, "quKolone", main.osOracle);
    quDodatno = makeStatement<OracleDataSet>(statements, "quDodatno", main.osOracle);

    sgTab->setColumnCount(3);
    sgTab->verticalHeader()->hide();
    sgTab->horizontalHeader()->setStretchLastSection(true);
    cbDodatno->hide();
    spPrenos->hide();
    meBeri->hide();
    btDodat->setText(QString());

    connect(edTabela, &QLineEdit::textChanged, this, [this] {
        edPolje->clear();
        edPK->clear();
        sgTab->setRowCount(0);
    });
    connect(edTabela, &QLineEdit::editingFinished, this, [this] { guarded([this] { edTabelaExit(); }); });
    edPolje->installEventFilter(this);
    connect(btRefresh, &QToolButton::clicked, this, [this] { guarded([this] { btRefreshClick(); }); });
    connect(spDelete, &QPushButton::clicked, this, [this] { spDeleteClick(); });
    connect(spInsert, &QPushButton::clicked, this, [this] { spInsertClick(); });
    connect(spSaveInsert, &QPushButton::clicked, this, [this] { spSaveInsertClick(); });
    connect(spSave, &QPushButton::clicked, this, [this] { spSaveClick(); });
    connect(btDodat, &QToolButton::clicked, this, [this] { guarded([this] { btDodatClick(); }); });
    connect(spPrenos, &QPushButton::clicked, this, [this] { spPrenosClick(); });
    connect(btPripraviProc, &QPushButton::clicked, this, [this] { btPripraviProcClick(); });
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);

    applyLanguage();
    edLastnik->setText(main.currOwner.toUpper());
    showList();
    ActiveControl = edTabela;
}

TfmGenReplProc::~TfmGenReplProc() = default;

void TfmGenReplProc::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
    const bool slo = main.slovenian();
    sgTab->setHorizontalHeaderLabels(slo ? QStringList{"Lastnik", "Tabela", "Kolona"}
                                         : QStringList{"OWNER", "TABLE", "COLUMN"});
}

bool TfmGenReplProc::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edPolje && event->type() == QEvent::FocusIn)
        guarded([this] { lookupKey(); });
    return ToolWindow::eventFilter(watched, event);
}

genrepl::ColumnRef TfmGenReplProc::base() const { return {edLastnik->text(), edTabela->text(), edPolje->text()}; }

genrepl::KeyInfo TfmGenReplProc::key() const { return {edPK->text(), edPolje->text(), edType->text(), edLength->text()}; }

void TfmGenReplProc::lookupKey()
{
    if (!edPolje->text().isEmpty())
        return;
    quKey->close();
    quKey->setVariable(QStringLiteral("lastnik"), edLastnik->text());
    quKey->setVariable(QStringLiteral("tabela"), edTabela->text());
    quKey->open();
    genrepl::KeyInfo k = genrepl::placeholderKey();
    if (!quKey->isEmpty()) {
        k.column = quKey->fieldByName(QStringLiteral("COLUMN_NAME")).asString();
        k.pk = quKey->fieldByName(QStringLiteral("CONSTRAINT_NAME")).asString();
        k.type = quKey->fieldByName(QStringLiteral("DATA_TYPE")).asString();
        k.length = quKey->fieldByName(QStringLiteral("DATA_PRECISION")).asString();
    }
    quKey->close();
    edPK->setText(k.pk);
    edPolje->setText(k.column);
    edType->setText(k.type);
    edLength->setText(k.length);
}

QString TfmGenReplProc::rplPath() const
{
    return platform::besideProgram(genrepl::rplFileName(edLastnik->text(), edTabela->text()));
}

QString TfmGenReplProc::sqlPath() const
{
    return platform::besideProgram(genrepl::sqlFileName(edLastnik->text(), edTabela->text()));
}

void TfmGenReplProc::edTabelaExit()
{
    meBeri->clear();
    lookupKey();
    // A missing or unreadable file is an empty list.
    meBeri->setPlainText(platform::readTextLines(rplPath()).value_or(QStringList()).join(u'\n'));
    lists.readRpl(platform::splitLines(meBeri->toPlainText()));
}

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
    lookupKey();
    quKolone->setVariable(QStringLiteral("lastnik"), edLastnik->text());
    quKolone->setVariable(QStringLiteral("kljuc"), edPK->text());
    quKolone->setVariable(QStringLiteral("kolona"), edPolje->text());
    quKolone->setVariable(QStringLiteral("lastniki"), genrepl::ownerListValue(edLastnik->text(), edLastniki->text()));
    std::vector<genrepl::Candidate> found;
    {
        shell::BusyCursor busy;
        found = candidates(quKolone);
    }
    lists.search(found, base(), key());
    showList();
}

void TfmGenReplProc::showList()
{
    const std::vector<genrepl::ColumnRef> rows = lists.shown();
    sgTab->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        sgTab->setItem(i, 0, new QTableWidgetItem(rows[size_t(i)].owner));
        sgTab->setItem(i, 1, new QTableWidgetItem(rows[size_t(i)].table));
        sgTab->setItem(i, 2, new QTableWidgetItem(rows[size_t(i)].column));
    }
}

void TfmGenReplProc::spDeleteClick()
{
    const int row = sgTab->currentRow();
    if (row < 0 || inserting_)
        return;
    lists.remove(row);
    showList();
    sgTab->setCurrentCell(std::min(row, sgTab->rowCount() - 1), 0);
}

void TfmGenReplProc::spInsertClick()
{
    inserting_ = true;
    const int row = sgTab->rowCount();
    sgTab->setRowCount(row + 1);
    for (int c = 0; c < 3; ++c)
        sgTab->setItem(row, c, new QTableWidgetItem());
    sgTab->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgTab->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgTab->setCurrentCell(row, 0);
    spInsert->setEnabled(false);
    spDelete->setEnabled(false);
    spSaveInsert->setEnabled(true);
}

void TfmGenReplProc::spSaveInsertClick()
{
    if (!inserting_)
        return;
    if (QWidget* editor = sgTab->focusWidget(); editor && editor != sgTab)
        sgTab->setFocus();  // ends the cell's editing
    const int row = sgTab->rowCount() - 1;
    // An incomplete row is dropped.
    lists.include({cell(sgTab, row, 0), cell(sgTab, row, 1), cell(sgTab, row, 2)});
    inserting_ = false;
    spInsert->setEnabled(true);
    spDelete->setEnabled(true);
    spSaveInsert->setEnabled(false);
    sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    showList();
}

bool TfmGenReplProc::spSaveClick()
{
    meBeri->setPlainText(lists.rplLines().join(u'\n'));
    if (!platform::writeTextLines(platform::localPathForWrite(rplPath()), platform::splitLines(meBeri->toPlainText()))) {
        platform::showMessage(QStringLiteral("Cannot write %1").arg(rplPath()));
        return false;
    }
    return true;
}

void TfmGenReplProc::btDodatClick()
{
    cbDodatno->clear();
    cbDodatno->show();
    quDodatno->setVariable(QStringLiteral("lastniki"), genrepl::ownerListValue(edLastnik->text(), edLastniki->text()));
    quDodatno->setVariable(QStringLiteral("kolona"), edFilter->text());
    std::vector<genrepl::Candidate> found;
    {
        shell::BusyCursor busy;
        found = candidates(quDodatno);
    }
    for (const QString& text : lists.similar(found, base(), key())) {
        auto* item = new QListWidgetItem(text, cbDodatno);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (cbDodatno->count() > 0)
        spPrenos->show();
    else
        cbDodatno->hide();
}

void TfmGenReplProc::spPrenosClick()
{
    for (int i = 0; i < cbDodatno->count(); ++i)
        if (cbDodatno->item(i)->checkState() == Qt::Checked)
            lists.include(genrepl::parseEntry(cbDodatno->item(i)->text()));
    showList();
    edFilter->setText(QStringLiteral("%"));
    cbDodatno->clear();
    cbDodatno->hide();
    spPrenos->hide();
}

bool TfmGenReplProc::btPripraviProcClick()
{
    const QStringList lines = genrepl::procedureLines(key(), edOldNiz->text(), edNewNiz->text(), lists.all);
    meBeri->setPlainText(lines.join(u'\n'));
    if (!platform::writeTextLines(platform::localPathForWrite(sqlPath()), lines)) {
        platform::showMessage(QStringLiteral("Cannot write %1").arg(sqlPath()));
        return false;
    }
    platform::showMessage(nizCreated1 + edLastnik->text() + u'_' + edTabela->text() + nizCreated2);
    return true;
}
