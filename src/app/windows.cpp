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
#include "sqltools/getPict.h"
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
    shell::registerWindowClass<TfmWorkSheet>();
    shell::registerWindowClass<TfmSistemskiParametri>();
    shell::registerWindowClass<TfmTableStru>();
    shell::registerWindowClass<TfmAly>();
    shell::registerWindowClass<TfmLock>();
    shell::registerWindowClass<TfmAudit>();
    shell::registerWindowClass<TfmKocka>();
    shell::registerWindowClass<TfmZaqiMonitor>();
    shell::registerWindowClass<TfmPipes>();
    shell::registerWindowClass<TFmDolTabel>();
    shell::registerWindowClass<TfmZaqiLog>();
    shell::registerBatchCommand(QStringLiteral("SHOWLOG"), TfmZaqiLog::batchShowLog);
    shell::registerWindowClass<TfmBeriFile>();
    shell::registerWindowClass<TfmLongLogins>();
    shell::registerWindowClass<TfmSysCheck>();
    shell::registerBatchCommand(QStringLiteral("SISTEM"), TfmSysCheck::batchSistem);
    shell::registerWindowClass<TfmShowLog>();
    shell::registerWindowClass<TfmErrors>();
    shell::registerBatchCommand(QStringLiteral("ERRORS"), TfmErrors::batchErrors);
    shell::registerWindowClass<TfmtableUtil>();
    shell::registerWindowClass<TfmComments>();
    shell::registerWindowClass<TfmInstUsers>();
    shell::registerWindowClass<TfmMoreUsers>();
    shell::registerWindowClass<TfmAbout>();
    shell::registerWindowClass<TfmScript>();
    shell::registerBatchCommand(QStringLiteral("SCRIPT"), TfmScript::batchScript);
    shell::registerWindowClass<TfmEditPL>();
    shell::registerWindowClass<TfmTableContent>();
    shell::registerWindowClass<TfmRef>();
    shell::registerWindowClass<TfmGetPict>();
    shell::registerWindowClass<TfmSQLUtl>();
    shell::registerWindowClass<TFmSetup>();
    shell::registerWindowClass<TfmRefresh>();
    shell::registerBatchCommand(QStringLiteral("REFRESH"), TfmRefresh::batchRefresh);
    shell::registerWindowClass<TfmMasterDetail>();
    shell::registerWindowClass<TfmSQLPart>();
    shell::registerBatchCommand(QStringLiteral("IZVEDISQL"), TfmSQLPart::batchIzvediSql);
    shell::registerWindowClass<TfmGrantAll>();
    shell::registerBatchCommand(QStringLiteral("GRANT"), TfmGrantAll::batchGrant);
    shell::registerWindowClass<TfmCmpStru>();
    shell::registerBatchCommand(QStringLiteral("COMPARE"), TfmCmpStru::batchCompare);
    shell::registerWindowClass<TfmGenReplProc>();
    shell::registerWindowClass<TfmCheckVersion>();
    shell::registerBatchCommand(QStringLiteral("VERSION"), TfmCheckVersion::batchVersion);
    shell::registerWindowClass<TfmplSQLStru>();
    shell::registerWindowClass<TfmProject>();
    shell::registerWindowClass<TfmValiStru>();
    shell::registerBatchCommand(QStringLiteral("CHECK_TABLES"), TfmValiStru::batchCheckTables);
    shell::registerWindowClass<TfmRepairTable>();
    shell::registerWindowClass<TfmDisRef>();
    shell::registerWindowClass<TfmDisTrigg>();
}

}  // namespace app
