#include "schematools/repair.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "schematools/repairlogic.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/textops.h"
#include "ui_repair.h"

#include <QCoreApplication>
#include <algorithm>
#include <QIntValidator>
#include <QStyle>
#include <QTabBar>

QPointer<TfmRepairTable> fmRepairTable;

namespace {

const QString adminTablesBlock = QStringLiteral(
    "BEGIN    Dbms_Repair.Admin_Tables (    table_name => 'REPAIR_TABLE',    table_type => Dbms_Repair.Repair_Table,  "
    "  action => Dbms_Repair.Create_Action,    tablespace => 'USERS');  Dbms_Repair.Admin_Tables (    table_name => "
    "'ORPHAN_KEY_TABLE',    table_type => Dbms_Repair.Orphan_Table,    action => Dbms_Repair.Create_Action,    "
    "tablespace => 'USERS');END;");

const std::vector<shell::StatementVariable> repairVariables = {{"upor"}, {"tabela"}};

std::vector<shell::StatementVariable> withResult(const char* result)
{
    std::vector<shell::StatementVariable> v = repairVariables;
    v.push_back({result, VariableType::Integer, nullptr, ora::BindDirection::Out});
    return v;
}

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
    fmRepairTable = this;
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it
    edUser = ui->edUser;
    edTabela = ui->edTabela;
    edNewTable = ui->edNewTable;
    edUseIndex = ui->edUseIndex;
    edIndexFields = ui->edIndexFields;
    edRownum = ui->edRownum;
    btCreateNew = ui->btCreateNew;
    btFIndErrorRepair = ui->btFIndErrorRepair;
    laTrenutna = ui->laTrenutna;
    laPK = ui->laPK;
    laPKKljuc = ui->laPKKljuc;
    laZapisi = ui->laZapisi;
    laNapaka = ui->laNapaka;
    laStatus = ui->laStatus;
    laPoprZap = ui->laPoprZap;
    laPoprIndex = ui->laPoprIndex;
    pcRepair = ui->pcRepair;
    ActiveControl = edTabela;
    for (QLineEdit* field : {edUser, edTabela, edNewTable, edUseIndex, edIndexFields})
        shell::typedInCapitals(field);
    edRownum->setValidator(new QIntValidator(1, 999999999, edRownum));
    ui->btOsvezi->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    quPK = makeStatement<OracleDataSet>(statements, "quPK", main.osOracle);
    quPKKljuc = makeStatement<OracleDataSet>(statements, "quPKKljuc", main.osOracle);
    quFindErrorRepair = makeStatement<OracleQuery>(statements, "quFindErrorRepair", main.osOracle);
    quFixCorrupted = makeStatement<OracleQuery>(statements, "quFixCorrupted", main.osOracle);
    quIndexError = makeStatement<OracleQuery>(statements, "quIndexError", main.osOracle);
    quFreelists = makeStatement<OracleQuery>(statements, "quFreelists", main.osOracle);
    quSkipCorruptBlocks = makeStatement<OracleQuery>(statements, "quSkipCorruptBlocks", main.osOracle);
    quDyn = makeStatement<OracleQuery>(statements, "quDyn", main.osOracle);
    quDSDyn = makeStatement<OracleDataSet>(statements, "quDSDyn", main.osOracle);

    connect(ui->btOsvezi, &QPushButton::clicked, this, [this] { guarded([this] { btOsveziClick(); }); });
    for (QLineEdit* field : {edUser, edTabela})
        connect(field, &QLineEdit::returnPressed, ui->btOsvezi, &QPushButton::click);
    connect(ui->btFindError, &QPushButton::clicked, this, [this] { guarded([this] { btFindErrorClick(); }); });
    connect(btCreateNew, &QPushButton::clicked, this, [this] { guarded([this] { btCreateNewClick(); }); });
    connect(ui->btAddRec, &QPushButton::clicked, this, [this] { guarded([this] { btAddRecClick(); }); });
    connect(btFIndErrorRepair, &QPushButton::clicked, this, [this] { guarded([this] { btFIndErrorRepairClick(); }); });
    connect(ui->btFix, &QPushButton::clicked, this, [this] { guarded([this] { btFixClick(); }); });
    connect(ui->btKonec, &QPushButton::clicked, this, &QWidget::close);

    applyLanguage();
    edUser->setText(main.currOwner.toUpper());
    for (QLabel* label : {laTrenutna, laPK, laPKKljuc, laZapisi, laNapaka, laStatus, laPoprZap, laPoprIndex})
        label->clear();
    // The method pages can be chosen after the first good check.
    pcRepair->setCurrentWidget(ui->tsEmpty);
    pcRepair->tabBar()->hide();

