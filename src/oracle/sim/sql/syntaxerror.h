#pragma once
// The errors of the SQL front end, thrown at a place in the statement text.
#include <QStringList>

#include "oracle/sim/sql/ast.h"

namespace sim::sql {

// Throws ora::OracleError `code` (texts from the Oracle error catalogue, the "%s" places
// filled from args) at the line and column of `at`.
[[noreturn]] void throwSyntaxError(int code, const Pos& at, const QStringList& args = {});

// The same for an error found after the syntax (names, rights, types, storage): the one
// way the simulated server raises an error at a place of the statement.
[[noreturn]] inline void failAt(int code, const Pos& at, const QStringList& args = {})
{
    throwSyntaxError(code, at, args);
}

}  // namespace sim::sql
