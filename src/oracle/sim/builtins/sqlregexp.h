#pragma once
// Oracle's regular expression functions as SQL functions of the simulated server:
// ora_regexp_like, ora_regexp_substr, ora_regexp_instr and ora_regexp_replace, with
// Oracle's arguments (position, occurrence, return option, match parameter), NULLs and
// errors.

namespace sim {

struct Connection;

void registerRegexpFunctions(Connection& conn);

}  // namespace sim
