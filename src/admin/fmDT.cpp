#include "admin/fmDT.h"

#include "admin/jobpanel.h"
#include "admin/serverjob.h"
#include "admin/fmdtlogic.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/sharedsession.h"
#include "ui_fmDT.h"

#include <QPushButton>

namespace {

// The period's dates reach the server as text in the program's date format ("%1").
const shell::Statements statements = {
    {"quParam", {"select param.*,rowid  from  ZAQI_UTIL.ZMON_PARAM param"}},
    {"quRange",
     {"select max(idxOfDT) stevec, '1' vrsta  from zaqi_util.zaqi_dt_main where idxOfDT <",
      "(select min(idxOfDT)  from zaqi_util.zaqi_dt_main",
      "where dateofDT between to_date(:DatOD,'%1') and to_date(:DatDO,'%1'))", "union",
      "select max(idxOfDT) stevec,'2' vrsta  from zaqi_util.zaqi_dt_main",
      "where dateofDT between to_date(:DatOD,'%1') and to_date(:DatDO,'%1')"},
     {{"DatOD"}, {"DatDO"}}},
    {"quCounts",
     {"select idxofDT, tableOfDT,recOfDT,to_char(recOfDT,'999,999,999') cRrecOfDT  ", "from zaqi_util.zaqi_dt_col ",
      "where idxOfDT between :iZacetek and :iKonec",
      "and (:cVse='*' or  instr( ','||:cTabele||',', ','||tableOfDT||',')>0  )", "order by tableOfDT,idxOfDT"},
     {{"iZacetek", VariableType::Integer}, {"iKonec", VariableType::Integer}, {"cVse"}, {"cTabele"}}},
};

const char* const kHeadings[] = {"Tabela", "Vseh zapisov", "Vseh tednov", "Novih zapisov", "Povprečno na teden"};

}  // namespace

TFmDolTabel::TFmDolTabel(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TFmDolTabel>())
{
    ui->setupUi(this);
    makeStatements(statements, main.osOracle, {{&quParam, "quParam"}, {&quRange, "quRange"}, {&quCounts, "quCounts"}});
    QStringList range = quRange->sqlLines();
    for (QString& line : range)
        line.replace(QStringLiteral("%1"), shell::shortDateFormat());
    quRange->setSqlLines(range);

    quParam->setCommitOnPost(true);
    quParam->setBeforePost([this](OracleDataSet&) {
        return links_.writePending() &&
               shell::commitOpenWorkFirst(*main.osOracle, admin::commitQuestion().in(main.slovenian()));
    });
    links_.add(ui->edOwners, quParam, QStringLiteral("DT_OWNERS"));
    links_.add(ui->cbDay, quParam, QStringLiteral("DT_DAY"));
    links_.add(ui->edTimeFrom, quParam, QStringLiteral("DT_TIMEFROM"));
    links_.add(ui->edTimeTo, quParam, QStringLiteral("DT_TIMETO"));
    links_.add(ui->edRecords, quParam, QStringLiteral("DT_RECORDS"));
    links_.add(ui->meViewTables, quParam, QStringLiteral("DT_VIEW_TABLES"));
    ui->dbnParam->setDataSet(quParam);
    ui->dbnParam->setVisibleButtons(
        {shell::DataNavigator::nbPost, shell::DataNavigator::nbCancel, shell::DataNavigator::nbRefresh});
    // After every navigator button the job and the parameter row are read again.
    connect(ui->dbnParam, &shell::DataNavigator::clicked, this, [this] { ui->paJob->refresh(); });

    ui->paJob->setJob(std::make_unique<admin::ServerJob>(*this, admin::ServerJobConfig::tableLengths()));
    ui->paJob->job().prepareStart = [this](OracleQuery& q) {
        q.setVariable(QStringLiteral("startnaUra"),
                      QString::number(quParam->fieldByName(QStringLiteral("DT_TIMEFROM")).asInteger()));
    };
    connect(ui->paJob, &JobPanel::jobRefreshed, this, [this] { guarded([this] { refreshParam(); }); });

    shell::typedInCapitals(ui->edTabela);
    ui->sgRez->setColumnCount(5);
    QStringList headings;
    for (const char* h : kHeadings)
        headings << QString::fromUtf8(h);
    ui->sgRez->setHorizontalHeaderLabels(headings);
    ui->sgRez->resizeColumnsToContents();  // the headings whole
    shell::onClickGuarded(this, {{ui->btOsvezi, &TFmDolTabel::btOsveziClick}});
    shell::onClick(this, {{ui->btExit, &QWidget::close}});

    applyLanguage();
    ui->paJob->refresh();
    ActiveControl = ui->paJob->btJobRefresh();
}

