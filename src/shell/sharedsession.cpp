#include "shell/sharedsession.h"

#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"

namespace shell {

bool commitOpenWorkFirst(OracleSession& session, const QString& question)
{
    if (!session.inTransaction())
        return true;
    if (!messageDialogYes(question, platform::DialogType::Notice))
        return false;
    session.commit();
    return true;
}

}  // namespace shell
