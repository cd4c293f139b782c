/*
 * Asks, through the own Yes/No dialog, whether to commit a shared session's open transaction
 * before a window's committing write.
 */
#include "shell/sharedsession.h"

#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"

namespace shell {

OpenWork askAboutOpenWork(OracleSession& session, const QString& question)
{
    if (!session.inTransaction())
        return OpenWork::None;
    return messageDialogYes(question, platform::DialogType::Notice) ? OpenWork::CommitFirst : OpenWork::Refused;
}

bool commitOpenWorkFirst(OracleSession& session, const QString& question)
{
    const OpenWork open = askAboutOpenWork(session, question);
    if (open == OpenWork::CommitFirst)
        session.commit();
    // None and CommitFirst both let the write go on; only Refused stops it.
    return open != OpenWork::Refused;
}

}  // namespace shell