TFmDolTabel::~TFmDolTabel() = default;

JobPanel* TFmDolTabel::paJob() const { return ui->paJob; }

void TFmDolTabel::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"", "Izračunaj dolžine tabel"}, {"laSetup", "NASTAVITVE"}, {"btExit", "Izhod"},
        {"laOwners", "Lastniki:"},       {"laDay", "Dan:"},          {"laTimeFrom", "OD  (ura):"},
        {"laTimeTo", "DO  (ura):"},      {"laRecords", "Zapisov> :"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian);
}

void TFmDolTabel::refreshParam()
{
    quParam->close();
    quParam->open();
}

void TFmDolTabel::btOsveziClick()
{
    shell::BusyCursor busy;
    const QString tabela = ui->edTabela->text().trimmed().toUpper();
    const bool summary = tabela == QLatin1String("*") || tabela == QLatin1String("X");
    iTrenutnaVrsta = 0;
    ui->sgRez->setRowCount(1);
    for (int c = 0; c < 5; ++c)
        ui->sgRez->setItem(0, c, new QTableWidgetItem);

    quRange->close();
    quRange->setVariable(QStringLiteral("DatOD"), ui->edOd->text().trimmed());
    quRange->setVariable(QStringLiteral("DatDO"), ui->edDo->text().trimmed());
    quRange->open();
    qint64 b = 0, e = 0;
    for (quRange->first(); !quRange->eof(); quRange->next()) {
        const qint64 v = quRange->fieldByName(QStringLiteral("STEVEC")).asInteger();
        (quRange->fieldByName(QStringLiteral("VRSTA")).asString() == QLatin1String("1") ? b : e) = v;
    }
    const QString minimumText = ui->edVecjeOd->text().trimmed();
    bool ok = true;
    const qint64 minimum = minimumText.isEmpty() ? 0 : minimumText.toLongLong(&ok);
    if (!ok) {
        platform::showMessage(QStringLiteral("'%1' is not a valid integer value").arg(minimumText));
        return;
    }

    quCounts->close();
    quCounts->setVariable(QStringLiteral("iZacetek"), QString::number(b));
    quCounts->setVariable(QStringLiteral("iKonec"), QString::number(e));
    quCounts->setVariable(QStringLiteral("cVse"), tabela == QLatin1String("*") ? QStringLiteral("*") : tabela);
    quCounts->setVariable(QStringLiteral("cTabele"),
                          admin::tablegrowth::nameList(summary ? ui->meViewTables->toPlainText() : tabela));
    quCounts->open();
    std::vector<admin::tablegrowth::Count> counts;
    for (quCounts->first(); !quCounts->eof(); quCounts->next())
        counts.push_back({quCounts->fieldByName(QStringLiteral("TABLEOFDT")).asString(),
                          quCounts->fieldByName(QStringLiteral("RECOFDT")).asInteger(),
                          quCounts->fieldByName(QStringLiteral("CRRECOFDT")).asString().trimmed()});
    const auto rows = admin::tablegrowth::report(counts, summary, minimum);
    if (!rows.empty())
        ui->sgRez->setRowCount(int(rows.size()));
    for (const auto& row : rows) {
        for (int c = 0; c < 5; ++c)
            ui->sgRez->setItem(iTrenutnaVrsta, c, new QTableWidgetItem(row[c]));
        ++iTrenutnaVrsta;
    }
    ui->sgRez->resizeColumnsToContents();
    ui->pcMain->setCurrentWidget(ui->tsPregledi);
}
