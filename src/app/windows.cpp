#include "app/windows.h"

#include "admin/ShowLog.h"
#include "admin/ZAQI_ANALYZE.h"
#include "admin/audit.h"
#include "admin/beriFile.h"
#include "admin/fmDT.h"
#include "admin/fmZaqiMon.h"
#include "admin/kocka.h"
#include "admin/longLog.h"
#include "admin/moreInstall.h"
#include "admin/pipes.h"
#include "admin/sysCheck.h"
#include "admin/zaklepanje.h"
#include "admin/zaqiLog.h"
#include "schematools/cmpstru.h"
#include "schematools/genReplProc.h"
#include "schematools/grantAll.h"
#include "schematools/napRef.h"
#include "schematools/napTrigg.h"
#include "schematools/refresh.h"
#include "schematools/repair.h"
#include "schematools/tabUtil.h"
#include "schematools/tabstru.h"
#include "schematools/valiStru.h"
#include "shell/about.h"
#include "shell/batchcommands.h"
#include "shell/maincontext.h"
#include "shell/setup.h"
#include "shell/sistemskiparametri.h"
#include "shell/toolwindows.h"
#include "shell/usercomm.h"
#include "shell/userinst.h"
#include "sqltools/checkVer.h"
#include "sqltools/editpl.h"
#include "sqltools/errors.h"
#include "sqltools/execScr.h"
#include "sqltools/mastDeta.h"
#include "sqltools/partSQL.h"
#include "sqltools/plStru.h"
#include "sqltools/projects.h"
#include "sqltools/sqlUtl.h"
#include "sqltools/tabConte.h"
#include "sqltools/tableRef.h"
#include "sqltools/workshet.h"

namespace app {

void registerToolWindows()
{
    shell::registerWindowClass<TfmWorkSheet>(QStringLiteral("TfmWorkSheet"));
    shell::registerWindowClass(QStringLiteral("TfmSistemskiParametri"),
                               [](MainContext& context, const shell::WindowRequest&) -> QWidget* {
                                   // A dialog over the main window.
                                   return new TfmSistemskiParametri(context, dynamic_cast<QWidget*>(&context));
                               });
    shell::registerWindowClass<TfmTableStru>(QStringLiteral("TfmTableStru"));
    shell::registerWindowClass<TfmAly>(QStringLiteral("TfmAly"));
    shell::registerWindowClass<TfmLock>(QStringLiteral("TfmLock"));
    shell::registerWindowClass<TfmAudit>(QStringLiteral("TfmAudit"));
    shell::registerWindowClass<TfmKocka>(QStringLiteral("TfmKocka"));
    shell::registerWindowClass<TfmZaqiMonitor>(QStringLiteral("TfmZaqiMonitor"));
    shell::registerWindowClass<TfmPipes>(QStringLiteral("TfmPipes"));
    shell::registerWindowClass<TFmDolTabel>(QStringLiteral("TFmDolTabel"));
    shell::registerWindowClass<TfmZaqiLog>(QStringLiteral("TfmZaqiLog"));
    shell::registerBatchCommand(QStringLiteral("SHOWLOG"), TfmZaqiLog::batchShowLog);
    shell::registerWindowClass<TfmBeriFile>(QStringLiteral("TfmBeriFile"));
    shell::registerWindowClass<TfmLongLogins>(QStringLiteral("TfmLongLogins"));
    shell::registerWindowClass<TfmSysCheck>(QStringLiteral("TfmSysCheck"));
    shell::registerBatchCommand(QStringLiteral("SISTEM"), TfmSysCheck::batchSistem);
    shell::registerWindowClass<TfmShowLog>(QStringLiteral("TfmShowLog"));
    shell::registerWindowClass<TfmErrors>(QStringLiteral("TfmErrors"));
    shell::registerBatchCommand(QStringLiteral("ERRORS"), TfmErrors::batchErrors);
    shell::registerWindowClass<TfmtableUtil>(QStringLiteral("TfmtableUtil"));
    shell::registerWindowClass(QStringLiteral("TfmComments"),
                               [](MainContext& context, const shell::WindowRequest&) -> QWidget* {
                                   return new TfmComments(context, dynamic_cast<QWidget*>(&context));
                               });
    shell::registerWindowClass<TfmInstUsers>(QStringLiteral("TfmInstUsers"));
    shell::registerWindowClass<TfmMoreUsers>(QStringLiteral("TfmMoreUsers"));
    shell::registerWindowClass<TfmAbout>(QStringLiteral("TfmAbout"));
    shell::registerWindowClass<TfmScript>(QStringLiteral("TfmScript"));
    shell::registerBatchCommand(QStringLiteral("SCRIPT"), TfmScript::batchScript);
    shell::registerWindowClass<TfmEditPL>(QStringLiteral("TfmEditPL"));
    shell::registerWindowClass<TfmTableContent>(QStringLiteral("TfmTableContent"));
    shell::registerWindowClass<TfmRef>(QStringLiteral("TfmRef"));
    shell::registerWindowClass<TfmSQLUtl>(QStringLiteral("TfmSQLUtl"));
    shell::registerWindowClass(QStringLiteral("TFmSetup"), [](MainContext& context, const shell::WindowRequest&) -> QWidget* {
        // A dialog over the main window.
        return new TFmSetup(context, dynamic_cast<QWidget*>(&context));
    });
    shell::registerWindowClass<TfmRefresh>(QStringLiteral("TfmRefresh"));
    shell::registerBatchCommand(QStringLiteral("REFRESH"), TfmRefresh::batchRefresh);
    shell::registerWindowClass<TfmMasterDetail>(QStringLiteral("TfmMasterDetail"));
    shell::registerWindowClass<TfmSQLPart>(QStringLiteral("TfmSQLPart"));
    shell::registerBatchCommand(QStringLiteral("IZVEDISQL"), TfmSQLPart::batchIzvediSql);
    shell::registerWindowClass<TfmGrantAll>(QStringLiteral("TfmGrantAll"));
    shell::registerBatchCommand(QStringLiteral("GRANT"), TfmGrantAll::batchGrant);
    shell::registerWindowClass<TfmCmpStru>(QStringLiteral("TfmCmpStru"));
    shell::registerBatchCommand(QStringLiteral("COMPARE"), TfmCmpStru::batchCompare);
    shell::registerWindowClass<TfmGenReplProc>(QStringLiteral("TfmGenReplProc"));
    shell::registerWindowClass<TfmCheckVersion>(QStringLiteral("TfmCheckVersion"));
    shell::registerBatchCommand(QStringLiteral("VERSION"), TfmCheckVersion::batchVersion);
    shell::registerWindowClass<TfmplSQLStru>(QStringLiteral("TfmplSQLStru"));
    shell::registerWindowClass<TfmProject>(QStringLiteral("TfmProject"));
    shell::registerWindowClass<TfmValiStru>(QStringLiteral("TfmValiStru"));
    shell::registerBatchCommand(QStringLiteral("CHECK_TABLES"), TfmValiStru::batchCheckTables);
    shell::registerWindowClass<TfmRepairTable>(QStringLiteral("TfmRepairTable"));
    shell::registerWindowClass<TfmDisRef>(QStringLiteral("TfmDisRef"));
    shell::registerWindowClass<TfmDisTrigg>(QStringLiteral("TfmDisTrigg"));
}

}  // namespace app
