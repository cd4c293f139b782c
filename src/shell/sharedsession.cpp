#include "shell/sharedsession.h"

#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"

namespace shell {

bool commitOpenWorkFirst(OracleSession& session, const QString& question)
{
    if (!session.inTransaction())
        return true;
    if (messageDialog(question, platform::DialogType::Notice, platform::Btn::Yes | platform::Btn::No, 0) !=
        platform::mr::Yes)
        return false;
    session.commit();
    return true;
}

}  // namespace shell
