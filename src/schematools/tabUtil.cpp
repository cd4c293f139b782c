/*
 * A tool window with two pages about one owner's tables, optionally narrowed to names starting
 * with the typed prefix. Refresh either counts each table's rows and lists those with at least the
 * typed number, or lists the tables by their DBA_OBJECTS timestamp, newest first. A third button
 * runs one PL/SQL block that counts every table of two fixed owners and prints the number of
 * tables and the row total. All database work goes through the window's StepRun one statement a
 * step, so output appears as it comes; quTmp serves both pages and setOwnerAndPrefix rebuilds it
 * before each run.
 */
#include "schematools/tabUtil.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/lastversion.h"
#include "shell/steprun.h"
#include "shell/maincontext.h"
#include "shell/textops.h"
#include "ui_tabUtil.h"

#include <QFontDatabase>
#include <algorithm>

namespace {

// The window's datasets and queries. The owner and the table prefix are bound, so that
// no text typed into the fields becomes part of a statement.
const shell::Statements statements = {
    {"quTmp"},
    {"quTmp1"},
    {"quVseh",
     {"declare",
      "  c integer;",
      "  n number;",
      "  rc integer;",
      "  tabel number := 0;",
      "  vseh number := 0;",
      "begin",
      "  for r in (select owner,table_name from dba_tables where owner in ('VLMR','KORNAB')) loop",
      "    tabel := tabel + 1;",
      "    begin",
      "      c := dbms_sql.open_cursor;",
      "      dbms_sql.parse(c, 'select count(*) from ' || r.owner || '.' || r.table_name, dbms_sql.v7);",
      "      dbms_sql.define_column(c, 1, n);",
      "      rc := dbms_sql.execute(c);",
      "      if dbms_sql.fetch_rows(c) > 0 then",
      "        dbms_sql.column_value(c, 1, n);",
      "      end if;",
      "      dbms_sql.close_cursor(c);",
      "    exception when others then",
      "      n := -1;",
      "      if dbms_sql.is_open(c) then dbms_sql.close_cursor(c); end if;",
      "    end;",
      "    if n is null then n := 0; end if;",
      "    if n >= 0 then vseh := vseh + n; end if;",
      "  end loop;",
      "  :retTabel := tabel;",
      "  :retVseh := vseh;",
      "end;"},
     {{"retTabel", VariableType::Integer, nullptr, ora::BindDirection::Out},
      {"retVseh", VariableType::Float, nullptr, ora::BindDirection::Out}}},
};

// Only the base text: setOwnerAndPrefix appends the prefix condition and the ORDER BY to a copy at
// each run.
const QStringList tablesSql = {"select table_name from dba_tables where owner=:owner"};
const QStringList lastUpdatesSql = {
    "select object_name,timestamp cas from DBA_OBJECTS where object_type='TABLE' and owner=:owner"};

// Passed with the Slovenian flag to shell::applyLanguage; each pair names a widget and its
// Slovenian caption.
const shell::SlovenianText slovenianTexts[] = {
    {"", "Tabele- pomožni programi"},
    {"tsReccounts", "Št.Zapisov"},
    {"tsLastUpdates", "Zadnja ažuriranja"},
    {"laOwner", "Lastnik:"},
    {"laTable", "Tabela:"},
    {"laRecc", "Zapisov >:"},
    {"btExit", "Konec"},
};

// Gives errNumber its English and Slovenian wording; countRecords shows it when the row threshold
// is not a number.
const shell::MessageText<TfmtableUtil> messageTexts[] = {
    {&TfmtableUtil::errNumber, "Number is incorrect", "Številka je napačna"},
};

// Put between a name and its value; with tab stops eight blanks wide and names padded to one
// width, every value starts in the same column.
const QString tabs = QStringLiteral("\t\t\t");

// The names of a list, each filled with blanks to the longest, so that what follows the
// tabs stands in one column whatever a name's length (tab stops alone would move a name
// shorter than a stop to the column before).
QStringList alignedNames(QStringList names)
{
    // AB and ABCDE give width 5, so AB gets three trailing blanks; the order is kept, so indexes
    // still match a parallel list of values.
    qsizetype width = 0;
    for (const QString& name : names)
        width = std::max(width, name.size());
    for (QString& name : names)
        name = name.leftJustified(width);
    return names;
}

}  // namespace

