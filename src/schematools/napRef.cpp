/*
 * Lists the disabled foreign keys of one owner, or of every owner when the owner field is empty,
 * and for the current key builds a query for the child rows that have all key columns filled but
 * no matching parent row. The window can run that query into the second grid, copy it to the
 * clipboard, or enable the constraint. Each database step goes through one shell::StepRun queue,
 * so a refresh or a row change waits for the run under way. rowAsked_ counts row changes, and
 * results that belong to a row already left are dropped. quNapake's text stays empty until both
 * reads for the current row have finished.
 */
#include "schematools/napRef.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "shell/textops.h"
#include "ui_napRef.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStyle>

namespace {

// quConsNap binds :upor, and a null :upor lists the disabled keys of every owner. quNapake has no
// text of its own; buildOrphanQuery sets it for each row.
const shell::Statements statements = {
    // The owner of each key and of the key it references come along, so that a list of
    // every owner's keys works on each key in its own schema.
    {"quConsNap",
     {"select table_name,constraint_name,r_constraint_name,owner,r_owner", " from dba_constraints",
      "where (:upor is null or owner=:upor) and status='DISABLED' and constraint_type='R'", "order by table_name"},
     {{"upor"}}},
    {"quCol",
     {"select column_name,position  from ALL_CONS_COLUMNS", "where owner=:upor  and constraint_name=:cons_name",
      "order by position"},
     {{"upor"}, {"cons_name"}}},
    {"quColName",
     {"select c.table_name,cc.column_name from ALL_CONSTRAINTS c, ALL_CONS_COLUMNS cc",
      "where c.owner=:rOwner and c.constraint_name=:rCons",
      "  and cc.owner=c.owner and cc.constraint_name=c.constraint_name", "order by cc.position"},
     {{"rOwner"}, {"rCons"}}},
    {"quNapake"},
};

const shell::SlovenianText slovenianTexts[] = {
    {"", "Nevklopljeni konstrainti"},
    {"laTable", "Tabela:"},
    {"laColumn", "Kolona:"},
    {"laUser", "Lastnik:"},
    {"btNapake", "&Napake"},
    {"btExit", "&Izhod"},
    {"btEnable", "&Vklop"},
    {"spCapture", nullptr, "Kopiraj poizvedbo v clipboard"},
};

// The status label's texts while a search or an enable runs, in English and Slovenian.
const shell::MessageText<TfmDisRef> messageTexts[] = {
    {&TfmDisRef::nizWorking, "Searching", "Iščem"},
    {&TfmDisRef::nizEnabling, "Enabling", "Vklop konstrainta"},
};

}  // namespace

namespace disabledkeys {

// Pairs child and parent columns by position, up to the shorter list. For example, columns A,B of
// O.T against X,Y of P.PT give "select * from O.T tbl  where A is not null and B is not null and
// not exists   (select * from P.PT where  X=tbl.A and Y=tbl.B)", with each name written by
// shell::sqlName.
QString orphanQuery(const QString& owner, const QString& table, const QStringList& columns,
                    const QString& parentOwner, const QString& parentTable, const QStringList& parentColumns)
{
    QStringList filled;
    for (const QString& c : columns)
        filled << shell::sqlName(c) + QStringLiteral(" is not null");
    QString text = QStringLiteral("select * from ") + shell::sqlName(owner) + u'.' + shell::sqlName(table) +
                   QStringLiteral(" tbl  where ") + filled.join(QStringLiteral(" and ")) +
                   QStringLiteral(" and not exists   (select * from ") + shell::sqlName(parentOwner) + u'.' +
                   shell::sqlName(parentTable) + QStringLiteral(" where ");
    for (qsizetype i = 0; i < columns.size() && i < parentColumns.size(); ++i)
        text += (i == 0 ? QStringLiteral(" ") : QStringLiteral(" and ")) + shell::sqlName(parentColumns[i]) +
                QStringLiteral("=tbl.") + shell::sqlName(columns[i]);
    return text + u')';
}

}  // namespace disabledkeys

