#include "oracle/sim/plsql/plsql.h"

#include "oracle/common/errors.h"
#include "oracle/sim/plsql/plsql_p.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/plsql_parser.h"

namespace sim {

using namespace pl;

namespace {

// The compile errors of a block as the client gets them: ORA-06550 with each error.
[[noreturn]] void throwCompileErrors(const std::vector<CompileError>& errors)
{
    QStringList lines;
    for (const CompileError& e : errors)
        lines << ora::errorMessage(6550, {QString::number(e.line), QString::number(e.column), e.text});
    const CompileError& first = errors.front();
    throw ora::OracleError(6550, lines.join(QLatin1Char('\n')), first.line, first.column);
}

}  // namespace

ora::ExecResult runUnitBlock(Session& s, Unit& unit, std::vector<ora::Bind>& binds)
{
    // The call is one statement for the client: when it fails, all it did is undone.
    const Session::Savepoint callStart = s.setSavepoint();
    struct Release {
        Session& s;
        ~Release() { s.releaseSavepoint(); }
    } release{s};
    Interpreter in(s, &binds);
    try {
        in.runUnit(unit);
    } catch (const PlsqlException& e) {
        ora::OracleError err = e.toOracle();
        s.rollbackTo(callStart);
        throw err;
    } catch (const ExitSignal&) {
    } catch (const ReturnSignal&) {
    } catch (...) {
        s.rollbackTo(callStart);
        throw;
    }
    ora::ExecResult r;
    r.kind = ora::ExecResult::Kind::Plsql;
    return r;
}

void compileBlock(Session& s, Unit& unit, const QString& text, std::vector<ora::Bind>& binds)
{
    unit.kind = Unit::Kind::Block;
    unit.owner = s.userName();
    unit.text = text;
    try {
        unit.block = sql::plsql::parseBlock(text);
    } catch (const ora::OracleError& e) {
        throwCompileErrors({{e.line(), e.position(), e.message()}});
    }
    CompileOptions opt;
    opt.schema = s.schema();
    opt.hostBinds = &binds;
    compileUnit(s, unit, opt);
    if (!unit.errors.empty())
        throwCompileErrors(unit.errors);
}

ora::ExecResult runBlock(Session& s, const sql::BlockStatement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    (void)st;
    ExternalScope none{ExternalResolver()};
    Unit unit;
    compileBlock(s, unit, text, binds);
    return runUnitBlock(s, unit, binds);
}

// CALL routine(args) [INTO :bind] runs as the block BEGIN [:bind :=] routine(args); END;
ora::ExecResult runCall(Session& s, const sql::CallStatement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    QString call = st.call->sourceIn(text);
    QString block = QStringLiteral("BEGIN ");
    if (st.into)
        block += st.into->sourceIn(text) + QStringLiteral(" := ");
    block += call + QStringLiteral("; END;");
    sql::BlockStatement b;
    b.text = block;
    return runBlock(s, b, block, binds);
}

}  // namespace sim
