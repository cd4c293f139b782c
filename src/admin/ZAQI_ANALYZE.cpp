#include "admin/ZAQI_ANALYZE.h"

#include "admin/jobpanel.h"
#include "admin/serverjob.h"
#include "ui_ZAQI_ANALYZE.h"

#include <QPushButton>

TfmAly::TfmAly(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmAly>())
{
    ui->setupUi(this);
    ui->paJob->setJob(std::make_unique<admin::ServerJob>(*this, admin::ServerJobConfig::analyze()));
    ActiveControl = ui->paJob->btJobRefresh();
}

TfmAly::~TfmAly() = default;

JobPanel* TfmAly::paJob() const { return ui->paJob; }