    if (main.connUser.toUpper() == QLatin1String("SYS")) {
        try {
            quDyn->setSql(adminTablesBlock);
            quDyn->execute();
        } catch (const ora::OracleError&) {
            // The tables are there already.
        }
    } else {
        btFIndErrorRepair->setEnabled(false);
    }
}

TfmRepairTable::~TfmRepairTable() = default;

void TfmRepairTable::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

void TfmRepairTable::showStatus(const QString& text)
{
    laStatus->setText(text);
    QCoreApplication::processEvents();
}

bool TfmRepairTable::methodsShown() const { return !pcRepair->tabBar()->isHidden(); }


// 0 when a query opens (its first rows read), else the server's error code.
int TfmRepairTable::readFailure(const QString& sql)
{
    try {
        quDSDyn->close();
        quDSDyn->setSql(sql);
        quDSDyn->open();
        quDSDyn->close();
        return 0;
    } catch (const ora::OracleError& e) {
        quDSDyn->close();
        return e.code() ? e.code() : -1;
    }
}

// Whether the table is there: its first row reads, or reading it fails for another
// reason than a missing table (a damaged first row is what the window is for).
bool TfmRepairTable::tableIsThere(const QString& sql)
{
    static const int missing[] = {942, 903, 980, 1031};
    return std::find(std::begin(missing), std::end(missing), readFailure(sql)) == std::end(missing);
}

void TfmRepairTable::btOsveziClick()
{
    shell::BusyCursor busy;
    btCreateNew->setEnabled(false);
    P_nizPK.clear();
    p_nizPKKljuc.clear();
    p_napaka = 0;
    laNapaka->clear();
    p_trenTabela = shell::sqlName(edUser->text()) + u'.' + shell::sqlName(edTabela->text());
    checkedTable_ = edTabela->text();
    edUseIndex->clear();
    edIndexFields->clear();

    if (!edUser->text().isEmpty() && !edTabela->text().isEmpty() &&
        tableIsThere(QStringLiteral("select * from ") + p_trenTabela + QStringLiteral(" where rownum=1"))) {
        pcRepair->tabBar()->show();
        pcRepair->setTabVisible(pcRepair->indexOf(ui->tsEmpty), false);
        if (pcRepair->currentWidget() == ui->tsEmpty)
            pcRepair->setCurrentWidget(ui->tsRepair);
        laStatus->clear();
    } else {
        showStatus(nizNotExists);
        p_trenTabela.clear();
    }
    p_tabelaOK = true;
    p_pkOK = true;

    if (!p_trenTabela.isEmpty()) {
        quPK->close();
        quPK->setVariable(QStringLiteral("lastnik"), edUser->text());
        quPK->setVariable(QStringLiteral("tabela"), edTabela->text());
        quPK->open();
        if (!quPK->isEmpty())
            P_nizPK = quPK->fieldByName(QStringLiteral("INDEX_NAME")).asString();
        quPK->close();
        edUseIndex->setText(P_nizPK);

        if (!P_nizPK.isEmpty()) {
            quPKKljuc->close();
            quPKKljuc->setVariable(QStringLiteral("lastnik"), edUser->text());
            quPKKljuc->setVariable(QStringLiteral("konstraint"), P_nizPK);
            quPKKljuc->open();
            for (quPKKljuc->first(); !quPKKljuc->eof(); quPKKljuc->next())
                p_nizPKKljuc += u' ' + quPKKljuc->fieldByName(QStringLiteral("COLUMN_NAME")).asString();
            quPKKljuc->close();
            edIndexFields->setText(p_nizPKKljuc);
        }

        // The rows are counted for the search also without an index, so that it never
        // works with the count of an earlier table.
        showStatus(nizCount);
        QString status;
        p_zapisov = 0;
        laZapisi->clear();
        const auto count = [this](const QString& sql) {
            quDSDyn->close();
            quDSDyn->setSql(sql);
            quDSDyn->open();
            p_zapisov = int(quDSDyn->fieldByName(QStringLiteral("VSEH")).asInteger());
            quDSDyn->close();
            laZapisi->setText(QString::number(p_zapisov));
        };
        try {
            count(QStringLiteral("select count(*) vseh from ") + p_trenTabela);
        } catch (const ora::OracleError&) {
            quDSDyn->close();
            p_tabelaOK = false;
            status = QStringLiteral("POKVARJENA TABELA");
        }
        if (!p_tabelaOK && !P_nizPK.isEmpty()) {
            try {
                count(QStringLiteral("select ") + repair::indexHint(checkedTableName(), P_nizPK) +
                      QStringLiteral("count(*) vseh from ") + p_trenTabela);
            } catch (const ora::OracleError&) {
                quDSDyn->close();
                p_pkOK = false;
                status = QStringLiteral("POKVARJEN PRIMARY KEY: ") + P_nizPK;
            }
        }
        showStatus(status);
    }
    laTrenutna->setText(p_trenTabela);
    laPK->setText(P_nizPK);
    laPKKljuc->setText(p_nizPKKljuc);
}