TfmtableUtil::TfmtableUtil(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmtableUtil>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it
    ActiveControl = ui->edOwner;
    // setOwnerAndPrefix uppercases both values again when binding them.
    shell::typedInCapitals(ui->edOwner);
    shell::typedInCapitals(ui->edTable);
    // Creates quTmp, quTmp1 and quVseh from the table above on main.osOracle and stores them in
    // those members.
    makeStatements(statements, main.osOracle, {{&quTmp, "quTmp"}, {&quTmp1, "quTmp1"}, {&quVseh, "quVseh"}});
    steps_ = new shell::StepRun(this);
    // Escape stops a count or a read under way, and so does closing the window (which
    // only hides it); Refresh and "Vseh vrstic" wait for the run under way.
    steps_->breakOnStop(main.osOracle);
    steps_->disableWhileRunning({ui->btRefresh, ui->btVseh});

    shell::onClickGuarded(this, {{ui->btRefresh, &TfmtableUtil::btRefreshClick}});
    // Refresh is the default button: Enter in a field presses it.
    for (QLineEdit* field : {ui->edOwner, ui->edTable, ui->edRecc})
        connect(field, &QLineEdit::returnPressed, ui->btRefresh, &QPushButton::click);
    shell::onClickGuarded(this, {{ui->btVseh, &TfmtableUtil::btVsehClick}});
    shell::onClick(this, {{ui->btExit, &QWidget::close}});

    // The lines are columns separated by tabs: a font of fixed width keeps them aligned.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QPlainTextEdit* memo : {ui->meReccounts, ui->meLastUpdates}) {
        memo->setFont(fixed);
        // Tab stops every eight blank widths, the spacing that tabs and the padding of
        // alignedNames rely on.
        memo->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(u' ') * 8);
    }

    applyLanguage();
    // The owner field starts with the main context's current owner in capitals.
    ui->edOwner->setText(main.currOwner.toUpper());
}

TfmtableUtil::~TfmtableUtil() = default;

bool TfmtableUtil::ShraniLastVer(MainState& state, const QString& ver) { return shell::ShraniLastVer(state, ver); }

QString TfmtableUtil::GetLastVer(const MainState& state) { return shell::GetLastVer(state); }

