#pragma once
// The recursive-descent parser of Oracle SQL.
//
// parseStatement() takes the text of one statement as the client sends it (no trailing
// ";" for SQL statements: Oracle answers ORA-00911 at it; a PL/SQL unit or block ends
// with its own "END;"). Errors are ora::OracleError with Oracle's code, message, and
// the line and column Oracle reports.
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "oracle/sim/sql/ast.h"
#include "oracle/sim/sql/lexer.h"

namespace sim::sql {

// One statement (the whole text).
StatementPtr parseStatement(const QString& text);
// One expression or condition (the whole text), e.g. a DEFAULT or CHECK text.
ExprPtr parseExpression(const QString& text);
// One query (the whole text), e.g. a view's text.
QueryPtr parseQuery(const QString& text);

// The parser itself, for front ends that parse more than one piece of a text (the
// PL/SQL parser reuses its expression, query and statement rules). Each parse method
// starts at the current token and leaves the cursor after what it parsed. Tokens are
// read on demand, so a lexical error is reported only when the parser reaches it.
class Parser {
public:
    explicit Parser(const QString& text);
    virtual ~Parser() = default;

    const QString& text() const { return text_; }

    // Expressions, queries and PL/SQL statements nest at most this deep (the server's
    // tree walkers recurse over them); deeper text is ORA-03095 (PLS-00123 in PL/SQL). A
    // chain of one operator (a + b + ..., a || b || ..., a OR b OR ..., UNION ALL ...)
    // counts as deep as it is long, unless the operator is associative: a long chain of
    // such an operator is built balanced, about log2(length) deep.
    static constexpr int kMaxNesting = 255;

    // PL/SQL mode: a condition is a value (BOOLEAN), and ";" is an ordinary token. In
    // SQL mode (the default) the parser answers ORA-00911 where it meets a ";".
    void setPlsql(bool on) { plsql_ = on; }
    bool plsql() const { return plsql_; }

    // Whole-text entry points: parse and require the end of the text.
    StatementPtr statementToEnd();
    ExprPtr expressionToEnd();  // a value or a condition
    QueryPtr queryToEnd();

    // Rules.
    StatementPtr statement();
    ExprPtr expression();  // a value (in PL/SQL mode also a condition)
    ExprPtr condition();   // a condition: OR is the loosest operator
    QueryPtr query();      // [WITH ...] select/compound [ORDER BY] [FOR UPDATE]
    QueryPtr subquery();   // a query inside a statement (the same rules)
    DataType dataType();
    Name objectName(int errorCode = 903);  // [schema.]object[@link]
    Name dottedName(int maxParts, int errorCode = 904);
    Ident identifier(int errorCode = 904);  // quoted, or unquoted and not reserved

    // The token cursor.
    const Token& peek(int ahead = 0);
    const Token& next();  // consumes and returns the current token
    int position() const { return pos_; }
    void rewind(int position) { pos_ = position; }
    bool atEnd() { return peek().is(TokenType::End); }
    bool acceptWord(const char* word);
    bool acceptOp(const char* op);
    void expectWord(const char* word, int errorCode);
    void expectOp(const char* op, int errorCode);
    // Throws the error `code` at the current token (or at the given one); in SQL mode a
    // ";" or "%" there is ORA-00911 instead.
    [[noreturn]] void fail(int code, const QStringList& args = {});
    [[noreturn]] void fail(int code, const Token& at, const QStringList& args = {});
    // A clause Oracle takes that this server does not carry out: refused where it stands,
    // naming it (ORA-00439 in SQL, PLS-00999 in PL/SQL), never accepted and ignored.
    [[noreturn]] void refuse(const Token& at, const QString& clause);
    // The error for what stands at the end of a statement that should have ended.
    [[noreturn]] void failNotEnded();
    // The end offset of the last consumed token; the position of the current one.
    int lastEnd() const;
    Pos here() { return peek().pos; }
    // Sets n's span from start to the last consumed token.
    template <class T>
    T& finish(T& n, const Pos& start)
    {
        n.pos = start;
        n.end = lastEnd();
        return n;
    }

protected:
    QString text_;
    Lexer lexer_;
    std::deque<Token> tokens_;  // a deque: references stay valid while it grows
    int pos_ = 0;
    bool plsql_ = false;
    // Set where a predicate starts: a "(" there may open a parenthesised condition.
    bool conditionMayOpen_ = false;
    // Inside the parentheses of a condition: a bare value is a complete predicate.
    bool bareValueAllowed_ = false;

    // The nesting of the rule being read; a Nest is one level more for its scope.
    int depth_ = 0;
    class Nest {
    public:
        explicit Nest(Parser& p);
        ~Nest() { --p_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Parser& p_;
    };
    [[noreturn]] void failTooDeep(const Pos& at);
    // Joins operands with the operators between them (ops[i] between operands i and
    // i + 1), from the left; see kMaxNesting for long chains.
    struct ChainOp {
        BinaryOp op;
        QString text;
        Pos pos;
    };
    ExprPtr chain(std::vector<ExprPtr>& operands, const std::vector<ChainOp>& ops);
    // first (op operand)*, with the operator at the cursor told by opAt (none: the chain
    // ends there).
    ExprPtr chainFrom(ExprPtr first, ExprPtr (Parser::*operand)(), const std::function<std::optional<BinaryOp>()>& opAt);

