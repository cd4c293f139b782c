// The parser's core: the token cursor, expressions, queries and DML.
#include "oracle/sim/sql/parser.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "oracle/common/error.h"
#include "oracle/sim/sql/syntaxerror.h"

namespace sim::sql {

namespace {

// Sets a flag for the life of the scope and restores it after.
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

// Reserved words that still stand for values in expressions.
bool isPseudoColumnWord(const Token& t)
{
    return t.isWord("ROWID") || t.isWord("ROWNUM") || t.isWord("LEVEL") || t.isWord("SYSDATE")
           || t.isWord("USER") || t.isWord("UID");
}

std::optional<BinaryOp> comparisonOp(const Token& t)
{
    if (!t.is(TokenType::Operator))
        return std::nullopt;
    const QString& o = t.text;
    if (o == QLatin1String("="))
        return BinaryOp::Eq;
    if (o == QLatin1String("<>") || o == QLatin1String("!=") || o == QLatin1String("^=") || o == QLatin1String("~="))
        return BinaryOp::Ne;
    if (o == QLatin1String("<"))
        return BinaryOp::Lt;
    if (o == QLatin1String(">"))
        return BinaryOp::Gt;
    if (o == QLatin1String("<="))
        return BinaryOp::Le;
    if (o == QLatin1String(">="))
        return BinaryOp::Ge;
    return std::nullopt;
}

ExprPtr makeBinary(BinaryOp op, const QString& opText, ExprPtr left, ExprPtr right)
{
    auto b = std::make_unique<BinaryExpr>();
    b->op = op;
    b->opText = opText;
    b->pos = left->pos;
    b->end = right->end;
    b->left = std::move(left);
    b->right = std::move(right);
    return b;
}

bool isAssociative(BinaryOp op)
{
    return op == BinaryOp::Add || op == BinaryOp::Mul || op == BinaryOp::Concat || op == BinaryOp::And
           || op == BinaryOp::Or;
}

// Chains of one associative operator at least this long are built balanced; shorter ones
// keep the shape of the text (left to right).
constexpr size_t kBalanceFrom = 32;

// operands[from, to) joined balanced; ops[i] stands between operands i and i + 1.
template <class Operand, class Join>
Operand balanced(std::vector<Operand>& operands, size_t from, size_t to, const Join& join)
{
    if (to - from == 1)
        return std::move(operands[from]);
    const size_t mid = from + (to - from) / 2;
    Operand left = balanced(operands, from, mid, join);
    Operand right = balanced(operands, mid, to, join);
    return join(std::move(left), std::move(right), mid - 1);
}

// Words that may follow a table in FROM or DML and so are never its alias.
bool endsTableReference(const Token& t)
{
    static const char* const words[] = {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL",
                                        "USING", "PARTITION", "SAMPLE", "RETURNING", "RETURN", "LOG"};
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Entry points

StatementPtr parseStatement(const QString& text)
{
    return Parser(text).statementToEnd();
}

ExprPtr parseExpression(const QString& text)
{
    return Parser(text).expressionToEnd();
}

QueryPtr parseQuery(const QString& text)
{
    return Parser(text).queryToEnd();
}

Parser::Parser(const QString& text) : text_(text), lexer_(text) {}

Parser::Nest::Nest(Parser& p) : p_(p)
{
    if (++p_.depth_ > kMaxNesting) {
        --p_.depth_;
        p_.failTooDeep(p_.here());
    }
}

void Parser::failTooDeep(const Pos& at)
{
    if (plsql_)
        throw ora::OracleError(123, QStringLiteral("PLS-00123: program too large (nesting)"), at.line, at.column);
    throwSyntaxError(3095, at, {QString::number(kMaxNesting)});
}

ExprPtr Parser::chain(std::vector<ExprPtr>& operands, const std::vector<ChainOp>& ops)
{
    const BinaryOp first = ops.front().op;
    const bool uniform = std::all_of(ops.begin(), ops.end(), [&](const ChainOp& o) { return o.op == first; });
    if (uniform && isAssociative(first) && ops.size() >= kBalanceFrom)
        return balanced(operands, 0, operands.size(), [&](ExprPtr l, ExprPtr r, size_t op) {
            return makeBinary(ops[op].op, ops[op].text, std::move(l), std::move(r));
        });
    if (depth_ + int(ops.size()) > kMaxNesting)
        failTooDeep(ops[size_t(kMaxNesting - depth_)].pos);
    ExprPtr left = std::move(operands[0]);
    for (size_t i = 0; i < ops.size(); ++i)
        left = makeBinary(ops[i].op, ops[i].text, std::move(left), std::move(operands[i + 1]));
    return left;
}

StatementPtr Parser::statementToEnd()
{
    StatementPtr st = statement();
    // A PL/SQL unit or block runs to the end of the text and is not read further.
    if (st->kind != StatementKind::CreatePlsql && st->kind != StatementKind::Block && !atEnd())
        failNotEnded();
    return st;
}

ExprPtr Parser::expressionToEnd()
{
    FlagScope bare(bareValueAllowed_, true);
    ExprPtr e = orExpr();
    if (!atEnd())
        failNotEnded();
    return e;
}

QueryPtr Parser::queryToEnd()
{
    QueryPtr q = query();
    if (!atEnd())
        failNotEnded();
    return q;
}

// ---------------------------------------------------------------------------------------
// Token cursor

const Token& Parser::peek(int ahead)
{
    while (int(tokens_.size()) <= pos_ + ahead) {
        if (!tokens_.empty() && tokens_.back().is(TokenType::End))
            return tokens_.back();
        tokens_.push_back(lexer_.next());
        // ROW is reserved in SQL only: PL/SQL names records and loop indexes so.
        if (plsql_ && tokens_.back().reserved && tokens_.back().text == QLatin1String("ROW"))
            tokens_.back().reserved = false;
    }
    return tokens_[pos_ + ahead];
}

const Token& Parser::next()
{
    const Token& t = peek();
    if (!t.is(TokenType::End))
        ++pos_;
    return t;
}

bool Parser::acceptWord(const char* word)
{
    if (!peek().isWord(word))
        return false;
    next();
    return true;
}

bool Parser::acceptOp(const char* op)
{
    if (!peek().isOp(op))
        return false;
    next();
    return true;
}

void Parser::expectWord(const char* word, int errorCode)
{
    if (!acceptWord(word))
        fail(errorCode);
}

void Parser::expectOp(const char* op, int errorCode)
{
    if (!acceptOp(op))
        fail(errorCode);
}

void Parser::fail(int code, const QStringList& args)
{
    fail(code, peek(), args);
}

void Parser::fail(int code, const Token& at, const QStringList& args)
{
    // ";" and "%" are PL/SQL's: to SQL they are invalid characters.
    if (!plsql_ && (at.isOp(";") || at.isOp("%")))
        throwSyntaxError(911, at.pos);
    throwSyntaxError(code, at.pos, args);
}

void Parser::refuse(const Token& at, const QString& clause)
{
    if (plsql_)
        throw ora::OracleError(999, QStringLiteral("PLS-00999: implementation restriction (may be temporary) ") + clause,
                               at.pos.line, at.pos.column);
    throwSyntaxError(439, at.pos, {clause});
}

void Parser::failNotEnded()
{
    fail(933);
}

int Parser::lastEnd() const
{
    return pos_ > 0 ? tokens_[pos_ - 1].end : 0;
}

// ---------------------------------------------------------------------------------------
// Names

Ident Parser::identifier(int errorCode)
{
    const Token& t = peek();
    if (t.isName())
        return next().ident();
    if (t.is(TokenType::Identifier) && errorCode == 904)
        fail(904, QStringList{QString()});
    fail(errorCode);
}

Name Parser::dottedName(int maxParts, int errorCode)
{
    Name n;
    Pos start = here();
    n.parts.push_back(identifier(errorCode));
    while (int(n.parts.size()) < maxParts && peek().isOp(".") && peek(1).is(TokenType::Identifier)) {
        next();
        n.parts.push_back(identifier(errorCode));
    }
    return finish(n, start);
}

// The name of a database link after "@": dotted parts joined with ".".
QString Parser::linkName()
{
    QStringList parts;
    parts << identifier(904).text;
    while (peek().isOp(".") && peek(1).is(TokenType::Identifier)) {
        next();
        parts << identifier(904).text;
    }
    return parts.join(QLatin1Char('.'));
}

Name Parser::objectName(int errorCode)
{
    Pos start = here();
    Name n = dottedName(2, errorCode);
    if (peek().isOp("@")) {
        next();
        n.dbLinkPos = here();
        n.dbLink = linkName();
    }
    return finish(n, start);
}

// ---------------------------------------------------------------------------------------
// Expressions

ExprPtr Parser::expression()
{
    Nest nest(*this);
    if (plsql_)
        return orExpr();
    FlagScope open(conditionMayOpen_, false);
    return additive();
}

ExprPtr Parser::condition()
{
    Nest nest(*this);
    FlagScope bare(bareValueAllowed_, plsql_);
    return orExpr();
}

bool Parser::isBoolean(const Expr& e) const
{
    switch (e.kind) {
    case ExprKind::Binary: {
        BinaryOp op = static_cast<const BinaryExpr&>(e).op;
        return isComparison(op) || op == BinaryOp::And || op == BinaryOp::Or;
    }
    case ExprKind::Unary:
        return static_cast<const UnaryExpr&>(e).op == UnaryExpr::Op::Not;
    case ExprKind::Quantified:
    case ExprKind::Like:
    case ExprKind::Between:
    case ExprKind::In:
    case ExprKind::Exists:
    case ExprKind::IsNull:
        return true;
    case ExprKind::Call: {
        // REGEXP_LIKE(...) is a condition, not a function.
        const auto& c = static_cast<const CallExpr&>(e);
        return c.name.parts.size() == 1 && !c.name.last().quoted && c.name.last().text == QLatin1String("REGEXP_LIKE");
    }
    default:
        return false;
    }
}

ExprPtr Parser::chainFrom(ExprPtr first, ExprPtr (Parser::*operand)(),
                          const std::function<std::optional<BinaryOp>()>& opAt)
{
    std::optional<BinaryOp> op = opAt();
    if (!op)
        return first;
    std::vector<ExprPtr> operands;
    operands.push_back(std::move(first));
    std::vector<ChainOp> ops;
    for (; op; op = opAt()) {
        const Token& t = next();
        ops.push_back({*op, t.original.isEmpty() ? t.text : t.original, t.pos});
        operands.push_back((this->*operand)());
    }
    return chain(operands, ops);
}

ExprPtr Parser::orExpr()
{
    return chainFrom(andExpr(), &Parser::andExpr,
                     [&] { return peek().isWord("OR") ? std::optional(BinaryOp::Or) : std::nullopt; });
}

ExprPtr Parser::andExpr()
{
    return chainFrom(notExpr(), &Parser::notExpr,
                     [&] { return peek().isWord("AND") ? std::optional(BinaryOp::And) : std::nullopt; });
}

ExprPtr Parser::notExpr()
{
    if (!peek().isWord("NOT"))
        return predicate();
    Nest nest(*this);
    Pos start = next().pos;
    ExprPtr operand = notExpr();
    if (auto* ex = operand->as<ExistsExpr>(); ex && !ex->negated && ex->parens == 0) {
        ex->negated = true;
        ex->pos = start;
        return operand;
    }
    auto u = std::make_unique<UnaryExpr>();
    u->op = UnaryExpr::Op::Not;
    u->operand = std::move(operand);
    finish(*u, start);
    return u;
}

ExprPtr Parser::predicate()
{
    ExprPtr left;
    {
        FlagScope open(conditionMayOpen_, true);
        left = additive();
    }
    if (isBoolean(*left))
        return left;  // a parenthesised condition or EXISTS
    return predicateRest(std::move(left));
}

ExprPtr Parser::predicateRest(ExprPtr left)
{
    FlagScope open(conditionMayOpen_, false);
    const Token& t = peek();
    Pos start = left->pos;

    if (auto op = comparisonOp(t)) {
        QString opText = next().text;
        const Token& q = peek();
        if (q.isWord("ANY") || q.isWord("SOME") || q.isWord("ALL")) {
            auto e = std::make_unique<QuantifiedExpr>();
            e->op = *op;
            e->quantifier = q.isWord("ALL") ? QuantifiedExpr::Quantifier::All
                            : q.isWord("SOME") ? QuantifiedExpr::Quantifier::Some
                                               : QuantifiedExpr::Quantifier::Any;
            next();
            e->left = std::move(left);
            expectOp("(", 906);
            if (startsQuery())
                e->subquery = subquery();
            else
                e->list = valueList();
            expectOp(")", 907);
            finish(*e, start);
            return e;
        }
        return makeBinary(*op, opText, std::move(left), additive());
    }

    if (t.isWord("IS")) {
        next();
        auto e = std::make_unique<IsNullExpr>();
        e->negated = acceptWord("NOT");
        expectWord("NULL", 908);
        e->operand = std::move(left);
        finish(*e, start);
        return e;
    }

    bool negated = false;
    if (t.isWord("NOT")) {
        const Token& after = peek(1);
        if (!after.isWord("LIKE") && !after.isWord("BETWEEN") && !after.isWord("IN"))
            fail(920, after);
        next();
        negated = true;
    }
    const Token& op = peek();
    if (op.isWord("LIKE")) {
        next();
        auto e = std::make_unique<LikeExpr>();
        e->negated = negated;
        e->left = std::move(left);
        e->pattern = additive();
        if (acceptWord("ESCAPE"))
            e->escape = additive();
        finish(*e, start);
        return e;
    }
    if (op.isWord("BETWEEN")) {
        next();
        auto e = std::make_unique<BetweenExpr>();
        e->negated = negated;
        e->operand = std::move(left);
        e->low = additive();
        expectWord("AND", 905);
        e->high = additive();
        finish(*e, start);
        return e;
    }
    if (op.isWord("IN")) {
        next();
        auto e = std::make_unique<InExpr>();
        e->negated = negated;
        e->left = std::move(left);
        expectOp("(", 906);
        if (startsQuery())
            e->subquery = subquery();
        else
            e->list = valueList();
        expectOp(")", 907);
        finish(*e, start);
        return e;
    }

    if (bareValueAllowed_)
        return left;
    fail(920);
}

ExprPtr Parser::leftAssociative(ExprPtr (Parser::*operand)(),
                                std::initializer_list<std::pair<const char*, BinaryOp>> ops)
{
    ExprPtr left = (this->*operand)();
    if (isBoolean(*left))
        return left;  // a parenthesised condition takes no operator
    return chainFrom(std::move(left), operand, [&]() -> std::optional<BinaryOp> {
        const Token& t = peek();
        const auto op = std::find_if(ops.begin(), ops.end(), [&](const auto& o) { return t.isOp(o.first); });
        return op == ops.end() ? std::nullopt : std::optional(op->second);
    });
}

ExprPtr Parser::additive()
{
    return leftAssociative(&Parser::multiplicative,
                           {{"+", BinaryOp::Add}, {"-", BinaryOp::Sub}, {"||", BinaryOp::Concat}});
}

ExprPtr Parser::multiplicative()
{
    return leftAssociative(&Parser::signedExpr, {{"*", BinaryOp::Mul}, {"/", BinaryOp::Div}});
}

ExprPtr Parser::signedExpr()
{
    const Token& t = peek();
    UnaryExpr::Op op;
    if (t.isOp("-"))
        op = UnaryExpr::Op::Minus;
    else if (t.isOp("+"))
        op = UnaryExpr::Op::Plus;
    else if (t.isWord("PRIOR"))
        op = UnaryExpr::Op::Prior;
    else
        return powerExpr();
    Nest nest(*this);
    Pos start = next().pos;
    conditionMayOpen_ = false;
    auto u = std::make_unique<UnaryExpr>();
    u->op = op;
    u->operand = signedExpr();
    finish(*u, start);
    return u;
}

ExprPtr Parser::powerExpr()
{
    ExprPtr left = primary();
    if (isBoolean(*left))
        return left;
    return chainFrom(std::move(left), &Parser::signedExpr,
                     [&] { return peek().isOp("**") ? std::optional(BinaryOp::Power) : std::nullopt; });
}

bool Parser::startsQuery(int ahead)
{
    while (peek(ahead).isOp("("))
        ++ahead;
    return peek(ahead).isWord("SELECT") || peek(ahead).isWord("WITH");
}

ExprPtr Parser::primary()
{
    bool conditionMayOpen = std::exchange(conditionMayOpen_, false);
    const Token& t = peek();
    Pos start = t.pos;
    switch (t.type) {
    case TokenType::Number:
    case TokenType::String:
    case TokenType::NString: {
        auto lit = std::make_unique<LiteralExpr>();
        lit->type = t.is(TokenType::Number)   ? LiteralExpr::Type::Number
                    : t.is(TokenType::String) ? LiteralExpr::Type::String
                                              : LiteralExpr::Type::NString;
        lit->value = next().text;
        finish(*lit, start);
        return lit;
    }
    case TokenType::Bind:
        return bindExpr();
    case TokenType::Operator:
        if (t.isOp("(")) {
            FlagScope open(conditionMayOpen_, conditionMayOpen);
            return parenthesised();
        }
        fail(936);
    case TokenType::Identifier:
        break;
    default:
        fail(936);
    }

    if (!t.quoted) {
        if (t.isWord("NULL")) {
            next();
            auto lit = std::make_unique<LiteralExpr>();
            lit->type = LiteralExpr::Type::Null;
            finish(*lit, start);
            return lit;
        }
        if ((t.isWord("DATE") || t.isWord("TIMESTAMP")) && peek(1).is(TokenType::String)) {
            auto lit = std::make_unique<LiteralExpr>();
            lit->type = t.isWord("DATE") ? LiteralExpr::Type::Date : LiteralExpr::Type::Timestamp;
            next();
            lit->value = next().text;
            finish(*lit, start);
            return lit;
        }
        if (t.isWord("CASE"))
            return caseExpr();
        if (t.isWord("CAST") && peek(1).isOp("("))
            return castExpr();
        if (t.isWord("EXTRACT") && peek(1).isOp("(") && peek(2).is(TokenType::Identifier) && peek(3).isWord("FROM"))
            return extractExpr();
        if (t.isWord("EXISTS")) {
            next();
            auto e = std::make_unique<ExistsExpr>();
            e->subquery = parenthesisedSubquery();
            finish(*e, start);
            return e;
        }
        if (t.reserved && !isPseudoColumnWord(t))
            fail(936);
    }
    return nameOrCall();
}

// "(" ... ")": a subquery, a row (a, b), or a parenthesised value or condition.
ExprPtr Parser::parenthesised()
{
    bool conditionMayOpen = std::exchange(conditionMayOpen_, false);
    Pos start = here();
    int mark = position();
    next();  // "("
    if (startsQuery()) {
        // A query; but "((select ...) + 1)" is a value whose first operand is a query,
        // so a query in further parentheses that does not fill these is read again as
        // a value.
        if (!peek().isOp("(")) {
            auto e = std::make_unique<SubqueryExpr>();
            e->query = subquery();
            expectOp(")", 907);
            finish(*e, start);
            return e;
        }
        try {
            QueryPtr q = subquery();
            if (acceptOp(")")) {
                auto e = std::make_unique<SubqueryExpr>();
                e->query = std::move(q);
                finish(*e, start);
                return e;
            }
        } catch (const ora::OracleError&) {
        }
        rewind(mark + 1);
    }

    ExprPtr inner;
    if (conditionMayOpen) {
        Nest nest(*this);
        FlagScope bare(bareValueAllowed_, true);
        inner = orExpr();
    } else {
        inner = expression();
    }
    if (peek().isOp(",") && !isBoolean(*inner)) {
        auto row = std::make_unique<RowExpr>();
        row->items.push_back(std::move(inner));
        while (acceptOp(","))
            row->items.push_back(expression());
        expectOp(")", 907);
        finish(*row, start);
        return row;
    }
    expectOp(")", 907);
    ++inner->parens;
    finish(*inner, start);
    return inner;
}

std::vector<ExprPtr> Parser::valueList()
{
    std::vector<ExprPtr> list;
    list.push_back(expression());
    while (acceptOp(","))
        list.push_back(expression());
    return list;
}

Own<Query> Parser::parenthesisedSubquery()
{
    expectOp("(", 906);
    if (!startsQuery())
        fail(928);
    QueryPtr q = subquery();
    expectOp(")", 907);
    return q;
}

ExprPtr Parser::bindExpr()
{
    Pos start = here();
    auto b = std::make_unique<BindExpr>();
    b->name = next().ident();
    while (peek().isOp(".") && peek(1).is(TokenType::Identifier)) {
        next();
        b->fields.push_back(identifier(904));
    }
    finish(*b, start);
    return b;
}

ExprPtr Parser::nameOrCall()
{
    Pos start = here();
    Name name;
    name.parts.push_back(next().ident());
    while (peek().isOp(".")) {
        const Token& after = peek(1);
        if (after.isOp("*")) {
            next();
            next();
            finish(name, start);
            auto star = std::make_unique<StarExpr>();
            star->qualifier = std::move(name);
            finish(*star, start);
            return star;
        }
        // PL/SQL collection methods may be reserved words: t.EXISTS(i), t.PRIOR(i), t.DELETE.
        const bool method = plsql_ && (after.isWord("EXISTS") || after.isWord("PRIOR") || after.isWord("DELETE"));
        if (!after.is(TokenType::Identifier) || (!after.isName() && !isPseudoColumnWord(after) && !method))
            fail(1747, after);
        next();
        name.parts.push_back(next().ident());
    }
    if (peek().isOp("@")) {
        next();
        name.dbLinkPos = here();
        name.dbLink = linkName();
    }
    // PL/SQL attributes (SQL%ROWCOUNT, c%NOTFOUND, c%ISOPEN): one more part, "%" + word.
    if (plsql_ && peek().isOp("%") && peek(1).is(TokenType::Identifier) && !peek(1).quoted) {
        next();
        Ident attr = next().ident();
        attr.text.prepend(QLatin1Char('%'));
        attr.original.prepend(QLatin1Char('%'));
        name.parts.push_back(attr);
        // A method of the attribute: SQL%BULK_EXCEPTIONS.COUNT.
        while (peek().isOp(".") && peek(1).is(TokenType::Identifier)) {
            next();
            name.parts.push_back(next().ident());
        }
    }
    finish(name, start);
    if (peek().isOp("(")) {
        ExprPtr call = callRest(std::move(name));
        // PL/SQL: a field of a collection's element, t(i).field.
        if (plsql_ && peek().isOp(".") && peek(1).is(TokenType::Identifier)) {
            auto* c = static_cast<CallExpr*>(call.get());
            while (peek().isOp(".") && peek(1).is(TokenType::Identifier)) {
                next();
                c->fields.push_back(next().ident());
            }
            finish(*c, start);
        }
        return call;
    }
    auto e = std::make_unique<NameExpr>();
    e->name = std::move(name);
    e->outerJoin = acceptOp("(+)");
    finish(*e, start);
    return e;
}

ExprPtr Parser::callRest(Name name)
{
    Pos start = name.pos;
    // GROUPING_ID is not carried out (GROUPING is, with ROLLUP and CUBE).
    if (name.parts.size() == 1 && !name.parts[0].quoted && name.parts[0].text == QLatin1String("GROUPING_ID"))
        refuse(peek(-1), QStringLiteral("GROUPING_ID"));
    auto call = std::make_unique<CallExpr>();
    call->name = std::move(name);
    next();  // "("
    if (peek().isOp("*")) {
        next();
        call->star = true;
    } else if (!peek().isOp(")")) {
        if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
            call->quantifier = CallExpr::Quantifier::Distinct;
        else if (acceptWord("ALL"))
            call->quantifier = CallExpr::Quantifier::All;
        do {
            CallArg arg;
            Pos argStart = here();
            if (peek().isName() && peek(1).isOp("=>")) {
                arg.name = next().ident();
                next();
            }
            arg.value = expression();
            finish(arg, argStart);
            call->args.push_back(std::move(arg));
        } while (acceptOp(","));
    }
    expectOp(")", 907);
    if (peek().isWord("OVER") && peek(1).isOp("("))
        call->over = overClause();
    finish(*call, start);
    return call;
}

OverClause Parser::overClause()
{
    OverClause over;
    Pos start = here();
    next();  // OVER
    next();  // (
    if (acceptWord("PARTITION")) {
        expectWord("BY", 924);
        over.partitionBy = valueList();
    }
    if (acceptWord("ORDER")) {
        expectWord("BY", 924);
        over.orderBy = orderByList();
    }
    if (peek().isWord("ROWS") || peek().isWord("RANGE")) {
        WindowFrame frame;
        const Pos frameStart = here();
        frame.range = next().isWord("RANGE");
        if (acceptWord("BETWEEN")) {
            frame.from = frameBound();
            expectWord("AND", 905);
            frame.to = frameBound();
        } else {
            frame.from = frameBound();
            frame.to.pos = frame.from.pos;
        }
        over.frame = finish(frame, frameStart);
    }
    expectOp(")", 907);
    return finish(over, start);
}

FrameBound Parser::frameBound()
{
    FrameBound b;
    const Pos start = here();
    if (acceptWord("UNBOUNDED")) {
        if (acceptWord("PRECEDING"))
            b.kind = FrameBound::Kind::UnboundedPreceding;
        else if (acceptWord("FOLLOWING"))
            b.kind = FrameBound::Kind::UnboundedFollowing;
        else
            fail(905);
    } else if (acceptWord("CURRENT")) {
        expectWord("ROW", 905);
        b.kind = FrameBound::Kind::CurrentRow;
    } else {
        b.offset = expression();
        if (acceptWord("PRECEDING"))
            b.kind = FrameBound::Kind::Preceding;
        else if (acceptWord("FOLLOWING"))
            b.kind = FrameBound::Kind::Following;
        else
            fail(905);
    }
    return finish(b, start);
}

ExprPtr Parser::caseExpr()
{
    Pos start = next().pos;  // CASE
    auto c = std::make_unique<CaseExpr>();
    if (!peek().isWord("WHEN"))
        c->operand = expression();
    if (!peek().isWord("WHEN"))
        fail(905);
    while (peek().isWord("WHEN")) {
        CaseWhen w;
        Pos whenStart = next().pos;
        w.when = c->operand ? expression() : condition();
        expectWord("THEN", 905);
        w.then = expression();
        finish(w, whenStart);
        c->whens.push_back(std::move(w));
    }
    if (acceptWord("ELSE"))
        c->elseExpr = expression();
    expectWord("END", 905);
    finish(*c, start);
    return c;
}

ExprPtr Parser::castExpr()
{
    Pos start = next().pos;  // CAST
    next();                  // (
    auto c = std::make_unique<CastExpr>();
    c->operand = expression();
    expectWord("AS", 905);
    c->type = dataType();
    expectOp(")", 907);
    finish(*c, start);
    return c;
}

// EXTRACT(field FROM value): the call EXTRACT('field', value).
ExprPtr Parser::extractExpr()
{
    Pos start = here();
    auto call = std::make_unique<CallExpr>();
    call->name.parts.push_back(next().ident());  // EXTRACT
    finish(call->name, start);
    next();  // (
    CallArg field;
    auto lit = std::make_unique<LiteralExpr>();
    lit->pos = here();
    lit->type = LiteralExpr::Type::String;
    lit->value = next().text.toUpper();
    lit->end = lastEnd();
    field.value = std::move(lit);
    call->args.push_back(std::move(field));
    next();  // FROM
    CallArg value;
    value.value = expression();
    call->args.push_back(std::move(value));
    expectOp(")", 907);
    finish(*call, start);
    return call;
}

// ---------------------------------------------------------------------------------------
// Data types

DataType Parser::dataType()
{
    DataType d;
    Pos start = here();
    const Token& t = peek();
    if (!t.is(TokenType::Identifier))
        fail(902);
    auto number = [&]() {
        const Token& n = peek();
        if (!n.is(TokenType::Number))
            fail(n.isOp(")") ? 907 : 2017);
        bool ok = false;
        int v = n.text.toInt(&ok);
        if (!ok)
            fail(2017);
        next();
        return v;
    };
    // "(n [BYTE|CHAR])" after character types; required for the VARCHAR family in SQL.
    auto length = [&](bool required, bool semantics) {
        if (!peek().isOp("(")) {
            if (required && !plsql_)
                fail(906);
            return;
        }
        next();
        d.length = number();
        if (semantics) {
            if (acceptWord("BYTE"))
                d.semantics = DataType::Semantics::Byte;
            else if (acceptWord("CHAR"))
                d.semantics = DataType::Semantics::Char;
        }
        expectOp(")", 907);
    };
    QString w = t.quoted ? QString() : t.text;
    if (w == QLatin1String("VARCHAR2") || w == QLatin1String("VARCHAR") || w == QLatin1String("NVARCHAR2")) {
        next();
        d.name = w;
        length(true, w != QLatin1String("NVARCHAR2"));
    } else if (w == QLatin1String("RAW")) {
        next();
        d.name = w;
        length(true, false);
    } else if (w == QLatin1String("CHAR") || w == QLatin1String("NCHAR") || w == QLatin1String("CHARACTER")) {
        next();
        d.name = w == QLatin1String("CHARACTER") ? QStringLiteral("CHAR") : w;
        length(false, w != QLatin1String("NCHAR"));
    } else if (w == QLatin1String("NUMBER") || w == QLatin1String("NUMERIC") || w == QLatin1String("DECIMAL")
               || w == QLatin1String("DEC")) {
        next();
        d.name = w == QLatin1String("NUMBER") ? w : QStringLiteral("DECIMAL");
        if (acceptOp("(")) {
            if (!acceptOp("*"))
                d.length = number();
            if (acceptOp(",")) {
                bool negative = acceptOp("-");
                d.scale = number() * (negative ? -1 : 1);
            }
            expectOp(")", 907);
        }
    } else if (w == QLatin1String("FLOAT") || w == QLatin1String("UROWID")) {
        next();
        d.name = w;
        length(false, false);
    } else if (w == QLatin1String("INTEGER") || w == QLatin1String("INT") || w == QLatin1String("SMALLINT")
               || w == QLatin1String("REAL") || w == QLatin1String("DATE") || w == QLatin1String("CLOB")
               || w == QLatin1String("NCLOB") || w == QLatin1String("BLOB") || w == QLatin1String("BFILE")
               || w == QLatin1String("ROWID") || w == QLatin1String("BINARY_FLOAT")
               || w == QLatin1String("BINARY_DOUBLE")) {
        next();
        d.name = w;
    } else if (w == QLatin1String("DOUBLE") && peek(1).isWord("PRECISION")) {
        next();
        next();
        d.name = QStringLiteral("DOUBLE PRECISION");
    } else if (w == QLatin1String("LONG")) {
        next();
        d.name = acceptWord("RAW") ? QStringLiteral("LONG RAW") : QStringLiteral("LONG");
    } else if (w == QLatin1String("TIMESTAMP")) {
        next();
        d.name = w;
        length(false, false);
        if (acceptWord("WITH")) {
            bool local = acceptWord("LOCAL");
            expectWord("TIME", 905);
            expectWord("ZONE", 905);
            d.name = local ? QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE") : QStringLiteral("TIMESTAMP WITH TIME ZONE");
        }
    } else if (w == QLatin1String("INTERVAL")) {
        next();
        if (acceptWord("YEAR")) {
            length(false, false);
            expectWord("TO", 905);
            expectWord("MONTH", 905);
            d.name = QStringLiteral("INTERVAL YEAR TO MONTH");
        } else {
            expectWord("DAY", 905);
            length(false, false);
            expectWord("TO", 905);
            expectWord("SECOND", 905);
            if (acceptOp("(")) {
                d.scale = number();
                expectOp(")", 907);
            }
            d.name = QStringLiteral("INTERVAL DAY TO SECOND");
        }
    } else if (plsql_ && t.isName()) {
        d.userType = dottedName(3);
    } else {
        fail(902);
    }
    finish(d, start);
    d.text = d.sourceIn(text_);
    return d;
}

// ---------------------------------------------------------------------------------------
// Queries

QueryPtr Parser::query()
{
    return queryBody();
}

QueryPtr Parser::subquery()
{
    return queryBody();
}

QueryPtr Parser::queryBody()
{
    Nest nest(*this);
    Pos start = here();
    std::vector<WithItem> with;
    if (acceptWord("WITH")) {
        do {
            WithItem w;
            Pos itemStart = here();
            w.name = identifier(904);
            if (peek().isOp("("))
                w.columns = identList();
            expectWord("AS", 905);
            expectOp("(", 906);
            w.query = subquery();
            expectOp(")", 907);
            finish(w, itemStart);
            with.push_back(std::move(w));
        } while (acceptOp(","));
    }
    QueryPtr q = compoundQuery();
    if (!with.empty()) {
        if (!q->with.empty())
            fail(933);
        q->with = std::move(with);
    }
    if (peek().isWord("ORDER")) {
        if (!q->orderBy.empty())
            fail(933);
        next();
        q->orderSiblings = acceptWord("SIBLINGS");
        expectWord("BY", 924);
        q->orderBy = orderByList();
    }
    if (peek().isWord("FOR"))
        q->forUpdate = forUpdateClause();
    q->pos = start;
    q->end = lastEnd();
    return q;
}

QueryPtr Parser::compoundQuery()
{
    std::vector<QueryPtr> terms;
    terms.push_back(queryTerm());
    std::vector<std::pair<CompoundQuery::Op, Pos>> ops;
    for (;;) {
        const Pos at = here();
        CompoundQuery::Op op;
        if (peek().isWord("UNION")) {
            next();
            op = acceptWord("ALL") ? CompoundQuery::Op::UnionAll : CompoundQuery::Op::Union;
        } else if (peek().isWord("INTERSECT")) {
            next();
            op = CompoundQuery::Op::Intersect;
        } else if (peek().isWord("MINUS")) {
            next();
            op = CompoundQuery::Op::Minus;
        } else {
            break;
        }
        ops.push_back({op, at});
        terms.push_back(queryTerm());
    }
    if (ops.empty())
        return std::move(terms[0]);
    auto join = [&](QueryPtr left, QueryPtr right, size_t op) -> QueryPtr {
        auto c = std::make_unique<CompoundQuery>();
        c->op = ops[op].first;
        c->pos = left->pos;
        c->end = right->end;
        c->left = std::move(left);
        c->right = std::move(right);
        return c;
    };
    // UNION ALL, UNION and INTERSECT are associative: a long chain of one of them is built
    // balanced, as expression chains are.
    const CompoundQuery::Op first = ops.front().first;
    const bool uniform = std::all_of(ops.begin(), ops.end(), [&](const auto& o) { return o.first == first; });
    if (uniform && first != CompoundQuery::Op::Minus && ops.size() >= kBalanceFrom)
        return balanced(terms, 0, terms.size(), join);
    if (depth_ + int(ops.size()) > kMaxNesting)
        failTooDeep(ops[size_t(kMaxNesting - depth_)].second);
    QueryPtr left = std::move(terms[0]);
    for (size_t i = 0; i < ops.size(); ++i)
        left = join(std::move(left), std::move(terms[i + 1]), i);
    return left;
}

QueryPtr Parser::queryTerm()
{
    if (peek().isOp("(")) {
        Pos start = next().pos;
        QueryPtr q = subquery();
        expectOp(")", 907);
        ++q->parens;
        q->pos = start;
        q->end = lastEnd();
        return q;
    }
    if (!peek().isWord("SELECT"))
        fail(928);
    return selectBlock();
}

QString Parser::hint()
{
    if (peek().is(TokenType::Hint))
        return next().text;
    return QString();
}

QueryPtr Parser::selectBlock()
{
    Pos start = next().pos;  // SELECT
    auto q = std::make_unique<SelectQuery>();
    q->hint = hint();
    if (acceptWord("DISTINCT"))
        q->quantifier = SelectQuery::Quantifier::Distinct;
    else if (acceptWord("UNIQUE"))
        q->quantifier = SelectQuery::Quantifier::Unique;
    else if (acceptWord("ALL"))
        q->quantifier = SelectQuery::Quantifier::All;
    selectList(*q);
    afterSelectList(*q);
    expectWord("FROM", 923);
    do
        q->from.push_back(tableReference());
    while (acceptOp(","));

    if (acceptWord("WHERE"))
        q->where = condition();
    bool group = false, having = false;
    for (;;) {
        if (!q->startWith && peek().isWord("START")) {
            next();
            expectWord("WITH", 905);
            q->startWith = condition();
        } else if (!q->connectBy && peek().isWord("CONNECT")) {
            next();
            expectWord("BY", 924);
            q->noCycle = acceptWord("NOCYCLE");
            q->connectBy = condition();
        } else if (!group && peek().isWord("GROUP")) {
            next();
            expectWord("BY", 924);
            group = true;
            // ROLLUP (...) and CUBE (...) are read as calls; GROUPING SETS is not carried out.
            do {
                if (peek().isWord("GROUPING") && peek(1).isWord("SETS"))
                    refuse(peek(), QStringLiteral("GROUPING SETS"));
                q->groupBy.push_back(expression());
            } while (acceptOp(","));
        } else if (!having && peek().isWord("HAVING")) {
            next();
            having = true;
            q->having = condition();
        } else {
            break;
        }
    }
    finish(*q, start);
    return q;
}

void Parser::selectList(SelectQuery& q)
{
    if (peek().isOp("*")) {
        SelectItem item;
        Pos start = next().pos;
        auto star = std::make_unique<StarExpr>();
        finish(*star, start);
        item.expr = std::move(star);
        finish(item, start);
        q.items.push_back(std::move(item));
        return;  // "*" stands alone: a comma after it is where FROM was expected
    }
    do {
        SelectItem item;
        Pos start = here();
        item.expr = expression();
        if (item.expr->kind != ExprKind::Star)
            item.alias = selectAlias();
        finish(item, start);
        q.items.push_back(std::move(item));
    } while (acceptOp(","));
}

std::optional<Ident> Parser::selectAlias()
{
    if (acceptWord("AS")) {
        if (!peek().isName())
            fail(923);
        return next().ident();
    }
    if (peek().isName() && !(plsql_ && peek().isWord("BULK")))
        return next().ident();
    return std::nullopt;
}

std::optional<Ident> Parser::tableAlias()
{
    const Token& t = peek();
    if (t.isName() && (t.quoted || !endsTableReference(t)))
        return next().ident();
    return std::nullopt;
}

TableRefPtr Parser::tableReference()
{
    TableRefPtr left = tablePrimary();
    for (int joins = 1;; ++joins) {
        int k = 0;
        bool natural = peek().isWord("NATURAL");
        if (natural)
            ++k;
        JoinTable::Type type = JoinTable::Type::Inner;
        const Token& t = peek(k);
        if (t.isWord("INNER")) {
            ++k;
        } else if (t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("FULL")) {
            type = t.isWord("LEFT") ? JoinTable::Type::Left : t.isWord("RIGHT") ? JoinTable::Type::Right : JoinTable::Type::Full;
            ++k;
            if (peek(k).isWord("OUTER"))
                ++k;
        } else if (t.isWord("CROSS") && !natural) {
            type = JoinTable::Type::Cross;
            ++k;
        }
        if (!peek(k).isWord("JOIN")) {
            if (k > 0)
                fail(905, peek(k));
            return left;
        }
        if (depth_ + joins > kMaxNesting)
            failTooDeep(here());
        for (int i = 0; i <= k; ++i)
            next();
        auto j = std::make_unique<JoinTable>();
        j->type = type;
        j->natural = natural;
        j->pos = left->pos;
        j->left = std::move(left);
        j->right = tablePrimary();
        if (type != JoinTable::Type::Cross && !natural) {
            if (acceptWord("ON"))
                j->on = condition();
            else if (acceptWord("USING"))
                j->usingColumns = identList();
            else
                fail(905);
        }
        j->end = lastEnd();
        left = std::move(j);
    }
}

TableRefPtr Parser::tablePrimary()
{
    Pos start = here();
    if (peek().isOp("(")) {
        if (startsQuery(1)) {
            next();
            auto s = std::make_unique<SubqueryTable>();
            s->query = subquery();
            expectOp(")", 907);
            s->alias = tableAlias();
            finish(*s, start);
            return s;
        }
        Nest nest(*this);
        next();
        TableRefPtr inner = tableReference();
        expectOp(")", 907);
        finish(*inner, start);
        return inner;
    }
    auto t = std::make_unique<TableName>();
    t->name = objectName(903);
    t->alias = tableAlias();
    finish(*t, start);
    return t;
}

std::vector<OrderItem> Parser::orderByList()
{
    std::vector<OrderItem> items;
    do {
        OrderItem item;
        Pos start = here();
        item.expr = expression();
        if (acceptWord("DESC")) {
            item.descending = true;
        } else if (acceptWord("ASC")) {
            item.explicitAsc = true;
        }
        if (acceptWord("NULLS")) {
            if (acceptWord("FIRST"))
                item.nulls = OrderItem::Nulls::First;
            else if (acceptWord("LAST"))
                item.nulls = OrderItem::Nulls::Last;
            else
                fail(905);
        }
        finish(item, start);
        items.push_back(std::move(item));
    } while (acceptOp(","));
    return items;
}

ForUpdate Parser::forUpdateClause()
{
    ForUpdate f;
    Pos start = next().pos;  // FOR
    expectWord("UPDATE", 905);
    if (acceptWord("OF")) {
        do
            f.columns.push_back(dottedName(3));
        while (acceptOp(","));
    }
    if (acceptWord("NOWAIT")) {
        f.nowait = true;
    } else if (acceptWord("WAIT")) {
        if (!peek().is(TokenType::Number))
            fail(30005);
        f.wait = next().text.toInt();
    } else if (peek().isWord("SKIP")) {
        refuse(peek(), QStringLiteral("SKIP LOCKED"));
    }
    return finish(f, start);
}

std::vector<Ident> Parser::identList()
{
    std::vector<Ident> list;
    expectOp("(", 906);
    do
        list.push_back(identifier(904));
    while (acceptOp(","));
    expectOp(")", 907);
    return list;
}

// ---------------------------------------------------------------------------------------
// Statements: dispatch and DML

StatementPtr Parser::statement()
{
    const Token& t = peek();
    if (t.isOp("(") || t.isWord("SELECT") || t.isWord("WITH"))
        return selectStatement();
    if (t.isOp("<<"))
        return anonymousBlock();
    if (t.is(TokenType::End) || !t.is(TokenType::Identifier) || t.quoted)
        fail(900);
    const QString& w = t.text;
    if (w == QLatin1String("INSERT"))
        return insertStatement();
    if (w == QLatin1String("UPDATE"))
        return updateStatement();
    if (w == QLatin1String("DELETE"))
        return deleteStatement();
    if (w == QLatin1String("MERGE"))
        return mergeStatement();
    if (w == QLatin1String("CREATE"))
        return createStatement();
    if (w == QLatin1String("ALTER"))
        return alterStatement();
    if (w == QLatin1String("DROP"))
        return dropStatement();
    if (w == QLatin1String("GRANT"))
        return grantOrRevoke(true);
    if (w == QLatin1String("REVOKE"))
        return grantOrRevoke(false);
    if (w == QLatin1String("TRUNCATE"))
        return truncateStatement();
    if (w == QLatin1String("COMMENT"))
        return commentStatement();
    if (w == QLatin1String("LOCK"))
        return lockTable();
    if (w == QLatin1String("EXPLAIN"))
        return explainPlan();
    if (w == QLatin1String("COMMIT"))
        return commitStatement();
    if (w == QLatin1String("ROLLBACK"))
        return rollbackStatement();
    if (w == QLatin1String("SAVEPOINT"))
        return savepointStatement();
    if (w == QLatin1String("SET"))
        return setStatement();
    if (w == QLatin1String("ANALYZE"))
        return analyzeStatement();
    if (w == QLatin1String("RENAME"))
        return renameStatement();
    if (w == QLatin1String("CALL"))
        return callStatement();
    if (w == QLatin1String("DECLARE") || w == QLatin1String("BEGIN"))
        return anonymousBlock();
    fail(900);
}

StatementPtr Parser::selectStatement()
{
    auto s = std::make_unique<SelectStatement>();
    Pos start = here();
    s->query = query();
    finish(*s, start);
    return s;
}

TableRefPtr Parser::dmlTarget()
{
    Pos start = here();
    if (peek().isOp("(") && startsQuery(1)) {
        next();
        auto s = std::make_unique<SubqueryTable>();
        s->query = subquery();
        expectOp(")", 907);
        s->alias = tableAlias();
        finish(*s, start);
        return s;
    }
    auto t = std::make_unique<TableName>();
    t->name = objectName(903);
    t->alias = tableAlias();
    finish(*t, start);
    return t;
}

void Parser::whereOrCurrentOf(ExprPtr& where, std::optional<Ident>& currentOf)
{
    if (!acceptWord("WHERE"))
        return;
    if (peek().isWord("CURRENT") && peek(1).isWord("OF")) {
        next();
        next();
        currentOf = identifier(904);
        return;
    }
    where = condition();
}

std::optional<Returning> Parser::returningClause()
{
    if (!peek().isWord("RETURNING") && !peek().isWord("RETURN"))
        return std::nullopt;
    Returning r;
    Pos start = next().pos;
    r.exprs = valueList();
    // The values of one row only are returned: into collections they are not.
    if (peek().isWord("BULK"))
        refuse(peek(), QStringLiteral("RETURNING BULK COLLECT"));
    expectWord("INTO", 925);
    r.into = valueList();
    return finish(r, start);
}

StatementPtr Parser::insertStatement()
{
    auto s = std::make_unique<InsertStatement>();
    Pos start = next().pos;  // INSERT
    s->hint = hint();
    expectWord("INTO", 925);
    s->target = dmlTarget();
    if (peek().isOp("(") && !startsQuery(1))
        s->columns = identList();
    if (acceptWord("VALUES")) {
        if (plsql_ && peek().is(TokenType::Identifier)) {
            s->record = primary();
        } else {
            expectOp("(", 906);
            s->values = valueList();
            expectOp(")", 907);
        }
    } else if (startsQuery()) {
        s->query = subquery();
    } else {
        fail(926);
    }
    s->returning = returningClause();
    finish(*s, start);
    return s;
}

StatementPtr Parser::updateStatement()
{
    auto s = std::make_unique<UpdateStatement>();
    Pos start = next().pos;  // UPDATE
    s->hint = hint();
    s->target = dmlTarget();
    expectWord("SET", 971);
    if (plsql_ && peek().isWord("ROW") && peek(1).isOp("=")) {
        next();
        next();
        s->rowRecord = primary();
        whereOrCurrentOf(s->where, s->currentOf);
        s->returning = returningClause();
        finish(*s, start);
        return s;
    }
    do
        s->set.push_back(setClause());
    while (acceptOp(","));
    whereOrCurrentOf(s->where, s->currentOf);
    s->returning = returningClause();
    finish(*s, start);
    return s;
}

// One SET item: column = value, or (c1, c2) = (subquery).
SetClause Parser::setClause()
{
    SetClause c;
    Pos itemStart = here();
    if (acceptOp("(")) {
        c.rowForm = true;
        do
            c.columns.push_back(dottedName(3));
        while (acceptOp(","));
        expectOp(")", 907);
        expectOp("=", 927);
        Pos subStart = here();
        auto sub = std::make_unique<SubqueryExpr>();
        sub->query = parenthesisedSubquery();
        finish(*sub, subStart);
        c.value = std::move(sub);
    } else {
        c.columns.push_back(dottedName(3));
        expectOp("=", 927);
        c.value = expression();
    }
    finish(c, itemStart);
    return c;
}

StatementPtr Parser::mergeStatement()
{
    auto s = std::make_unique<MergeStatement>();
    Pos start = next().pos;  // MERGE
    s->hint = hint();
    expectWord("INTO", 925);
    {
        Pos targetStart = here();
        auto t = std::make_unique<TableName>();
        t->name = objectName(903);
        // The target is changed through the statement's own session only.
        if (!t->name.dbLink.isEmpty())
            refuse(peek(-1), QStringLiteral("MERGE over a database link"));
        if (!peek().isWord("USING"))
            t->alias = tableAlias();
        finish(*t, targetStart);
        s->target = std::move(t);
    }
    expectWord("USING", 905);
    s->source = tablePrimary();
    expectWord("ON", 969);
    expectOp("(", 906);
    s->on = condition();
    expectOp(")", 907);
    while (acceptWord("WHEN")) {
        if (!s->matched && acceptWord("MATCHED")) {
            expectWord("THEN", 905);
            expectWord("UPDATE", 905);
            expectWord("SET", 971);
            s->matched = true;
            do
                s->set.push_back(setClause());
            while (acceptOp(","));
            if (acceptWord("WHERE"))
                s->updateWhere = condition();
            if (peek().isWord("DELETE"))
                refuse(peek(), QStringLiteral("DELETE WHERE"));
        } else if (!s->notMatched && acceptWord("NOT")) {
            expectWord("MATCHED", 905);
            expectWord("THEN", 905);
            expectWord("INSERT", 905);
            s->notMatched = true;
            if (acceptOp("(")) {
                // Columns of the target, which may be qualified by its name or alias.
                do
                    s->insertColumns.push_back(dottedName(3).last());
                while (acceptOp(","));
                expectOp(")", 907);
            }
            expectWord("VALUES", 926);
            expectOp("(", 906);
            s->insertValues = valueList();
            expectOp(")", 907);
            if (acceptWord("WHERE"))
                s->insertWhere = condition();
        } else {
            fail(905);
        }
    }
    if (!s->matched && !s->notMatched)
        fail(905);
    finish(*s, start);
    return s;
}

StatementPtr Parser::deleteStatement()
{
    auto s = std::make_unique<DeleteStatement>();
    Pos start = next().pos;  // DELETE
    s->hint = hint();
    s->fromKeyword = acceptWord("FROM");
    s->target = dmlTarget();
    whereOrCurrentOf(s->where, s->currentOf);
    s->returning = returningClause();
    finish(*s, start);
    return s;
}

}  // namespace sim::sql
