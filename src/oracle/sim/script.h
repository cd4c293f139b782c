#pragma once
// Scripts in the form the line client and the seed files use: a statement ends with ";"
// at the end of a line (a ";" inside a string literal, a quoted name or a comment ends
// nothing, and a quote or "--" inside a quoted name starts nothing; a line
// comment may follow it), or with a line holding only "/", which also ends PL/SQL blocks
// and units (their own ";" belongs to them). Lines "connect USER/PASSWORD[@CONNECT]"
// are commands of their own, and so are the line client's VAR[IABLE], EXEC[UTE] and
// PRINT lines.
#include <QString>
#include <vector>

namespace sim {

struct ScriptItem {
    enum class Kind { Statement, Connect, Command };
    Kind kind = Kind::Statement;
    // The statement without its terminator; for Connect the logon text; for Command the
    // line without a trailing ";".
    QString text;
    int line = 0;  // the line it starts on (from 1)
};

std::vector<ScriptItem> splitScript(const QString& script);

}  // namespace sim
