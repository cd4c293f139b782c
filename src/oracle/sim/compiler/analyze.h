#pragma once
// ANALYZE TABLE / INDEX: statistics and VALIDATE STRUCTURE.
#include "oracle/common/backend.h"
#include "oracle/sim/sql/ast.h"

namespace sim {

class DdlContext;

ora::ExecResult runAnalyze(DdlContext& c, const sql::AnalyzeStatement& st);

}  // namespace sim