TfmDisRef::TfmDisRef(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmDisRef>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it
    ActiveControl = ui->dbgDisabled;
    shell::typedInCapitals(ui->edUser);
    ui->spCapture->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    makeStatements(statements, main.osOracle,
                   {{&quConsNap, "quConsNap"}, {&quCol, "quCol"}, {&quColName, "quColName"}, {&quNapake, "quNapake"}});
    quEnable = new OracleQuery(main.osOracle, this);
    // quCol and quColName are read in full, because their callbacks walk them from first() to
    // eof().
    for (OracleDataSet* list : {quCol, quColName})
        list->setQueryAllRecords(true);
    steps_ = new shell::StepRun(this);
    disabledGrid_ = new shell::GridBinding(quConsNap, ui->dbgDisabled, QStringLiteral("dsConsNap"), this);
    new shell::GridBinding(quNapake, ui->dbgNapake, QStringLiteral("dsNapake"), this);

    shell::onClickGuarded(this, {{ui->btRefrNap, &TfmDisRef::btRefrNapClick}});
    connect(ui->edUser, &QLineEdit::returnPressed, ui->btRefrNap, &QPushButton::click);
    shell::onClickGuarded(this, {{ui->btNapake, &TfmDisRef::btNapakeClick}});
    connect(ui->dbgDisabled, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { btNapakeClick(); }); });
    shell::onClickGuarded(this, {{ui->btEnable, &TfmDisRef::btEnableClick}});
    shell::onClick(this, {{ui->spCapture, &TfmDisRef::spCaptureClick}, {ui->btExit, &QWidget::close}});
    // Each move to another key row rebuilds the orphan query, so that the query always belongs to
    // the row in view.
    connect(disabledGrid_->model(), &OracleDataSetModel::currentRowChanged, this, &TfmDisRef::buildOrphanQuery);

    // With a current owner set, the field starts as the connected user in capitals; without one it
    // stays empty, which lists every owner's keys.
    ui->edUser->setText(main.currOwner.isEmpty() ? QString() : main.connUser.toUpper());
    ui->laTabela->clear();
    ui->laStat->clear();
    applyLanguage();
    btRefrNapClick();
}

TfmDisRef::~TfmDisRef() = default;

void TfmDisRef::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

void TfmDisRef::btRefrNapClick()
{
    // After the run under way; the list's current row builds its query when it comes.
    const QString owner = ui->edUser->text();
    // The variable is set after close() so that the new owner is bound for the next read. When the
    // read has finished, the query is built for whichever row is current then.
    steps_->enqueue(shell::StepRun::once([this, owner]() -> std::optional<shell::StepRun::Step> {
        quConsNap->close();
        quConsNap->setVariable(QStringLiteral("upor"), owner);
        return shell::StepRun::read(quConsNap, [this] { buildOrphanQuery(); });
    }));
}

QString TfmDisRef::orphanQueryText() const { return quNapake->sql(); }

