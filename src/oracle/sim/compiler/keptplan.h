#pragma once
// Compiled statements a session keeps for running them again.
#include "oracle/sim/compiler/compiler.h"

#include <functional>
#include <memory>

namespace sim {

class Session;

// What a compilation hands the keeper: the plan, the tables whose state for the session
// (its pending changes, damage) the compilation read, and whether it may be kept at all
// (not when it reads tables behind links, which may change under it).
struct KeptCompilation {
    std::shared_ptr<const void> plan;
    QSet<qint64> tables;
    bool keep = true;
};

// A PL/SQL loop runs one statement many times, and compiling it costs more than running
// it once: the session keeps the compiled statements it ran last. A kept one serves the
// same statement (the same text, at the same place in it) while what the compilation read
// is unchanged: the catalog, the session's schema and rights, the types of the binds,
// which of the tables read hold the session's changes or damage, and what each PL/SQL
// name the statement reads stands for (asked again, so that its value goes into the
// binds as a compilation puts it there). Otherwise `compile` compiles it now with the
// compiler it is given. The plan points into `cat`, which the caller holds while it runs
// the plan.
std::shared_ptr<const void> keptPlan(Session& s, const std::shared_ptr<const Catalog>& cat, sql::StatementKind kind,
                                     int offset, const QString& text, std::vector<ora::Bind>& binds,
                                     const std::function<KeptCompilation(Compiler&)>& compile);

}  // namespace sim
