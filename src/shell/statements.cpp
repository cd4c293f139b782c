#include "shell/statements.h"

#include <QtGlobal>
#include <cstring>

namespace shell {

const StatementDef& statementDef(const Statements& table, const char* name)
{
    for (const StatementDef& def : table)
        if (std::strcmp(def.name, name) == 0)
            return def;
    qFatal("The window has no statement named %s", name);
}

}  // namespace shell