    // Expressions (parser.cpp).
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr predicate();
    ExprPtr predicateRest(ExprPtr left);
    ExprPtr leftAssociative(ExprPtr (Parser::*operand)(),
                            std::initializer_list<std::pair<const char*, BinaryOp>> ops);
    ExprPtr additive();
    ExprPtr multiplicative();
    ExprPtr signedExpr();
    ExprPtr powerExpr();
    ExprPtr primary();
    ExprPtr parenthesised();
    ExprPtr nameOrCall();
    ExprPtr callRest(Name name);
    OverClause overClause();
    FrameBound frameBound();
    ExprPtr caseExpr();
    ExprPtr castExpr();
    ExprPtr extractExpr();
    ExprPtr bindExpr();
    std::vector<ExprPtr> valueList();  // e1, e2, ... up to ")" (not consumed)
    bool startsQuery(int ahead = 0);
    bool isBoolean(const Expr& e) const;

    // Queries.
    QueryPtr queryBody();
    QueryPtr compoundQuery();
    QueryPtr queryTerm();
    QueryPtr selectBlock();
    void selectList(SelectQuery& q);
    // Called between the select list and FROM (PL/SQL reads its INTO clause there).
    virtual void afterSelectList(SelectQuery&) {}
    TableRefPtr tableReference();
    TableRefPtr tablePrimary();
    std::vector<OrderItem> orderByList();
    ForUpdate forUpdateClause();
    std::optional<Ident> selectAlias();
    std::optional<Ident> tableAlias();
    QString hint();
    Own<Query> parenthesisedSubquery();  // ( subquery ), for IN / EXISTS / ANY

    // DML.
    StatementPtr selectStatement();
    StatementPtr insertStatement();
    StatementPtr updateStatement();
    StatementPtr deleteStatement();
    StatementPtr mergeStatement();
    SetClause setClause();
    TableRefPtr dmlTarget();
    void whereOrCurrentOf(ExprPtr& where, std::optional<Ident>& currentOf);
    std::optional<Returning> returningClause();

    // Other statements (statements.cpp).
    StatementPtr createStatement();
    StatementPtr alterStatement();
    StatementPtr dropStatement();
    StatementPtr createTable(const Pos& start, bool globalTemporary);
    void tableElements(std::vector<ColumnDef>& columns, std::vector<Constraint>* constraints,
                       bool typeRequired);
    ColumnDef columnDefinition(bool typeRequired);
    bool startsTableConstraint();
    Constraint tableConstraint();
    void inlineConstraint(Constraint& c);
    void constraintBody(Constraint& c, bool table);
    void constraintState(ConstraintState& state);
    void checkCondition(Constraint& c);
    void referencesClause(Constraint& c);
    std::vector<Ident> identList();  // ( a, b, ... )
    QStringList physicalOptions();
    QString optionClause();
    StatementPtr alterTable(const Pos& start);
    void alterTableAction(std::vector<AlterTableAction>& actions);
    // Its kinds (alterTableAction dispatches on the first word).
    void addAction(std::vector<AlterTableAction>& actions);
    AlterTableAction modifyAction();
    AlterTableAction dropAction();
    AlterTableAction enableDisableAction();
    AlterTableAction renameAction();
    void enableDisableTarget(AlterTableAction& a);
    // nested: the statement of a USING INDEX clause, followed by its ")".
    StatementPtr createIndex(const Pos& start, bool unique, bool bitmap, bool nested = false);
    StatementPtr createView(const Pos& start, bool orReplace);
    void sequenceOptions(SequenceOptions& o);
    QString signedNumber();
    StatementPtr createSynonym(const Pos& start, bool orReplace, bool isPublic);
    void userOptions(UserOptions& o, bool create);
    StatementPtr createRole(const Pos& start);
    StatementPtr grantOrRevoke(bool grant);
    std::vector<Privilege> privilegeList(bool grant);
    std::vector<Ident> granteeList();
    StatementPtr truncateStatement();
    StatementPtr commentStatement();
    StatementPtr alterSession(const Pos& start);
    StatementPtr alterSystem(const Pos& start);
    Parameter parameterAssignment();
    StatementPtr alterRollbackSegment(const Pos& start);
    StatementPtr alterObject(const Pos& start, ObjectType type);
    StatementPtr lockTable();
    StatementPtr explainPlan();
    StatementPtr commitStatement();
    StatementPtr rollbackStatement();
    StatementPtr savepointStatement();
    StatementPtr setStatement();
    StatementPtr analyzeStatement();
    StatementPtr createDatabaseLink(const Pos& start, bool isPublic);
    StatementPtr renameStatement();
    StatementPtr callStatement();
    StatementPtr plsqlUnit(const Pos& start, bool orReplace);
    void triggerHeader(CreatePlsqlStatement& unit);
    StatementPtr anonymousBlock();
    QString linkName();
    QStringList wordsToEnd();
};

}  // namespace sim::sql
