/*
 * Parses PL/SQL text into the tree of plsql_ast.h: anonymous blocks, trigger bodies, stored
 * procedures and functions, and package specs and bodies. Each parse entry point builds a
 * PlsqlParser over the whole text, runs one top-level rule through guarded, and then requires that
 * nothing but an optional "/" is left. Expressions, queries and plain SQL statements go to the
 * base Parser. The PL/SQL rules descend from units to declarations and statements. Syntax errors
 * are thrown as PLS-00103 messages that name the token found and the words that could have come
 * there. SELECT ... INTO is parsed with three members (captureInto_, into_, intoBulk_) that
 * selectInto sets up and afterSelectList fills while the base parser reads the query.
 */
#include "oracle/sim/sql/plsql_parser.h"

#include "oracle/common/error.h"
#include "oracle/sim/sql/lexer.h"

#include <QSet>

namespace sim::sql::plsql {

namespace {

// Words that cannot name a PL/SQL item.
bool isStructuralWord(const Token& t)
{
    // Only unquoted identifier tokens are checked, so a double-quoted "BEGIN" can still name an
    // item. The match is exact against these upper-case spellings.
    static const QSet<QString> words = {
        "BEGIN", "END", "DECLARE", "EXCEPTION", "IS", "AS", "IF", "THEN", "ELSE", "ELSIF", "LOOP", "WHILE",
        "FOR", "CURSOR", "FUNCTION", "PROCEDURE", "RETURN", "WHEN", "NULL", "NOT", "AND", "OR", "IN", "SELECT",
        "INSERT", "UPDATE", "DELETE", "FROM", "WHERE", "PRAGMA", "SUBTYPE", "EXIT", "OPEN", "FETCH", "CLOSE",
        "RAISE", "GOTO", "CASE", "WITH", "INTO", "VALUES", "SET", "ORDER", "GROUP", "BY", "HAVING", "UNION",
        "CREATE", "ALTER", "DROP", "TABLE", "DEFAULT", "CONSTANT", "OF", "ON", "TO", "LIKE", "BETWEEN",
        "EXISTS", "ALL", "ANY", "DISTINCT", "INTERSECT", "MINUS", "PACKAGE", "BODY", "COMMIT", "ROLLBACK",
    };
    return t.type == TokenType::Identifier && !t.quoted && words.contains(t.text);
}

// Renders a token the way PLS-00103 shows it: end of input as end-of-file, a string in single
// quotes, a bind with its colon, an unquoted identifier upper-cased from its original spelling,
// and a quoted identifier as its text.
QString symbolText(const Token& t)
{
    switch (t.type) {
    case TokenType::End:
        return QStringLiteral("end-of-file");
    case TokenType::String:
        return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    case TokenType::Bind:
        return QLatin1Char(':') + t.original;
    case TokenType::Identifier:
        return t.quoted ? t.text : t.original.toUpper();
    default:
        return t.text;
    }
}

// The expected-words list shown when a statement is required but the token found cannot start one.
// It is used when a statement list is empty and when a statement begins with a token that is not
// an identifier or bind, or with a structural word.
const char* kStatementStart =
    "begin case declare exit for goto if loop mod null pragma raise return select update while with <an "
    "identifier> <a double-quoted delimited-identifier> <a bind variable> << continue close current delete "
    "fetch lock insert open rollback savepoint set sql execute commit forall merge pipe purge";

}  // namespace

// Builds the PLS-00103 error for a 1-based line and column in text. It finds the character offset,
// lexes one token from there to name the symbol found, and puts the expected list after it.
ora::OracleError encounteredError(const QString& text, int line, int column, const QString& expecting)
{
    // The symbol found at the place.
    int offset = 0;
    for (int l = 1; l < line && offset < text.size(); ++offset)
        if (text[offset] == QLatin1Char('\n'))
            ++l;
    // Clamped to the text's size, so a position past the end lexes the empty rest and reports
    // end-of-file.
    offset = std::min<int>(text.size(), offset + std::max(0, column - 1));
    Token t;
    // If the text at the position cannot be lexed, the single character there stands in as an
    // operator token, so the message can still be built.
    try {
        Lexer lx(text.mid(offset));
        t = lx.next();
    } catch (const ora::OracleError&) {
        t.type = TokenType::Operator;
        t.text = text.mid(offset, 1);
    }
    // With no expected list the message expects ";".
    const QString message = QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting one of the following:\n\n   %2")
                                .arg(symbolText(t), expecting.isEmpty() ? QStringLiteral(";") : expecting);
    return ora::OracleError(103, message, line, column);
}

// Parses an anonymous block, which may have a label and a DECLARE part. Any text after the block's
// final ";" other than one "/" is a PLS-00103 error.
std::shared_ptr<Block> parseBlock(const QString& text)
{
    PlsqlParser p(text);
    return p.guarded([&] {
        auto b = p.block();
        p.expectEnd();
        return b;
    });
}

// Parses a trigger body, either a block or a CALL of a routine, with the same end-of-text check as
// parseBlock.
std::shared_ptr<Block> parseTriggerBody(const QString& text)
{
    PlsqlParser p(text);
    return p.guarded([&] {
        auto b = p.triggerBody();
        p.expectEnd();
        return b;
    });
}

// Parses a stored procedure or function from the PROCEDURE or FUNCTION word of its source through
// the END of its body.
std::shared_ptr<Subprogram> parseSubprogramUnit(const QString& source)
{
    PlsqlParser p(source);
    return p.guarded([&] {
        auto s = p.subprogramUnit();
        p.expectEnd();
        return s;
    });
}

// Parses a package spec from the PACKAGE word through its END.
std::shared_ptr<PackageSpec> parsePackageSpec(const QString& source)
{
    PlsqlParser p(source);
    return p.guarded([&] {
        auto s = p.packageSpec();
        p.expectEnd();
        return s;
    });
}

// Parses a package body from PACKAGE BODY through its END, including an initialisation section
// when one is present.
std::shared_ptr<PackageBody> parsePackageBody(const QString& source)
{
    PlsqlParser p(source);
    return p.guarded([&] {
        auto s = p.packageBody();
        p.expectEnd();
        return s;
    });
}

PlsqlParser::PlsqlParser(const QString& text) : Parser(text)
{
    setPlsql(true);
    bareValueAllowed_ = true;
}

// Reports the error at the next unread token, so a caller must not consume the offending token
// first.
void PlsqlParser::failHere(const QString& expecting)
{
    const Token& t = peek();
    throw encounteredError(text_, t.pos.line, t.pos.column, expecting);
}

// AUTHID DEFINER is how every unit runs here; AUTHID CURRENT_USER is refused.
void PlsqlParser::authid()
{
    // The AUTHID clause is optional. When it is written, only DEFINER completes it, and any other
    // word fails with the two allowed words.
    if (!acceptWord("AUTHID"))
        return;
    if (peek().isWord("CURRENT_USER"))
        refuse(peek(), QStringLiteral("AUTHID CURRENT_USER"));
    if (!acceptWord("DEFINER"))
        failHere(QStringLiteral("current_user definer"));
}

// The expected list defaults to the operator itself, for example ";".
void PlsqlParser::expectSymbol(const char* op, const QString& expecting)
{
    if (!acceptOp(op))
        failHere(expecting.isEmpty() ? QString::fromLatin1(op) : expecting);
}

void PlsqlParser::expectKeyword(const char* word)
{
    // The keyword is shown in lower case in the expected list, as in "then".
    if (!acceptWord(word))
        failHere(QString::fromLatin1(word).toLower());
}

// Rejects structural words, so "begin" cannot be taken as a variable name. Non-structural keywords
// such as TYPE are still accepted as names.
Ident PlsqlParser::plIdent()
{
    const Token& t = peek();
    if (t.type != TokenType::Identifier || isStructuralWord(t))
        failHere(QStringLiteral("<an identifier> <a double-quoted delimited-identifier>"));
    return next().ident();
}

// A single trailing "/" is allowed, as after a unit in a script. Anything else left over is
// reported as expecting end-of-file.
void PlsqlParser::expectEnd()
{
    acceptOp("/");
    if (!atEnd())
        failHere(QStringLiteral("end-of-file"));
}

// Called after the select list of each query. It consumes [BULK COLLECT] INTO targets only when
// selectInto has armed captureInto_. The flag is then cleared, so a later select list with INTO,
// such as a subquery's, fails as expecting FROM. Outside selectInto, for example in a cursor's
// query, any INTO is a PLS-00103 error.
void PlsqlParser::afterSelectList(SelectQuery&)
{
    if (!peek().isWord("INTO") && !peek().isWord("BULK"))
        return;
    if (!captureInto_)
        failHere(QStringLiteral("from"));
    captureInto_ = false;
    if (acceptWord("BULK")) {
        expectKeyword("COLLECT");
        intoBulk_ = true;
    }
    expectKeyword("INTO");
    into_ = targetList();
}

ExprPtr PlsqlParser::value()
{
    // A PL/SQL value is read as a full condition, so a boolean expression such as "a > b AND c"
    // can be assigned, passed or returned.
    return condition();
}

// Reads one or more comma-separated primaries. Each target can be a name, a bind or an element
// such as t(i).
std::vector<ExprPtr> PlsqlParser::targetList()
{
    std::vector<ExprPtr> list;
    do
        list.push_back(primary());
    while (acceptOp(","));
    return list;
}

// ---------------------------------------------------------------------------------------
// Units

std::shared_ptr<Block> PlsqlParser::block()
{
    // Reads an optional <<label>>, an optional DECLARE section and then the BEGIN ... END part. A
    // block that reaches anything other than BEGIN after its declarations fails with the words
    // that could start a declaration or BEGIN.
    Nest nest(*this);
    auto b = std::make_shared<Block>();
    Pos start = here();
    if (acceptOp("<<")) {
        b->label = plIdent();
        expectSymbol(">>");
    }
    if (acceptWord("DECLARE"))
        b->declarations = declarations(false);
    if (!peek().isWord("BEGIN"))
        failHere(QStringLiteral("begin function pragma procedure subtype type <an identifier> current cursor"));
    blockBody(*b);
    finish(*b, start);
    return b;
}

// BEGIN statements [EXCEPTION handlers] END [name];
void PlsqlParser::blockBody(Block& b)
{
    // At least one statement is required before EXCEPTION or END, because statements() fails on an
    // empty list.
    expectKeyword("BEGIN");
    b.body = statements({"EXCEPTION", "END"});
    if (acceptWord("EXCEPTION")) {
        b.hasExceptionSection = true;
        while (peek().isWord("WHEN")) {
            Handler h;
            Pos start = next().pos;
            // A handler lists one or more exception names joined by OR, with up to three dotted
            // parts each. OTHERS sets the flag instead of adding a name.
            do {
                if (acceptWord("OTHERS")) {
                    h.others = true;
                } else {
                    Name n = dottedName(3);
                    h.exceptions.push_back(n);
                }
            } while (acceptWord("OR"));
            expectKeyword("THEN");
            // A handler's statements end at the next WHEN or at END. EXCEPTION is not a terminator
            // here.
            h.body = statements({"WHEN", "END"});
            finish(h, start);
            b.handlers.push_back(std::move(h));
        }
        // An EXCEPTION keyword with no WHEN after it is an error.
        if (b.handlers.empty())
            failHere(QStringLiteral("when"));
    }
    expectKeyword("END");
    // The name after END is skipped and not compared with the block's label or the unit's name.
    if (peek().is(TokenType::Identifier) && !peek().isOp(";"))
        next();
    expectSymbol(";");
}

std::shared_ptr<Block> PlsqlParser::triggerBody()
{
    // CALL routine(args) becomes a one-statement block holding a CallStatement. The trailing ";"
    // is optional here, unlike in the block form.
    if (peek().isWord("CALL")) {
        auto b = std::make_shared<Block>();
        Pos start = next().pos;
        auto call = std::make_unique<CallStatement>();
        // The call's position starts after the CALL word, while the block's position includes it.
        call->pos = here();
        call->call = value();
        call->end = lastEnd();
        b->body.push_back(std::move(call));
        acceptOp(";");
        finish(*b, start);
        return b;
    }
    return block();
}

std::shared_ptr<Subprogram> PlsqlParser::subprogramUnit()
{
    auto s = subprogramHeading();
    // A stored unit's body follows IS or AS directly, with no DECLARE. Its declarations are read
    // straight away, and the block's span starts after IS/AS.
    if (!peek().isWord("IS") && !peek().isWord("AS"))
        failHere(QStringLiteral("is as"));
    next();
    auto b = std::make_shared<Block>();
    Pos start = here();
    b->declarations = declarations(false);
    blockBody(*b);
    finish(*b, start);
    s->body = b;
    s->end = lastEnd();
    return s;
}

std::shared_ptr<PackageSpec> PlsqlParser::packageSpec()
{
    auto p = std::make_shared<PackageSpec>();
    Pos start = here();
    expectKeyword("PACKAGE");
    // The name may be owner-qualified (up to two parts); only the last part is kept.
    Name n = dottedName(2);
    p->name = n.last();
    authid();
    if (!acceptWord("IS") && !acceptWord("AS"))
        failHere(QStringLiteral("is as"));
    // Declarations in spec mode allow subprogram headings without bodies and cursors without
    // queries. The list ends at END, BEGIN or end of input.
    p->declarations = declarations(true);
    expectKeyword("END");
    // The name after END is skipped without any check.
    if (peek().is(TokenType::Identifier))
        next();
    expectSymbol(";");
    finish(*p, start);
    return p;
}

std::shared_ptr<PackageBody> PlsqlParser::packageBody()
{
    auto p = std::make_shared<PackageBody>();
    Pos start = here();
    expectKeyword("PACKAGE");
    expectKeyword("BODY");
    // Like packageSpec, only the last part of an owner-qualified name is kept. No AUTHID clause is
    // read for a body.
    Name n = dottedName(2);
    p->name = n.last();
    if (!acceptWord("IS") && !acceptWord("AS"))
        failHere(QStringLiteral("is as"));
    p->declarations = declarations(false);
    // When BEGIN follows the declarations, blockBody also consumes the body's END [name] ";", so
    // the function returns here without the END handling below.
    if (peek().isWord("BEGIN")) {
        auto b = std::make_shared<Block>();
        Pos bs = here();
        blockBody(*b);
        finish(*b, bs);
        p->initialisation = b;
        finish(*p, start);
        return p;
    }
    expectKeyword("END");
    if (peek().is(TokenType::Identifier))
        next();
    expectSymbol(";");
    finish(*p, start);
    return p;
}

// ---------------------------------------------------------------------------------------
// Declarations

std::vector<Declaration> PlsqlParser::declarations(bool packageSpec)
{
    // Reads declarations until BEGIN, END or end of input. An empty list is allowed, as in a
    // DECLARE part with nothing in it or a unit with no local items.
    std::vector<Declaration> list;
    for (;;) {
        const Token& t = peek();
        if (t.isWord("BEGIN") || t.isWord("END") || t.is(TokenType::End))
            break;
        list.push_back(declaration(packageSpec));
    }
    return list;
}

Declaration PlsqlParser::declaration(bool packageSpec)
{
    Declaration d;
    Pos start = here();
    // Dispatches on the leading word. Anything not matched is an item name followed by EXCEPTION
    // or by a variable's type.
    if (peek().isWord("PROCEDURE") || peek().isWord("FUNCTION"))
        subprogramDeclaration(d, packageSpec);
    else if (acceptWord("PRAGMA"))
        pragma(d);
    else if (acceptWord("CURSOR"))
        cursorDeclaration(d, packageSpec);
    else if (peek().isWord("TYPE") && peek(1).type == TokenType::Identifier && peek(2).isWord("IS"))
        typeDeclaration(d);
    else if (acceptWord("SUBTYPE")) {
        d.kind = Declaration::Kind::Subtype;
        d.name = plIdent();
        expectKeyword("IS");
        d.type = typeSpec();
        d.notNull = acceptNotNull();
        expectSymbol(";");
    } else {
        d.name = plIdent();
        if (acceptWord("EXCEPTION")) {
            d.kind = Declaration::Kind::Exception;
            expectSymbol(";");
        } else {
            variableDeclaration(d);
        }
    }
    return finish(d, start);
}

// NOT must be followed by NULL, so NOT on its own ends the declaration with an error.
bool PlsqlParser::acceptNotNull()
{
    if (!acceptWord("NOT"))
        return false;
    expectKeyword("NULL");
    return true;
}

// PROCEDURE / FUNCTION heading; a body follows but in the public part of a package.
void PlsqlParser::subprogramDeclaration(Declaration& d, bool packageSpec)
{
    // The Declaration carries the subprogram's name as well as the Subprogram itself.
    d.kind = Declaration::Kind::Subprogram;
    d.subprogram = subprogramHeading();
    d.name = d.subprogram->name;
    // Outside a package spec, IS or AS starts a nested body read like a stored unit's, and a
    // heading ending in ";" is a forward declaration. In a spec, IS/AS is not taken, so only ";"
    // may follow the heading.
    if (!packageSpec && (peek().isWord("IS") || peek().isWord("AS"))) {
        next();
        auto b = std::make_shared<Block>();
        Pos bs = here();
        b->declarations = declarations(false);
        blockBody(*b);
        finish(*b, bs);
        d.subprogram->body = b;
    } else {
        expectSymbol(";", QStringLiteral("; is as"));
    }
    d.subprogram->end = lastEnd();
}

// PRAGMA EXCEPTION_INIT (name, [-]code); other pragmas (after PRAGMA).
void PlsqlParser::pragma(Declaration& d)
{
    const Token pragma = peek();
    const Ident what = plIdent();
    if (what.text == QLatin1String("EXCEPTION_INIT")) {
        d.kind = Declaration::Kind::ExceptionInit;
        expectSymbol("(");
        d.name = plIdent();
        expectSymbol(",");
        bool negative = acceptOp("-");
        if (!peek().is(TokenType::Number))
            failHere(QStringLiteral("<an integer>"));
        d.errorCode = next().text.toInt() * (negative ? -1 : 1);
        expectSymbol(")");
    } else {
        // Pragmas that change what runs are not carried out; the others are notes
        // to the compiler.
        if (what.text == QLatin1String("AUTONOMOUS_TRANSACTION") || what.text == QLatin1String("SERIALLY_REUSABLE"))
            refuse(pragma, QStringLiteral("PRAGMA ") + what.text);
        d.kind = Declaration::Kind::Pragma;
        d.name = what;
        if (acceptOp("(")) {
            // For RESTRICT_REFERENCES(f, WNDS) the depth starts at 1 after "(", drops to 0 at ")",
            // and that ")" is consumed before the loop ends.
            int depth = 1;
            while (depth > 0 && !atEnd()) {
                if (peek().isOp("("))
                    ++depth;
                else if (peek().isOp(")"))
                    --depth;
                next();
            }
        }
    }
    expectSymbol(";");
}

// CURSOR name [(params)] [RETURN type] IS query (after CURSOR); a package's public part
// may leave out the query.
void PlsqlParser::cursorDeclaration(Declaration& d, bool packageSpec)
{
    d.kind = Declaration::Kind::Cursor;
    d.name = plIdent();
    // Parameters and a RETURN type are both optional.
    if (peek().isOp("("))
        d.params = parameterList();
    if (acceptWord("RETURN"))
        d.type = typeSpec();
    // A package spec may declare only the cursor's heading. Elsewhere IS query is required. The
    // query is read without INTO capture, so a select list with INTO fails.
    if (acceptWord("IS")) {
        d.query = query();
    } else if (!packageSpec) {
        failHere(QStringLiteral("is"));
    }
    expectSymbol(";");
}

// TYPE name IS RECORD (...) | TABLE OF t [NOT NULL] [INDEX BY t] | VARRAY (n) OF t |
// VARYING ARRAY (n) OF t | REF CURSOR [RETURN t].
void PlsqlParser::typeDeclaration(Declaration& d)
{
    next();  // TYPE
    d.name = plIdent();
    expectKeyword("IS");
    if (acceptWord("RECORD")) {
        d.kind = Declaration::Kind::RecordType;
        expectSymbol("(");
        do {
            RecordField f;
            Pos fs = here();
            f.name = plIdent();
            f.type = typeSpec();
            f.notNull = acceptNotNull();
            if (acceptOp(":=") || acceptWord("DEFAULT"))
                f.defaultValue = value();
            finish(f, fs);
            d.fields.push_back(std::move(f));
        } while (acceptOp(","));
        expectSymbol(")");
    } else if (acceptWord("TABLE") || acceptWord("VARRAY") || acceptWord("VARYING")) {
        d.kind = Declaration::Kind::TableType;
        // The word just accepted by the chain above is the previous token. Its upper-cased text
        // tells TABLE from VARRAY and VARYING.
        const QString word = tokens_[size_t(pos_ - 1)].text.toUpper();
        if (word == QLatin1String("VARYING"))
            expectKeyword("ARRAY");
        // VARRAY and VARYING ARRAY take a size limit in parentheses before OF. The limit is read
        // as a full value, not just a number.
        if (word != QLatin1String("TABLE")) {
            d.varray = true;
            expectSymbol("(");
            d.varrayLimit = value();
            expectSymbol(")");
        }
        expectKeyword("OF");
        d.type = typeSpec();
        d.notNull = acceptNotNull();
        // INDEX BY marks an associative array. Its key type is read with typeSpec like any other
        // type.
        if (acceptWord("INDEX")) {
            expectKeyword("BY");
            d.indexBy = typeSpec();
        }
    } else if (acceptWord("REF")) {
        expectKeyword("CURSOR");
        d.kind = Declaration::Kind::RefCursorType;
        if (acceptWord("RETURN"))
            d.type = typeSpec();
    } else {
        failHere(QStringLiteral("record table ref varray"));
    }
    expectSymbol(";");
}

// name [CONSTANT] type [NOT NULL] [:= | DEFAULT value] (after the name).
void PlsqlParser::variableDeclaration(Declaration& d)
{
    d.kind = Declaration::Kind::Variable;
    // CONSTANT must come directly after the name. A default may be written with := or DEFAULT, and
    // both store the same init expression.
    d.constant = acceptWord("CONSTANT");
    d.type = typeSpec();
    d.notNull = acceptNotNull();
    if (acceptOp(":=") || acceptWord("DEFAULT"))
        d.init = value();
    // The expected list names what could continue a variable declaration when ";" is missing.
    expectSymbol(";", QStringLiteral(":= . ( @ % ; not null range default character"));
}

std::shared_ptr<Subprogram> PlsqlParser::subprogramHeading()
{
    auto s = std::make_shared<Subprogram>();
    Pos start = here();
    // The caller has left PROCEDURE or FUNCTION as the next token. Consuming it here also decides
    // isFunction.
    s->isFunction = next().isWord("FUNCTION");
    Name n = dottedName(2);
    s->name = n.last();
    if (peek().isOp("("))
        s->params = parameterList();
    // A function must have a RETURN type and a procedure takes none; RETURN after a procedure's
    // heading is left for the caller and fails there.
    if (s->isFunction) {
        if (!acceptWord("RETURN"))
            failHere(QStringLiteral("return"));
        s->returnType = typeSpec();
    }
    // Trailing options can appear in any order and may repeat. PIPELINED is refused, DETERMINISTIC
    // and PARALLEL_ENABLE are skipped, and AUTHID goes through authid().
    for (;;) {
        if (peek().isWord("PIPELINED"))
            refuse(peek(), QStringLiteral("PIPELINED"));
        if (acceptWord("DETERMINISTIC") || acceptWord("PARALLEL_ENABLE"))
            continue;
        if (peek().isWord("AUTHID")) {
            authid();
            continue;
        }
        break;
    }
    finish(*s, start);
    return s;
}

std::vector<Parameter> PlsqlParser::parameterList()
{
    std::vector<Parameter> list;
    // At least one parameter is required, so empty parentheses "()" fail at plIdent.
    expectSymbol("(");
    do {
        Parameter p;
        Pos start = here();
        p.name = plIdent();
        // The modes are IN (also the default when none is written), IN OUT, and OUT. NOCOPY may
        // follow any mode.
        if (acceptWord("IN")) {
            p.mode = acceptWord("OUT") ? Parameter::Mode::InOut : Parameter::Mode::In;
        } else if (acceptWord("OUT")) {
            p.mode = Parameter::Mode::Out;
        }
        p.nocopy = acceptWord("NOCOPY");
        p.type = typeSpec();
        if (acceptOp(":=") || acceptWord("DEFAULT")) {
            // Besides the parsed default, its source text is kept from the first token's offset to
            // the end of the last one read. For "p NUMBER := 1 + 2", defaultText is "1 + 2".
            int from = peek().pos.offset;
            p.defaultValue = value();
            p.defaultText = text_.mid(from, lastEnd() - from);
        }
        finish(p, start);
        list.push_back(std::move(p));
    } while (acceptOp(","));
    expectSymbol(")", QStringLiteral(", )"));
    return list;
}

TypeSpec PlsqlParser::typeSpec()
{
    TypeSpec t;
    Pos start = here();
    const Token& first = peek();
    if (first.type != TokenType::Identifier)
        failHere(QStringLiteral("<an identifier> <a double-quoted delimited-identifier>"));
    // NAME[.NAME...]%TYPE / %ROWTYPE
    int k = 1;
    while (peek(k).isOp(".") && peek(k + 1).type == TokenType::Identifier)
        k += 2;
    // The first branch is NAME[.NAME...]%TYPE or %ROWTYPE, with the attribute word stored as
    // written.
    if (peek(k).isOp("%") && (peek(k + 1).isWord("TYPE") || peek(k + 1).isWord("ROWTYPE"))) {
        Name n;
        Pos ns = here();
        n.parts.push_back(next().ident());
        while (acceptOp("."))
            n.parts.push_back(next().ident());
        if (acceptOp("@")) {
            n.dbLinkPos = here();
            n.dbLink = next().text;
            while (peek().isOp(".") && peek(1).type == TokenType::Identifier) {
                next();
                n.dbLink += QLatin1Char('.') + next().text;
            }
        }
        finish(n, ns);
        next();  // %
        t.attribute = next().text;
        t.ref = n;
    } else if (peek(k).isOp("@") && !first.reserved) {
        // A link-qualified table's %ROWTYPE: OWNER.TABLE@LINK%ROWTYPE.
        Name n;
        Pos ns = here();
        n.parts.push_back(next().ident());
        while (acceptOp("."))
            n.parts.push_back(next().ident());
        next();  // @
        n.dbLinkPos = here();
        // A dotted link name is joined back together with dots, for example link.domain.
        n.dbLink = next().text;
        while (peek().isOp(".") && peek(1).type == TokenType::Identifier) {
            next();
            n.dbLink += QLatin1Char('.') + next().text;
        }
        finish(n, ns);
        if (!acceptOp("%"))
            failHere(QStringLiteral("%"));
        t.attribute = next().text;
        t.ref = n;
    } else {
        // Anything else is a built-in or named type read by the base parser's dataType.
        t.type = dataType();
        // CHARACTER SET clauses and the like are not read: a length with CHAR/BYTE is.
    }
    finish(t, start);
    // The type's own source text is kept as written.
    t.text = t.sourceIn(text_);
    return t;
}

// ---------------------------------------------------------------------------------------
// Statements

bool PlsqlParser::isStatementEnd()
{
    return peek().isOp(";");
}

// Reads statements until end of input or one of the terminator words. An empty list is a PLS-00103
// error listing the words that can start a statement.
StatementList PlsqlParser::statements(std::initializer_list<const char*> terminators)
{
    StatementList list;
    for (;;) {
        const Token& t = peek();
        bool done = t.is(TokenType::End);
        // Terminators are checked only at the start of each statement. A nested IF or LOOP
        // consumes its own END, so an inner END does not stop the outer list.
        for (const char* w : terminators)
            if (t.isWord(w))
                done = true;
        if (done)
            break;
        list.push_back(statement());
    }
    if (list.empty())
        failHere(QString::fromLatin1(kStatementStart));
    return list;
}

void PlsqlParser::endLoop()
{
    expectKeyword("END");
    expectKeyword("LOOP");
    // An optional label after END LOOP is skipped without checking it against the loop's label.
    if (peek().type == TokenType::Identifier && !peek().isOp(";"))
        next();
    expectSymbol(";");
}

std::unique_ptr<Statement> PlsqlParser::statement()
{
    Nest nest(*this);
    std::optional<Ident> label;
    // Several labels in a row are allowed, but only the last one is kept on the statement.
    while (peek().isOp("<<")) {
        next();
        label = plIdent();
        expectSymbol(">>");
    }
    // The statement's position starts after its labels.
    Pos start = here();
    std::unique_ptr<Statement> s;
    const Token& t = peek();
    // done() finishes each statement. It takes the ";" unless the statement's own rule has already
    // consumed its END ... ";". It then sets the label, the start position and the end position.
    auto done = [&](std::unique_ptr<Statement> st, bool semicolon) {
        if (semicolon)
            expectSymbol(";");
        st->label = label;
        st->pos = start;
        st->end = lastEnd();
        return st;
    };
    // NULL followed by := is not taken as a NULL statement. It falls through to the later checks,
    // where NULL is a structural word.
    if (t.isWord("NULL") && !peek(1).isOp(":=")) {
        next();
        return done(std::make_unique<NullStatement>(), true);
    }
    if (t.isWord("IF"))
        return done(ifStatement(), false);
    if (t.isWord("CASE"))
        return done(caseStatement(), false);
    // IF, CASE, LOOP, WHILE and FOR read their own closing ";", so done() is told not to expect
    // one.
    if (t.isWord("LOOP"))
        return done(loopStatement(nullptr), false);
    // The WHILE condition is read here. loopStatement then expects LOOP and wraps the body in a
    // WhileStatement.
    if (t.isWord("WHILE")) {
        next();
        ExprPtr cond = value();
        return done(loopStatement(std::move(cond)), false);
    }
    if (t.isWord("FOR"))
        return done(forStatement(), false);
    if (t.isWord("FORALL"))
        return done(forAllStatement(), true);
    if (t.isWord("EXIT") || t.isWord("CONTINUE")) {
        const bool exit = next().isWord("EXIT");
        std::optional<Ident> target;
        // An identifier after EXIT or CONTINUE is the target loop's label, unless it is WHEN,
        // which starts the condition.
        if (peek().type == TokenType::Identifier && !peek().isWord("WHEN"))
            target = plIdent();
        ExprPtr when;
        if (acceptWord("WHEN"))
            when = value();
        if (exit) {
            auto e = std::make_unique<ExitStatement>();
            e->target = target;
            e->when = std::move(when);
            return done(std::move(e), true);
        }
        auto c = std::make_unique<ContinueStatement>();
        c->target = target;
        c->when = std::move(when);
        return done(std::move(c), true);
    }
    if (t.isWord("RETURN")) {
        next();
        auto r = std::make_unique<ReturnStatement>();
        // A bare RETURN (directly followed by ";") has a null value, and a bare RAISE has no
        // exception name, meaning re-raise.
        if (!isStatementEnd())
            r->value = value();
        return done(std::move(r), true);
    }
    if (t.isWord("RAISE")) {
        next();
        auto r = std::make_unique<RaiseStatement>();
        if (!isStatementEnd())
            r->exception = dottedName(3);
        return done(std::move(r), true);
    }
    if (t.isWord("GOTO")) {
        next();
        auto g = std::make_unique<GotoStatement>();
        g->target = plIdent();
        return done(std::move(g), true);
    }
    if (t.isWord("OPEN"))
        return done(openStatement(), true);
    if (t.isWord("FETCH"))
        return done(fetchStatement(), true);
    if (t.isWord("CLOSE")) {
        next();
        auto c = std::make_unique<CloseStatement>();
        c->cursor = primary();
        return done(std::move(c), true);
    }
    // EXECUTE starts dynamic SQL only when IMMEDIATE follows. A lone EXECUTE goes on to the call
    // path as a name.
    if (t.isWord("EXECUTE") && peek(1).isWord("IMMEDIATE"))
        return done(executeImmediate(), true);
    // A block's own label is moved onto the Block, so both the statement and the block carry it.
    if (t.isWord("DECLARE") || t.isWord("BEGIN") || (t.isOp("<<"))) {
        auto b = std::make_unique<BlockStatement>();
        b->block = block();
        if (label)
            b->block->label = label;
        return done(std::move(b), false);
    }
    // A SELECT in a block must be a SELECT ... INTO. A parenthesised query start is accepted too.
    if (t.isWord("SELECT") || t.isWord("WITH") || (t.isOp("(") && startsQuery()))
        return done(selectInto(), true);
    // These SQL statements are parsed whole by the base parser and wrapped unchanged.
    if (t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") || t.isWord("MERGE") || t.isWord("COMMIT")
        || t.isWord("ROLLBACK") || t.isWord("SAVEPOINT") || t.isWord("LOCK")
        || (t.isWord("SET") && peek(1).isWord("TRANSACTION"))) {
        auto sq = std::make_unique<SqlStatement>();
        sq->statement = Parser::statement();
        return done(std::move(sq), true);
    }
    if (t.type != TokenType::Identifier && t.type != TokenType::Bind)
        failHere(QString::fromLatin1(kStatementStart));
    if (t.type == TokenType::Identifier && isStructuralWord(t))
        failHere(QString::fromLatin1(kStatementStart));
    // What is left must be an assignment target or a procedure call. Both start as a primary
    // expression.
    ExprPtr target = primary();
    if (acceptOp(":=")) {
        auto a = std::make_unique<AssignStatement>();
        a->target = std::move(target);
        a->value = value();
        return done(std::move(a), true);
    }
    // A call statement must be a plain name or a call expression, and nothing but ";" may follow
    // it. For example, "x + 1;" fails here.
    if (target->kind != ExprKind::Name && target->kind != ExprKind::Call)
        failHere(QStringLiteral(":= . ( @ % ;"));
    auto c = std::make_unique<CallStatement>();
    c->call = std::move(target);
    if (!isStatementEnd())
        failHere(QStringLiteral(":= . ( @ % ;"));
    return done(std::move(c), true);
}

std::unique_ptr<Statement> PlsqlParser::ifStatement()
{
    auto s = std::make_unique<IfStatement>();
    next();  // IF
    for (;;) {
        IfStatement::Branch br;
        // Each IF or ELSIF branch needs a condition, THEN and at least one statement.
        br.condition = value();
        expectKeyword("THEN");
        br.body = statements({"ELSIF", "ELSE", "END"});
        s->branches.push_back(std::move(br));
        if (acceptWord("ELSIF"))
            continue;
        break;
    }
    if (acceptWord("ELSE")) {
        s->hasElse = true;
        s->elseBody = statements({"END"});
    }
    // END IF ";" closes the statement, and no label may follow.
    expectKeyword("END");
    expectKeyword("IF");
    expectSymbol(";");
    return s;
}

std::unique_ptr<Statement> PlsqlParser::caseStatement()
{
    auto s = std::make_unique<CaseStatement>();
    next();  // CASE
    // A WHEN straight after CASE makes a searched CASE with a null selector. Otherwise the
    // selector is read first.
    if (!peek().isWord("WHEN"))
        s->selector = value();
    while (acceptWord("WHEN")) {
        IfStatement::Branch br;
        br.condition = value();
        expectKeyword("THEN");
        br.body = statements({"WHEN", "ELSE", "END"});
        s->whens.push_back(std::move(br));
    }
    // At least one WHEN is required. The optional name after END CASE is skipped.
    if (s->whens.empty())
        failHere(QStringLiteral("when"));
    if (acceptWord("ELSE")) {
        s->hasElse = true;
        s->elseBody = statements({"END"});
    }
    expectKeyword("END");
    expectKeyword("CASE");
    if (peek().type == TokenType::Identifier)
        next();
    expectSymbol(";");
    return s;
}

std::unique_ptr<Statement> PlsqlParser::loopStatement(ExprPtr whileCondition)
{
    expectKeyword("LOOP");
    StatementList body = statements({"END"});
    endLoop();
    // A non-null condition from the WHILE path makes a WhileStatement. A null one makes a plain
    // LOOP.
    if (whileCondition) {
        auto w = std::make_unique<WhileStatement>();
        w->condition = std::move(whileCondition);
        w->body = std::move(body);
        return w;
    }
    auto l = std::make_unique<LoopStatement>();
    l->body = std::move(body);
    return l;
}

std::unique_ptr<Statement> PlsqlParser::forStatement()
{
    next();  // FOR
    Ident index = plIdent();
    expectKeyword("IN");
    // REVERSE is read before the kind of loop is known, so it is kept only for the numeric range
    // form.
    const bool reverse = acceptWord("REVERSE");
    // Lookahead past "(" tells FOR r IN (SELECT ...) from a parenthesised bound such as FOR i IN
    // (n)..m.
    if (peek().isOp("(") && startsQuery(1)) {
        auto f = std::make_unique<ForCursorStatement>();
        f->record = index;
        next();
        f->query = query();
        expectSymbol(")");
        expectKeyword("LOOP");
        f->body = statements({"END"});
        endLoop();
        return f;
    }
    // Without "..", the value read must be a cursor name, or a cursor call whose arguments become
    // the cursor's arguments.
    ExprPtr low = value();
    if (acceptOp("..")) {
        auto f = std::make_unique<ForRangeStatement>();
        f->index = index;
        f->reverse = reverse;
        f->low = std::move(low);
        f->high = value();
        expectKeyword("LOOP");
        f->body = statements({"END"});
        endLoop();
        return f;
    }
    auto f = std::make_unique<ForCursorStatement>();
    f->record = index;
    if (auto* n = low->as<NameExpr>()) {
        f->cursor = n->name;
    } else if (auto* c = low->as<CallExpr>()) {
        f->cursor = c->name;
        f->args = c->args;
    } else {
        failHere(QStringLiteral(".."));
    }
    expectKeyword("LOOP");
    f->body = statements({"END"});
    endLoop();
    return f;
}

std::unique_ptr<Statement> PlsqlParser::forAllStatement()
{
    next();  // FORALL
    auto f = std::make_unique<ForAllStatement>();
    f->index = plIdent();
    expectKeyword("IN");
    if (acceptWord("INDICES")) {
        expectKeyword("OF");
        f->indicesOf = primary();
        // The BETWEEN bounds are read with additive, not value. With value, the AND in BETWEEN 1
        // AND n would be read as a boolean operator inside "1 AND n".
        if (acceptWord("BETWEEN")) {
            f->low = additive();
            expectKeyword("AND");
            f->high = additive();
        }
    } else if (acceptWord("VALUES")) {
        expectKeyword("OF");
        f->valuesOf = primary();
    } else {
        f->low = value();
        if (!acceptOp(".."))
            failHere(QStringLiteral(".."));
        f->high = value();
    }
    if (acceptWord("SAVE")) {
        expectKeyword("EXCEPTIONS");
        f->saveExceptions = true;
    }
    // Exactly one DML or EXECUTE IMMEDIATE statement follows. Its ";" is left for the FORALL's
    // done(), and its span is set here because it does not pass through statement().
    const Token& t = peek();
    const Pos start = here();
    if (t.isWord("EXECUTE") && peek(1).isWord("IMMEDIATE")) {
        f->statement = executeImmediate();
        finish(*f->statement, start);
        return f;
    }
    if (!t.isWord("INSERT") && !t.isWord("UPDATE") && !t.isWord("DELETE") && !t.isWord("MERGE"))
        failHere(QStringLiteral("select update delete insert merge save"));
    auto sq = std::make_unique<SqlStatement>();
    sq->statement = Parser::statement();
    finish(*sq, start);
    f->statement = std::move(sq);
    return f;
}

std::unique_ptr<Statement> PlsqlParser::openStatement()
{
    next();  // OPEN
    ExprPtr target = primary();
    // OPEN c FOR takes either a static query or a dynamic string. USING arguments may be marked IN
    // but not OUT.
    if (acceptWord("FOR")) {
        auto o = std::make_unique<OpenForStatement>();
        o->cursor = std::move(target);
        if (startsQuery()) {
            o->query = query();
        } else {
            o->dynamicText = value();
            if (acceptWord("USING")) {
                do {
                    acceptWord("IN");
                    o->usingArgs.push_back(value());
                } while (acceptOp(","));
            }
        }
        return o;
    }
    // A plain OPEN splits a cursor call c(args) into the cursor name and its arguments. Any other
    // expression is refused.
    auto o = std::make_unique<OpenStatement>();
    if (auto* n = target->as<NameExpr>()) {
        o->cursor = n->name;
    } else if (auto* c = target->as<CallExpr>()) {
        o->cursor = c->name;
        o->args = c->args;
    } else {
        failHere(QStringLiteral("<an identifier>"));
    }
    return o;
}

std::unique_ptr<Statement> PlsqlParser::fetchStatement()
{
    next();  // FETCH
    auto f = std::make_unique<FetchStatement>();
    f->cursor = primary();
    // BULK COLLECT is optional, INTO is required, and LIMIT may follow the targets.
    if (acceptWord("BULK")) {
        expectKeyword("COLLECT");
        f->bulkCollect = true;
    }
    expectKeyword("INTO");
    f->into = targetList();
    if (acceptWord("LIMIT"))
        f->limit = value();
    return f;
}

std::unique_ptr<Statement> PlsqlParser::executeImmediate()
{
    next();  // EXECUTE
    next();  // IMMEDIATE
    auto e = std::make_unique<ExecuteImmediateStatement>();
    e->text = value();
    // INTO, USING and RETURNING clauses may appear in any order. RETURNING INTO writes the same
    // into list as INTO, replacing one read earlier.
    for (;;) {
        if (acceptWord("INTO")) {
            e->into = targetList();
        } else if (acceptWord("USING")) {
            do {
                UsingArg a;
                // USING arguments take the modes IN, IN OUT and OUT. With no mode written they are
                // IN.
                if (acceptWord("IN"))
                    a.mode = acceptWord("OUT") ? Parameter::Mode::InOut : Parameter::Mode::In;
                else if (acceptWord("OUT"))
                    a.mode = Parameter::Mode::Out;
                a.value = value();
                e->usingArgs.push_back(std::move(a));
            } while (acceptOp(","));
        } else if (peek().isWord("RETURNING") || peek().isWord("RETURN")) {
            next();
            if (peek().isWord("BULK"))
                refuse(peek(), QStringLiteral("RETURNING BULK COLLECT"));
            expectKeyword("INTO");
            e->into = targetList();
        } else {
            break;
        }
    }
    return e;
}

std::unique_ptr<Statement> PlsqlParser::selectInto()
{
    auto s = std::make_unique<SelectIntoStatement>();
    // The capture state is reset before the query so that afterSelectList takes the first INTO it
    // meets. It is cleared again afterwards so that later queries are read with capture off.
    captureInto_ = true;
    into_.clear();
    intoBulk_ = false;
    Pos at = here();
    s->query = query();
    captureInto_ = false;
    // A query without INTO fails with PLS-00428 at the statement's start. For example, "SELECT 1
    // FROM dual;" in a block fails this way.
    if (into_.empty()) {
        // A SELECT in PL/SQL needs its INTO list.
        throw ora::OracleError(428, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"),
                               at.line, at.column);
    }
    s->into = std::move(into_);
    s->bulkCollect = intoBulk_;
    return s;
}

}  // namespace sim::sql::plsql