void TfmRepairTable::btFindErrorClick()
{
    if (p_trenTabela.isEmpty())
        return;
    shell::BusyCursor busy;
    const QString probe = QStringLiteral("select count(*) from ") + p_trenTabela + QStringLiteral(" where rownum<=");
    const std::optional<int> first =
        repair::firstUnreadableRow(p_zapisov, [&](int n) { return readFailure(probe + QString::number(n)) == 0; });
    if (first) {
        p_napaka = *first;
        laNapaka->setText(QStringLiteral("Napaka se začne pri zapisu : ") + QString::number(p_napaka));
        edRownum->setText(QString::number(p_napaka));
        btCreateNew->setEnabled(true);
    } else {
        p_napaka = 0;
        laNapaka->setText(nizNoError);
        edRownum->clear();
        btCreateNew->setEnabled(false);
    }
}

void TfmRepairTable::btCreateNewClick()
{
    const std::optional<int> rownum = repair::rowNumber(edRownum->text());
    if (edNewTable->text().isEmpty() || !rownum || p_trenTabela.isEmpty()) {
        platform::showMessage(nizNiNi);
        return;
    }
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitFirst))
        return;
    shell::BusyCursor busy;
    const QString before = QStringLiteral(" where rownum<") + QString::number(*rownum);
    quDyn->setSql(QStringLiteral(" create table ") + shell::sqlName(edUser->text()) + u'.' +
                  shell::sqlName(edNewTable->text()) + QStringLiteral(" as select * from ") + p_trenTabela + before);
    quDyn->execute();
    const qint64 copied = quDyn->rowsProcessed();

    showStatus(nizDel);
    QString failure;
    try {
        quDyn->setSql(QStringLiteral(" delete ") + p_trenTabela + before);
        quDyn->execute();
        if (quDyn->rowsProcessed() != copied)
            failure = QStringLiteral("%1 / %2").arg(copied).arg(quDyn->rowsProcessed());
    } catch (const ora::OracleError& e) {
        failure = e.message();
    }
    if (!failure.isEmpty()) {
        main.osOracle->rollback();
        laStatus->clear();
        platform::showMessage(nizNotDeleted + u'\n' + failure);
        return;
    }
    main.osOracle->commit();
    laStatus->clear();
    platform::showMessage(nizCrEnd);
}

void TfmRepairTable::btAddRecClick()
{
    if (edUseIndex->text().isEmpty() || edIndexFields->text().trimmed().isEmpty() || edNewTable->text().isEmpty() ||
        p_trenTabela.isEmpty()) {
        platform::showMessage(nizNiNi);
        return;
    }
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitFirst))
        return;
    showStatus(nizCopy);
    {
        shell::BusyCursor busy;
        const QString newTable = shell::sqlName(edUser->text()) + u'.' + shell::sqlName(edNewTable->text());
        quDyn->setSqlLines(repair::addRecordsBlock(p_trenTabela, checkedTableName(), edUseIndex->text(), newTable,
                                                   repair::indexColumns(edIndexFields->text())));
        try {
            quDyn->execute();
        } catch (const ora::OracleError&) {
            laStatus->clear();
            throw;
        }
        main.osOracle->commit();
    }
    laStatus->clear();
    platform::showMessage(nizCopyEnd);
}

void TfmRepairTable::btFIndErrorRepairClick()
{
    shell::BusyCursor busy;
    quFindErrorRepair->setVariable(QStringLiteral("upor"), edUser->text());
    quFindErrorRepair->setVariable(QStringLiteral("tabela"), edTabela->text());
    quFindErrorRepair->execute();
    laNapaka->setText(quFindErrorRepair->variableText(QStringLiteral("napak")));
}

void TfmRepairTable::btFixClick()
{
    shell::BusyCursor busy;
    laPoprIndex->clear();
    for (OracleQuery* q : {quFixCorrupted, quIndexError, quFreelists, quSkipCorruptBlocks}) {
        q->setVariable(QStringLiteral("upor"), edUser->text());
        q->setVariable(QStringLiteral("tabela"), edTabela->text());
    }
    quFixCorrupted->execute();
    const QString fixed = quFixCorrupted->variableText(QStringLiteral("popravljeno"));
    laPoprZap->setText(fixed);
    if (fixed.toLongLong() > 0) {
        quIndexError->execute();
        if (quIndexError->variableText(QStringLiteral("napak")).toLongLong() > 0)
            laPoprIndex->setText(nizPoprIndex);
        quFreelists->execute();
        quSkipCorruptBlocks->execute();
    }
}
