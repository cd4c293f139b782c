#include "shell/batchcommands.h"

#include "shell/byname.h"
#include "shell/maincontext.h"

namespace shell {

namespace {

FunctionsByName<BatchCommand>& commands()
{
    static FunctionsByName<BatchCommand> all;
    return all;
}

}  // namespace

QString BatchCall::batchFileName(const QString& path, const QString& prefix) const
{
    return buildBatchFileName(path, prefix, context.GetParam107(QStringLiteral("aiOrganizationBPI")));
}

void registerBatchCommand(const QString& keyword, BatchCommand run) { commands().set(keyword, std::move(run)); }

bool hasBatchCommand(const QString& keyword) { return commands().has(keyword); }

QStringList batchCommands() { return commands().names(); }

bool runBatchCommand(BatchCall& call)
{
    const BatchCommand run = commands().get(call.line.keyword);
    if (!run)
        return false;
    run(call);
    return true;
}

}  // namespace shell