void TfmDisRef::buildOrphanQuery()
{
    // The grid, the query and the labels are cleared first, so an empty list or a stale row leaves
    // nothing of the previous key behind.
    ui->dbgNapake->hide();
    quNapake->close();
    quNapake->setSql(QString());
    ui->laKolone->setText(QStringLiteral(" "));
    ui->laTabela->clear();
    // Every call raises rowAsked_, so any step still queued for an earlier row finds a mismatch
    // and stops.
    const int asked = ++rowAsked_;
    if (!quConsNap->isActive() || quConsNap->isEmpty())
        return;
    const QString owner = quConsNap->fieldByName(QStringLiteral("OWNER")).asString();
    const QString table = quConsNap->fieldByName(QStringLiteral("TABLE_NAME")).asString();
    const QString rOwner = quConsNap->fieldByName(QStringLiteral("R_OWNER")).asString();
    const QString rName = quConsNap->fieldByName(QStringLiteral("R_CONSTRAINT_NAME")).asString();

    const QString constraint = quConsNap->fieldByName(QStringLiteral("CONSTRAINT_NAME")).asString();

    // The key's columns, then the referenced key's table and columns, on the worker after
    // the run under way; a row left before its turn is not read, nor shown when it comes.
    auto columns = std::make_shared<QStringList>();
    // done counts this row's reads: 0 reads the key's columns, 1 reads the referenced key, and 2
    // means finished. The queue calls the step again until it returns nullopt.
    auto done = std::make_shared<int>(0);
    steps_->enqueue([this, asked, columns, done, owner, table, rOwner, rName,
                     constraint]() -> std::optional<shell::StepRun::Step> {
        // The step stops when the row is stale, when both reads are done, or after the first read
        // when the key references no constraint.
        if (asked != rowAsked_ || *done == 2 || (*done == 1 && rName.isEmpty()))
            return std::nullopt;
        // The post-increment sends the first call here and the second to quColName.
        if ((*done)++ == 0) {
            quCol->close();
            quCol->setVariable(QStringLiteral("upor"), owner);
            quCol->setVariable(QStringLiteral("cons_name"), constraint);
            return shell::StepRun::read(quCol, [this, asked, columns, owner, table] {
                for (quCol->first(); !quCol->eof(); quCol->next())
                    *columns << quCol->fieldByName(QStringLiteral("COLUMN_NAME")).asString();
                quCol->close();
                // The columns are still gathered for a stale row, but the labels keep the current
                // row's text.
                if (asked != rowAsked_)
                    return;
                ui->laKolone->setText(QStringLiteral(" ") + columns->join(u' ') + u' ');
                ui->laTabela->setText(owner + u'.' + table);
            });
        }
        quColName->close();
        quColName->setVariable(QStringLiteral("rOwner"), rOwner);
        quColName->setVariable(QStringLiteral("rCons"), rName);
        // columns was filled by the first read, which finished before this step ran.
        return shell::StepRun::read(quColName, [this, asked, columns, owner, table, rOwner] {
            QString parentTable;
            QStringList parentColumns;
            // Every row belongs to the one referenced constraint, so each row carries the same
            // table name and the last one read is kept.
            for (quColName->first(); !quColName->eof(); quColName->next()) {
                parentTable = quColName->fieldByName(QStringLiteral("TABLE_NAME")).asString();
                parentColumns << quColName->fieldByName(QStringLiteral("COLUMN_NAME")).asString();
            }
            quColName->close();
            // Only the row still current gets its query; otherwise quNapake keeps the empty text
            // set by the newer call.
            if (asked == rowAsked_)
                quNapake->setSql(disabledkeys::orphanQuery(owner, table, *columns, rOwner, parentTable, parentColumns));
        });
    });
}

void TfmDisRef::btNapakeClick()
{
    // An empty text means there is no key row, or the reads for the current row have not finished;
    // nothing runs then.
    if (quNapake->sql().isEmpty())
        return;
    ui->laStat->setText(nizWorking);
    quNapake->close();
    // The orphan grid appears only when opening succeeds; a failure shows the server's message and
    // keeps the grid hidden.
    steps_->start(shell::StepRun::open(quNapake, [this](const RunOutcome& outcome) {
        ui->laStat->clear();
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
            return false;
        }
        ui->dbgNapake->show();
        return true;
    }));
}

// Copies the current orphan query, which is empty while no query has been built.
void TfmDisRef::spCaptureClick() { QGuiApplication::clipboard()->setText(quNapake->sql()); }

void TfmDisRef::btEnableClick()
{
    if (!quConsNap->isActive() || quConsNap->isEmpty())
        return;
    // Yields "alter table OWNER.TABLE ENABLE constraint NAME" for the current row, with each name
    // written by shell::sqlName.
    const QString statement = QStringLiteral("alter table ") +
                              shell::sqlName(quConsNap->fieldByName(QStringLiteral("OWNER")).asString()) + u'.' +
                              shell::sqlName(quConsNap->fieldByName(QStringLiteral("TABLE_NAME")).asString()) +
                              QStringLiteral(" ENABLE constraint ") +
                              shell::sqlName(quConsNap->fieldByName(QStringLiteral("CONSTRAINT_NAME")).asString());
    ui->laStat->setText(nizEnabling);
    quEnable->setSql(statement);
    steps_->start(shell::StepRun::execute(quEnable, [this](const RunOutcome& outcome) {
        ui->laStat->clear();
        if (!outcome.ok)
            platform::showMessage(outcome.errorMessage);
        // The list is refreshed whether enabling worked or not, so an enabled key leaves the list
        // and a failed one stays in it.
        btRefrNapClick();
        return outcome.ok;
    }));
}
