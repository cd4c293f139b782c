#pragma once
// The PL/SQL parser: blocks, subprograms, package specs and bodies, trigger
// bodies. It extends the SQL parser, whose expression, query and statement rules read
// the expressions and SQL statements inside PL/SQL.
//
// Syntax errors are ora::OracleError with the code 103 and the message
// "PLS-00103: Encountered the symbol ..." at the line and column of the symbol, counted
// in the text given to the parser.
#include "oracle/common/error.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/sql/plsql_ast.h"

namespace sim::sql::plsql {

// An anonymous block: [<<label>>] [DECLARE ...] BEGIN ... END [label];
std::shared_ptr<Block> parseBlock(const QString& text);
// A trigger's body: a block, or CALL routine(args).
std::shared_ptr<Block> parseTriggerBody(const QString& text);
// The source of CREATE PROCEDURE / FUNCTION as stored: PROCEDURE name ... END [name];
std::shared_ptr<Subprogram> parseSubprogramUnit(const QString& source);
// PACKAGE name IS ... END [name];
std::shared_ptr<PackageSpec> parsePackageSpec(const QString& source);
// PACKAGE BODY name IS ... [BEGIN ...] END [name];
std::shared_ptr<PackageBody> parsePackageBody(const QString& source);

// The PLS-00103 error for what stands at a place of the text (the symbol found there).
ora::OracleError encounteredError(const QString& text, int line, int column, const QString& expecting = QString());

class PlsqlParser : public Parser {
public:
    explicit PlsqlParser(const QString& text);

    std::shared_ptr<Block> block();
    std::shared_ptr<Subprogram> subprogramUnit();
    std::shared_ptr<PackageSpec> packageSpec();
    std::shared_ptr<PackageBody> packageBody();
    std::shared_ptr<Block> triggerBody();
    // Requires the end of the text (a "/" line after the unit is allowed).
    void expectEnd();

    // Runs a parse step and turns the SQL rules' syntax errors into PLS-00103.
    template <class F>
    auto guarded(F&& f) -> decltype(f())
    {
        try {
            return f();
        } catch (const ora::OracleError& e) {
            if (e.message().startsWith(QLatin1String("PLS-")))
                throw;
            throw encounteredError(text_, e.line(), e.position());
        }
    }

protected:
    void afterSelectList(SelectQuery& q) override;

private:
    [[noreturn]] void failHere(const QString& expecting = QString());
    void expectSymbol(const char* op, const QString& expecting = QString());
    void expectKeyword(const char* word);
    void authid();
    Ident plIdent();
    bool isStatementEnd();

    std::vector<Declaration> declarations(bool packageSpec);
    Declaration declaration(bool packageSpec);
    // Its kinds (declaration dispatches on the first words).
    void subprogramDeclaration(Declaration& d, bool packageSpec);
    void pragma(Declaration& d);
    void cursorDeclaration(Declaration& d, bool packageSpec);
    void typeDeclaration(Declaration& d);
    void variableDeclaration(Declaration& d);
    // NOT NULL, if it comes next.
    bool acceptNotNull();
    std::shared_ptr<Subprogram> subprogramHeading();
    std::vector<Parameter> parameterList();
    TypeSpec typeSpec();
    void blockBody(Block& b);
    StatementList statements(std::initializer_list<const char*> terminators);
    std::unique_ptr<Statement> statement();
    std::unique_ptr<Statement> ifStatement();
    std::unique_ptr<Statement> caseStatement();
    std::unique_ptr<Statement> loopStatement(ExprPtr whileCondition);
    std::unique_ptr<Statement> forStatement();
    std::unique_ptr<Statement> forAllStatement();
    std::unique_ptr<Statement> openStatement();
    std::unique_ptr<Statement> fetchStatement();
    std::unique_ptr<Statement> executeImmediate();
    std::unique_ptr<Statement> selectInto();
    std::vector<ExprPtr> targetList();
    ExprPtr value();
    void endLoop();

    bool captureInto_ = false;
    std::vector<ExprPtr> into_;
    bool intoBulk_ = false;
};

}  // namespace sim::sql::plsql