void TfmtableUtil::applyLanguage()
{
    ui->btRefresh->setText(main.nizRefresh);
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

void TfmtableUtil::btRefreshClick()
{
    // Refresh acts on the page shown: the count page counts rows, and the other lists last
    // updates.
    if (ui->pcUtil->currentWidget() == ui->tsReccounts)
        countRecords();
    else
        listLastUpdates();
}

// Binds the owner and, when the prefix field is not empty, adds the condition on the
// name column and binds the prefix.
static void setOwnerAndPrefix(OracleDataSet* ds, QStringList sql, const QString& nameColumn, const QString& owner,
                              const QString& prefix, const QString& order)
{
    // Closing and dropping the old variables first keeps a prefix variable from a previous run off
    // a statement that no longer has the condition.
    ds->close();
    ds->deleteVariables();
    // sql is a copy, so the base text stays unchanged; owner scott with prefix em binds SCOTT and
    // EM%, and a % or _ typed into the prefix still acts as a LIKE wildcard.
    if (!prefix.isEmpty())
        sql.append(QStringLiteral(" and ") + nameColumn + QStringLiteral(" like :prefix"));
    sql.append(order);
    ds->setSqlLines(sql);
    ds->declareVariable(QStringLiteral("owner"), VariableType::String);
    ds->setVariable(QStringLiteral("owner"), owner.toUpper());
    if (!prefix.isEmpty()) {
        ds->declareVariable(QStringLiteral("prefix"), VariableType::String);
        ds->setVariable(QStringLiteral("prefix"), prefix.toUpper() + u'%');
    }
}

void TfmtableUtil::countRecords()
{
    bool isNumber = false;
    // The threshold is checked before anything is cleared: an empty or non-numeric field shows
    // errNumber and leaves the old output. Zero or a negative number lists every table.
    const qint64 threshold = ui->edRecc->text().trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        platform::showMessage(errNumber);
        ui->edRecc->setFocus();
        return;
    }
    ui->meReccounts->clear();
    const QString owner = ui->edOwner->text();
    setOwnerAndPrefix(quTmp, tablesSql, QStringLiteral("table_name"), owner, ui->edTable->text(),
                      QStringLiteral(" order by table_name"));
    // The owner's tables, then one count a step on the runner, each line shown as it comes.
    struct Counting {
        QStringList tables;
        QStringList shown;
        qsizetype next = -1;  // -1: the list of tables is still to read
    };
    // Shared so that the step function and each callback, which run after countRecords returns,
    // see one list and one position.
    auto counting = std::make_shared<Counting>();
    steps_->start([this, counting, owner, threshold]() -> std::optional<shell::StepRun::Step> {
        // On the first call the step reads the table list, and its callback fills the names and
        // their padded forms before the next call asks for a count.
        if (counting->next < 0) {
            counting->next = 0;
            return shell::StepRun::open(quTmp, [this, counting](const RunOutcome& outcome) {
                if (!outcome.ok) {
                    platform::showMessage(outcome.errorMessage);
                    return false;
                }
                for (quTmp->first(); !quTmp->eof(); quTmp->next())
                    counting->tables << quTmp->field(0).asString();
                quTmp->close();
                counting->shown = alignedNames(counting->tables);
                return true;
            });
        }
        // Returning nothing ends the run, after the last table or, when the owner has no matching
        // tables, at the second call.
        if (counting->next >= counting->tables.size())
            return std::nullopt;
        const qsizetype i = counting->next++;
        quTmp1->close();
        // Names cannot be bound, so owner and table are written into the count statement through
        // sqlName.
        quTmp1->setSql(QStringLiteral("select count(*) stevec from ") + shell::sqlName(owner) + u'.' +
                       shell::sqlName(counting->tables[i]));
        return shell::StepRun::open(quTmp1, [this, counting, i, threshold](const RunOutcome& outcome) {
            QString line;
            if (!outcome.ok) {
                // A failed count still gets a line, carrying the server's message, whatever the
                // threshold.
                line = counting->shown[i] + tabs + outcome.errorMessage;
            } else {
                const qint64 n = quTmp1->field(0).asInteger();
                // Tables below the threshold get no line; counts are right-aligned in ten
                // characters.
                if (n >= threshold)
                    line = counting->shown[i] + tabs + QString::number(n).rightJustified(10);
            }
            quTmp1->close();
            if (!line.isEmpty())
                ui->meReccounts->appendPlainText(line);
            return true;
        });
    });
}

void TfmtableUtil::listLastUpdates()
{
    ui->meLastUpdates->clear();
    setOwnerAndPrefix(quTmp, lastUpdatesSql, QStringLiteral("object_name"), ui->edOwner->text(), ui->edTable->text(),
                      QStringLiteral("  order by timestamp desc"));
    // A single step reads every row, then writes names and times side by side, with the names
    // padded to one width.
    steps_->start(shell::StepRun::once([this] {
        return shell::StepRun::read(quTmp, [this] {
            QStringList names, times;
            for (quTmp->first(); !quTmp->eof(); quTmp->next()) {
                names << quTmp->fieldByName(QStringLiteral("OBJECT_NAME")).asString();
                times << quTmp->fieldByName(QStringLiteral("CAS")).asString();
            }
            quTmp->close();
            names = alignedNames(names);
            for (qsizetype i = 0; i < names.size(); ++i)
                ui->meLastUpdates->appendPlainText(names[i] + tabs + times[i]);
        });
    }));
}

void TfmtableUtil::btVsehClick()
{
    // Output is appended below whatever the count page already shows; retTabel counts every table
    // the block visited, including those whose count failed and so add nothing to retVseh.
    steps_->start(shell::StepRun::once([this] {
        return shell::StepRun::execute(quVseh, [this](const RunOutcome& outcome) {
            if (!outcome.ok) {
                platform::showMessage(outcome.errorMessage);
                return false;
            }
            ui->meReccounts->appendPlainText(QStringLiteral("Tabel   : ") +
                                             quVseh->variableText(QStringLiteral("retTabel")));
            ui->meReccounts->appendPlainText(QStringLiteral("Zapisov : ") +
                                             quVseh->variableText(QStringLiteral("retVseh")));
            return true;
        });
    }));
}
