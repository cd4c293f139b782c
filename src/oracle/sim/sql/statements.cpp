// The parser's statements besides queries and DML: DDL, privileges, session and system
// control, transactions, and the outline of PL/SQL units and blocks.
#include <QSet>

#include "oracle/sim/sql/parser.h"
#include "oracle/sim/sql/syntaxerror.h"

namespace sim::sql {

namespace {

// Words that open a physical-attribute or other storage clause of a table or index.
bool isOptionWord(const Token& t)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"TABLESPACE", "STORAGE", "PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "LOGGING",
              "NOLOGGING", "CACHE", "NOCACHE", "COMPRESS", "NOCOMPRESS", "PARALLEL", "NOPARALLEL",
              "MONITORING", "NOMONITORING", "ORGANIZATION", "LOB", "PARTITION", "SUBPARTITION",
              "SEGMENT", "ROWDEPENDENCIES", "NOROWDEPENDENCIES", "RESULT_CACHE", "FLASHBACK",
              "CLUSTER", "ENABLE", "DISABLE", "COMPUTE", "ONLINE", "REVERSE", "NOSORT", "SORT",
              "LOCAL", "GLOBAL", "VISIBLE", "INVISIBLE", "NESTED", "VARRAY", "INMEMORY",
              "NOINMEMORY", "OVERFLOW", "INCLUDING", "PCTTHRESHOLD", "MAPPING", "NOMAPPING",
              "FREELISTS", "FREELIST", "DEALLOCATE", "ALLOCATE", "SHRINK", "MOVE", "UNUSABLE",
              "COALESCE", "READ"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return t.is(TokenType::Identifier) && !t.quoted && words.contains(t.text);
}

bool isConstraintWord(const Token& t)
{
    return t.isWord("CONSTRAINT") || t.isWord("NOT") || t.isWord("NULL") || t.isWord("PRIMARY")
           || t.isWord("UNIQUE") || t.isWord("CHECK") || t.isWord("REFERENCES");
}

template <class T>
StatementPtr done(Parser& p, std::unique_ptr<T> s, const Pos& start)
{
    p.finish(*s, start);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared pieces

QStringList Parser::wordsToEnd()
{
    QStringList words;
    while (!atEnd()) {
        if (peek().isOp(";"))
            failNotEnded();
        const Token& t = next();
        words << (t.is(TokenType::Identifier) && !t.quoted ? t.text : text_.mid(t.pos.offset, t.end - t.pos.offset));
    }
    return words;
}

// One storage clause: its first word and what belongs to it, as written.
QString Parser::optionClause()
{
    int from = peek().pos.offset;
    next();
    int depth = 0;
    for (;;) {
        const Token& t = peek();
        if (t.is(TokenType::End) || t.isOp(";"))
            break;
        if (depth == 0 && (t.isOp(",") || t.isOp(")") || t.isWord("AS") || t.isWord("ON") || isOptionWord(t)))
            break;
        if (t.isOp("("))
            ++depth;
        else if (t.isOp(")"))
            --depth;
        next();
    }
    return text_.mid(from, lastEnd() - from);
}

QStringList Parser::physicalOptions()
{
    QStringList options;
    while (isOptionWord(peek()))
        options << optionClause();
    return options;
}

QString Parser::signedNumber()
{
    bool negative = acceptOp("-");
    if (!negative)
        acceptOp("+");
    if (!peek().is(TokenType::Number))
        fail(2017);
    QString n = next().text;
    return negative ? QLatin1Char('-') + n : n;
}

// ---------------------------------------------------------------------------------------
// CREATE

StatementPtr Parser::createStatement()
{
    Pos start = next().pos;  // CREATE
    bool orReplace = false;
    if (acceptWord("OR")) {
        expectWord("REPLACE", 922);
        orReplace = true;
    }
    if (!acceptWord("EDITIONABLE"))
        acceptWord("NONEDITIONABLE");
    const Token& t = peek();
    auto notReplaceable = [&]() {
        if (orReplace)
            fail(922);
    };
    if (t.isWord("TABLE")) {
        notReplaceable();
        return createTable(start, false);
    }
    if (t.isWord("GLOBAL") && peek(1).isWord("TEMPORARY")) {
        notReplaceable();
        next();
        next();
        if (!peek().isWord("TABLE"))
            fail(901);
        return createTable(start, true);
    }
    if (t.isWord("UNIQUE") || t.isWord("BITMAP") || t.isWord("INDEX")) {
        notReplaceable();
        bool unique = acceptWord("UNIQUE");
        bool bitmap = !unique && acceptWord("BITMAP");
        if (!peek().isWord("INDEX"))
            fail(901);
        return createIndex(start, unique, bitmap);
    }
    if (t.isWord("FORCE") || t.isWord("NOFORCE") || t.isWord("VIEW") || t.isWord("NO"))
        return createView(start, orReplace);
    if (t.isWord("SEQUENCE")) {
        notReplaceable();
        next();
        auto s = std::make_unique<CreateSequenceStatement>();
        s->name = dottedName(2, 904);
        sequenceOptions(s->options);
        return done(*this, std::move(s), start);
    }
    bool isPublic = t.isWord("PUBLIC");
    int k = isPublic ? 1 : 0;
    if (peek(k).isWord("SYNONYM")) {
        if (isPublic)
            next();
        return createSynonym(start, orReplace, isPublic);
    }
    if (peek(k).isWord("SHARED"))
        ++k;
    if (peek(k).isWord("DATABASE") && peek(k + 1).isWord("LINK")) {
        notReplaceable();
        for (int i = 0; i < k; ++i)
            next();
        return createDatabaseLink(start, isPublic);
    }
    if (t.isWord("USER")) {
        notReplaceable();
        next();
        auto s = std::make_unique<CreateUserStatement>();
        s->name = identifier(1935);
        userOptions(s->options, true);
        return done(*this, std::move(s), start);
    }
    if (t.isWord("ROLE")) {
        notReplaceable();
        return createRole(start);
    }
    if (t.isWord("PROCEDURE") || t.isWord("FUNCTION") || t.isWord("PACKAGE") || t.isWord("TRIGGER")
        || t.isWord("TYPE"))
        return plsqlUnit(start, orReplace);
    fail(901);
}

StatementPtr Parser::createTable(const Pos& start, bool globalTemporary)
{
    next();  // TABLE
    auto s = std::make_unique<CreateTableStatement>();
    s->globalTemporary = globalTemporary;
    s->name = objectName(903);
    if (peek().isOp("(")) {
        tableElements(s->columns, &s->constraints, false);
    } else if (!peek().isWord("AS") && !peek().isWord("ON") && !isOptionWord(peek())) {
        fail(906);
    }
    for (;;) {
        if (peek().isWord("ON") && peek(1).isWord("COMMIT")) {
            next();
            next();
            if (acceptWord("DELETE"))
                s->onCommit = CreateTableStatement::OnCommit::DeleteRows;
            else if (acceptWord("PRESERVE"))
                s->onCommit = CreateTableStatement::OnCommit::PreserveRows;
            else
                fail(905);
            expectWord("ROWS", 905);
        } else if (isOptionWord(peek())) {
            s->options << optionClause();
        } else {
            break;
        }
    }
    if (acceptWord("AS")) {
        s->asQuery = subquery();
    } else if (!atEnd()) {
        fail(922);
    } else {
        // Without AS every column needs its type: the error stands after the name.
        for (const ColumnDef& c : s->columns) {
            if (c.type)
                continue;
            for (const Token& t : tokens_)
                if (t.pos.offset >= c.name.end)
                    fail(902, t);
        }
    }
    return done(*this, std::move(s), start);
}

void Parser::tableElements(std::vector<ColumnDef>& columns, std::vector<Constraint>* constraints,
                           bool typeRequired)
{
    expectOp("(", 906);
    do {
        if (constraints && startsTableConstraint())
            constraints->push_back(tableConstraint());
        else
            columns.push_back(columnDefinition(typeRequired));
    } while (acceptOp(","));
    expectOp(")", 907);
}

ColumnDef Parser::columnDefinition(bool typeRequired)
{
    ColumnDef c;
    Pos start = here();
    c.name = identifier(904);
    const Token& t = peek();
    bool typeAbsent = t.isOp(",") || t.isOp(")") || t.is(TokenType::End)
                      || (!typeRequired && (t.isWord("DEFAULT") || isConstraintWord(t)));
    if (!typeAbsent || typeRequired)
        c.type = dataType();
    acceptWord("SORT");
    for (;;) {
        if (peek().isWord("DEFAULT")) {
            next();
            int from = peek().pos.offset;
            c.defaultExpr = expression();
            c.defaultText = text_.mid(from, lastEnd() - from);
        } else if (isConstraintWord(peek())) {
            Constraint k;
            inlineConstraint(k);
            c.constraints.push_back(std::move(k));
        } else {
            break;
        }
    }
    return finish(c, start);
}

bool Parser::startsTableConstraint()
{
    const Token& t = peek();
    if (t.isWord("CONSTRAINT"))
        return peek(1).is(TokenType::Identifier) && !peek(1).reserved;
    return (t.isWord("PRIMARY") && peek(1).isWord("KEY")) || t.isWord("UNIQUE") || t.isWord("CHECK")
           || (t.isWord("FOREIGN") && peek(1).isWord("KEY"));
}

Constraint Parser::tableConstraint()
{
    Constraint c;
    Pos start = here();
    if (acceptWord("CONSTRAINT"))
        c.name = identifier(904);
    constraintBody(c, true);
    constraintState(c.state);
    return finish(c, start);
}

void Parser::inlineConstraint(Constraint& c)
{
    Pos start = here();
    if (acceptWord("CONSTRAINT"))
        c.name = identifier(904);
    constraintBody(c, false);
    constraintState(c.state);
    finish(c, start);
}

void Parser::constraintBody(Constraint& c, bool table)
{
    if (!table && acceptWord("NOT")) {
        expectWord("NULL", 908);
        c.type = Constraint::Type::NotNull;
    } else if (!table && acceptWord("NULL")) {
        c.type = Constraint::Type::Null;
    } else if (acceptWord("PRIMARY")) {
        expectWord("KEY", 905);
        c.type = Constraint::Type::PrimaryKey;
        if (table)
            c.columns = identList();
    } else if (acceptWord("UNIQUE")) {
        c.type = Constraint::Type::Unique;
        if (table)
            c.columns = identList();
    } else if (acceptWord("CHECK")) {
        c.type = Constraint::Type::Check;
        checkCondition(c);
    } else if (!table && peek().isWord("REFERENCES")) {
        c.type = Constraint::Type::ForeignKey;
        referencesClause(c);
    } else if (table && acceptWord("FOREIGN")) {
        expectWord("KEY", 905);
        c.type = Constraint::Type::ForeignKey;
        c.columns = identList();
        referencesClause(c);
    } else {
        fail(905);
    }
}

void Parser::checkCondition(Constraint& c)
{
    expectOp("(", 906);
    int from = peek().pos.offset;
    c.check = condition();
    c.checkText = text_.mid(from, lastEnd() - from);
    expectOp(")", 907);
}

void Parser::referencesClause(Constraint& c)
{
    expectWord("REFERENCES", 905);
    c.refTable = objectName(903);
    if (peek().isOp("("))
        c.refColumns = identList();
    if (acceptWord("ON")) {
        expectWord("DELETE", 905);
        if (acceptWord("CASCADE")) {
            c.onDelete = Constraint::OnDelete::Cascade;
        } else if (acceptWord("SET")) {
            expectWord("NULL", 905);
            c.onDelete = Constraint::OnDelete::SetNull;
        } else {
            fail(905);
        }
    }
}

void Parser::constraintState(ConstraintState& state)
{
    for (;;) {
        const Token& t = peek();
        if (t.isWord("ENABLE") || t.isWord("DISABLE")) {
            state.enable = next().isWord("ENABLE");
        } else if (t.isWord("VALIDATE") || t.isWord("NOVALIDATE")) {
            state.validate = next().isWord("VALIDATE");
        } else if (t.isWord("DEFERRABLE")) {
            refuse(t, QStringLiteral("DEFERRABLE"));
        } else if (t.isWord("NOT") && peek(1).isWord("DEFERRABLE")) {
            next();
            next();
        } else if (t.isWord("INITIALLY")) {
            if (peek(1).isWord("DEFERRED"))
                refuse(t, QStringLiteral("INITIALLY DEFERRED"));
            next();
            expectWord("IMMEDIATE", 905);
        } else if (t.isWord("RELY") || t.isWord("NORELY")) {
            state.options << next().text;
        } else if (t.isWord("USING") && peek(1).isWord("INDEX")) {
            int from = t.pos.offset;
            next();
            next();
            if (peek().isOp("(") && peek(1).isWord("CREATE")) {
                next();
                const Pos start = here();
                next();
                const bool unique = acceptWord("UNIQUE");
                if (!peek().isWord("INDEX"))
                    fail(901);
                state.usingIndexCreate = createIndex(start, unique, false, true);
                expectOp(")", 907);
            } else if (peek().isOp("(")) {
                int depth = 0;
                do {
                    if (peek().is(TokenType::End))
                        fail(907);
                    if (peek().isOp("("))
                        ++depth;
                    else if (peek().isOp(")"))
                        --depth;
                    next();
                } while (depth > 0);
            } else if (!isOptionWord(peek()) && peek().isName()) {
                state.usingIndex = objectName(904);
            }
            physicalOptions();
            state.options << text_.mid(from, lastEnd() - from);
        } else if (t.isWord("EXCEPTIONS")) {
            refuse(t, QStringLiteral("EXCEPTIONS INTO"));
        } else {
            return;
        }
    }
}

StatementPtr Parser::createIndex(const Pos& start, bool unique, bool bitmap, bool nested)
{
    next();  // INDEX
    auto s = std::make_unique<CreateIndexStatement>();
    s->unique = unique;
    s->bitmap = bitmap;
    s->name = dottedName(2, 904);
    expectWord("ON", 969);
    s->table = objectName(903);
    if (peek().isName())
        s->tableAlias = next().ident();
    expectOp("(", 906);
    do {
        IndexColumn c;
        Pos itemStart = here();
        c.expr = expression();
        if (acceptWord("DESC"))
            c.descending = true;
        else
            acceptWord("ASC");
        finish(c, itemStart);
        s->columns.push_back(std::move(c));
    } while (acceptOp(","));
    expectOp(")", 907);
    s->options = physicalOptions();
    if (!nested && !atEnd())
        fail(922);
    return done(*this, std::move(s), start);
}

StatementPtr Parser::createView(const Pos& start, bool orReplace)
{
    auto s = std::make_unique<CreateViewStatement>();
    s->orReplace = orReplace;
    if (acceptWord("FORCE")) {
        s->force = true;
    } else if (acceptWord("NOFORCE")) {
        s->force = false;
    } else if (acceptWord("NO")) {
        expectWord("FORCE", 905);
        s->force = false;
    }
    expectWord("VIEW", 901);
    s->name = dottedName(2, 904);
    if (peek().isOp("("))
        s->columns = identList();
    expectWord("AS", 905);
    int from = peek().pos.offset;
    s->query = subquery();
    s->queryText = text_.mid(from, lastEnd() - from);
    if (acceptWord("WITH")) {
        if (acceptWord("READ")) {
            expectWord("ONLY", 905);
            s->readOnly = true;
        } else {
            expectWord("CHECK", 905);
            expectWord("OPTION", 905);
            s->checkOption = true;
        }
        if (acceptWord("CONSTRAINT"))
            s->checkConstraint = identifier(904);
    }
    return done(*this, std::move(s), start);
}

void Parser::sequenceOptions(SequenceOptions& o)
{
    for (;;) {
        if (acceptWord("START")) {
            expectWord("WITH", 905);
            o.startWith = signedNumber();
        } else if (acceptWord("INCREMENT")) {
            expectWord("BY", 924);
            o.incrementBy = signedNumber();
        } else if (acceptWord("MINVALUE")) {
            o.minValue = signedNumber();
        } else if (acceptWord("NOMINVALUE")) {
            o.noMinValue = true;
        } else if (acceptWord("MAXVALUE")) {
            o.maxValue = signedNumber();
        } else if (acceptWord("NOMAXVALUE")) {
            o.noMaxValue = true;
        } else if (acceptWord("CYCLE")) {
            o.cycle = true;
        } else if (acceptWord("NOCYCLE")) {
            o.cycle = false;
        } else if (acceptWord("CACHE")) {
            o.cache = signedNumber();
        } else if (acceptWord("NOCACHE")) {
            o.noCache = true;
        } else if (acceptWord("ORDER")) {
            o.order = true;
        } else if (acceptWord("NOORDER")) {
            o.order = false;
        } else {
            return;
        }
    }
}

StatementPtr Parser::createSynonym(const Pos& start, bool orReplace, bool isPublic)
{
    next();  // SYNONYM
    auto s = std::make_unique<CreateSynonymStatement>();
    s->orReplace = orReplace;
    s->isPublic = isPublic;
    s->name = dottedName(2, 904);
    expectWord("FOR", 905);
    s->target = objectName(903);
    return done(*this, std::move(s), start);
}

void Parser::userOptions(UserOptions& o, bool create)
{
    for (;;) {
        const Token& t = peek();
        if (t.isWord("IDENTIFIED")) {
            next();
            if (acceptWord("BY")) {
                o.password = identifier(988);
            } else if (acceptWord("EXTERNALLY") || acceptWord("GLOBALLY")) {
                o.identifiedExternally = true;
                if (acceptWord("AS")) {
                    if (!peek().is(TokenType::String))
                        fail(1780);
                    next();
                }
            } else {
                fail(924);
            }
        } else if (t.isWord("DEFAULT") && peek(1).isWord("TABLESPACE")) {
            next();
            next();
            o.defaultTablespace = identifier(904);
        } else if (t.isWord("TEMPORARY")) {
            next();
            expectWord("TABLESPACE", 905);
            o.temporaryTablespace = identifier(904);
        } else if (t.isWord("QUOTA")) {
            Quota q;
            Pos start = next().pos;
            if (acceptWord("UNLIMITED")) {
                q.size = QStringLiteral("UNLIMITED");
            } else {
                if (!peek().is(TokenType::Number))
                    fail(2017);
                q.size = next().text;
                const Token& unit = peek();
                if (unit.isWord("K") || unit.isWord("M") || unit.isWord("G") || unit.isWord("T"))
                    q.size += next().text;
            }
            expectWord("ON", 969);
            q.tablespace = identifier(904);
            o.quotas.push_back(finish(q, start));
        } else if (t.isWord("PROFILE")) {
            next();
            // The one profile is DEFAULT (no CREATE PROFILE).
            if (!peek().isWord("DEFAULT") && peek().isName())
                fail(2380, {peek().text});
            o.profile = peek().isWord("DEFAULT") ? next().ident() : identifier(904);
        } else if (t.isWord("PASSWORD")) {
            refuse(t, QStringLiteral("PASSWORD EXPIRE"));
        } else if (t.isWord("ACCOUNT")) {
            next();
            if (acceptWord("LOCK"))
                o.accountLock = true;
            else if (acceptWord("UNLOCK"))
                o.accountLock = false;
            else
                fail(922);
        } else if (!create && t.isWord("DEFAULT") && peek(1).isWord("ROLE")) {
            int from = t.pos.offset;
            next();
            next();
            do {
                if (!peek().is(TokenType::Identifier))
                    fail(1935);
                next();
            } while (acceptOp(",") || (peek().is(TokenType::Identifier) && !peek().isWord("IDENTIFIED")
                                       && !peek().isWord("DEFAULT") && !peek().isWord("TEMPORARY")
                                       && !peek().isWord("QUOTA") && !peek().isWord("PROFILE")
                                       && !peek().isWord("PASSWORD") && !peek().isWord("ACCOUNT")));
            o.options << text_.mid(from, lastEnd() - from);
        } else if (t.is(TokenType::End)) {
            return;
        } else {
            fail(922);
        }
    }
}

StatementPtr Parser::createRole(const Pos& start)
{
    next();  // ROLE
    auto s = std::make_unique<CreateRoleStatement>();
    s->name = identifier(1935);
    if (acceptWord("NOT")) {
        expectWord("IDENTIFIED", 905);
        s->notIdentified = true;
    } else if (acceptWord("IDENTIFIED")) {
        if (acceptWord("BY"))
            s->password = identifier(988);
        else if (!acceptWord("EXTERNALLY") && !acceptWord("GLOBALLY"))
            fail(924);
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::createDatabaseLink(const Pos& start, bool isPublic)
{
    next();  // DATABASE
    next();  // LINK
    auto s = std::make_unique<CreateDatabaseLinkStatement>();
    s->isPublic = isPublic;
    Ident link;
    Pos linkStart = here();
    link.text = linkName();
    link.original = link.text;
    finish(link, linkStart);
    s->name.parts.push_back(link);
    finish(s->name, linkStart);
    if (acceptWord("CONNECT")) {
        expectWord("TO", 905);
        if (peek().isWord("CURRENT_USER")) {
            refuse(peek(), QStringLiteral("CONNECT TO CURRENT_USER"));
        } else {
            s->user = identifier(904);
            expectWord("IDENTIFIED", 905);
            expectWord("BY", 924);
            s->password = identifier(988);
        }
    }
    if (acceptWord("USING")) {
        if (!peek().is(TokenType::String))
            fail(1780);
        s->usingText = next().text;
    }
    return done(*this, std::move(s), start);
}

// ---------------------------------------------------------------------------------------
// ALTER

StatementPtr Parser::alterStatement()
{
    Pos start = next().pos;  // ALTER
    const Token& t = peek();
    if (t.isWord("TABLE"))
        return alterTable(start);
    if (t.isWord("SESSION"))
        return alterSession(start);
    if (t.isWord("SYSTEM"))
        return alterSystem(start);
    if (t.isWord("USER")) {
        next();
        auto s = std::make_unique<AlterUserStatement>();
        s->name = identifier(1935);
        userOptions(s->options, false);
        return done(*this, std::move(s), start);
    }
    if (t.isWord("SEQUENCE")) {
        next();
        auto s = std::make_unique<AlterSequenceStatement>();
        s->name = dottedName(2, 904);
        sequenceOptions(s->options);
        return done(*this, std::move(s), start);
    }
    if (t.isWord("ROLLBACK") && peek(1).isWord("SEGMENT"))
        return alterRollbackSegment(start);
    static const struct {
        const char* word;
        ObjectType type;
    } objects[] = {{"PROCEDURE", ObjectType::Procedure}, {"FUNCTION", ObjectType::Function},
                   {"PACKAGE", ObjectType::Package},     {"TRIGGER", ObjectType::Trigger},
                   {"VIEW", ObjectType::View},           {"TYPE", ObjectType::Type},
                   {"INDEX", ObjectType::Index}};
    for (const auto& o : objects) {
        if (t.isWord(o.word)) {
            next();
            return alterObject(start, o.type);
        }
    }
    fail(940);
}

StatementPtr Parser::alterTable(const Pos& start)
{
    next();  // TABLE
    auto s = std::make_unique<AlterTableStatement>();
    s->name = objectName(903);
    if (atEnd())
        fail(921);
    while (!atEnd() && !peek().isOp(";"))
        alterTableAction(s->actions);
    return done(*this, std::move(s), start);
}

void Parser::alterTableAction(std::vector<AlterTableAction>& actions)
{
    const Pos start = here();
    const size_t first = actions.size();
    const Token& t = peek();
    if (t.isWord("ADD")) {
        next();
        addAction(actions);
    } else if (t.isWord("MODIFY")) {
        next();
        actions.push_back(modifyAction());
    } else if (t.isWord("DROP")) {
        actions.push_back(dropAction());
    } else if (t.isWord("ENABLE") || t.isWord("DISABLE")) {
        actions.push_back(enableDisableAction());
    } else if (t.isWord("RENAME")) {
        next();
        actions.push_back(renameAction());
    } else if (isOptionWord(t)) {
        AlterTableAction a;
        a.type = AlterTableAction::Type::Options;
        a.text = optionClause();
        actions.push_back(std::move(a));
    } else {
        fail(1735);
    }
    for (size_t i = first; i < actions.size(); ++i)
        finish(actions[i], start);
}

// ADD column | constraint | (columns and constraints): the columns as one action, each
// constraint as one.
void Parser::addAction(std::vector<AlterTableAction>& actions)
{
    using Type = AlterTableAction::Type;
    AlterTableAction a;
    if (peek().isOp("(")) {
        std::vector<ColumnDef> columns;
        std::vector<Constraint> constraints;
        tableElements(columns, &constraints, true);
        if (!columns.empty()) {
            a.type = Type::AddColumns;
            a.columns = std::move(columns);
            actions.push_back(std::move(a));
        }
        for (Constraint& c : constraints) {
            AlterTableAction ac;
            ac.type = Type::AddConstraint;
            ac.constraint = std::move(c);
            actions.push_back(std::move(ac));
        }
        return;
    }
    if (startsTableConstraint()) {
        a.type = Type::AddConstraint;
        a.constraint = tableConstraint();
    } else {
        a.type = Type::AddColumns;
        a.columns.push_back(columnDefinition(true));
    }
    actions.push_back(std::move(a));
}

// MODIFY column | (columns) | CONSTRAINT name state | PRIMARY KEY state.
AlterTableAction Parser::modifyAction()
{
    using Type = AlterTableAction::Type;
    AlterTableAction a;
    if (peek().isOp("(")) {
        a.type = Type::ModifyColumns;
        tableElements(a.columns, nullptr, false);
    } else if (acceptWord("CONSTRAINT")) {
        a.type = Type::ModifyConstraint;
        a.constraintName = identifier(904);
        a.constraint.emplace();
        constraintState(a.constraint->state);
    } else if (peek().isWord("PRIMARY") && peek(1).isWord("KEY")) {
        next();
        next();
        a.type = Type::ModifyConstraint;
        a.keyType = Constraint::Type::PrimaryKey;
        a.constraint.emplace();
        constraintState(a.constraint->state);
    } else {
        a.type = Type::ModifyColumns;
        a.columns.push_back(columnDefinition(false));
    }
    return a;
}

// DROP COLUMN c | (columns) | CONSTRAINT name | PRIMARY KEY | UNIQUE (columns)
// [CASCADE [CONSTRAINTS]] [KEEP | DROP INDEX] ...; DROP PARTITION and DROP UNUSED are options.
AlterTableAction Parser::dropAction()
{
    using Type = AlterTableAction::Type;
    AlterTableAction a;
    const Token& t = peek();
    next();
    if (acceptWord("COLUMN")) {
        a.type = Type::DropColumns;
        a.dropColumns.push_back(identifier(904));
    } else if (peek().isOp("(")) {
        a.type = Type::DropColumns;
        a.dropColumns = identList();
    } else if (acceptWord("CONSTRAINT")) {
        a.type = Type::DropConstraint;
        a.constraintName = identifier(904);
    } else if (peek().isWord("PRIMARY")) {
        next();
        expectWord("KEY", 905);
        a.type = Type::DropPrimaryKey;
        a.keyType = Constraint::Type::PrimaryKey;
    } else if (acceptWord("UNIQUE")) {
        a.type = Type::DropUnique;
        a.keyType = Constraint::Type::Unique;
        a.keyColumns = identList();
    } else if (peek().isWord("PARTITION") || peek().isWord("UNUSED")) {
        a.type = Type::Options;
        int from = t.pos.offset;
        next();
        optionClause();
        a.text = text_.mid(from, lastEnd() - from);
        return a;
    } else {
        fail(905);
    }
    for (;;) {
        if (acceptWord("CASCADE")) {
            a.cascade = true;
            acceptWord("CONSTRAINTS");
        } else if ((peek().isWord("KEEP") || peek().isWord("DROP")) && peek(1).isWord("INDEX")) {
            next();
            next();
        } else if (peek().isWord("CHECKPOINT") || peek().isWord("ONLINE")) {
            next();
            if (peek().is(TokenType::Number))
                next();
        } else {
            break;
        }
    }
    return a;
}

// ENABLE | DISABLE ALL TRIGGERS, a constraint, or TABLE LOCK / ROW MOVEMENT (options).
AlterTableAction Parser::enableDisableAction()
{
    using Type = AlterTableAction::Type;
    AlterTableAction a;
    const Token& t = peek();
    bool enable = t.isWord("ENABLE");
    if (peek(1).isWord("ALL") && peek(2).isWord("TRIGGERS")) {
        next();
        next();
        next();
        a.type = enable ? Type::EnableAllTriggers : Type::DisableAllTriggers;
        return a;
    }
    if (peek(1).isWord("TABLE") || peek(1).isWord("ROW")) {
        a.type = Type::Options;
        a.text = optionClause();
        return a;
    }
    next();
    a.type = enable ? Type::EnableConstraint : Type::DisableConstraint;
    enableDisableTarget(a);
    return a;
}

// RENAME TO name | COLUMN c TO c | CONSTRAINT n TO n.
AlterTableAction Parser::renameAction()
{
    using Type = AlterTableAction::Type;
    AlterTableAction a;
    if (acceptWord("TO")) {
        a.type = Type::RenameTo;
        a.newName = identifier(903);
    } else {
        if (acceptWord("COLUMN"))
            a.type = Type::RenameColumn;
        else if (acceptWord("CONSTRAINT"))
            a.type = Type::RenameConstraint;
        else
            fail(905);
        a.oldName = identifier(904);
        expectWord("TO", 905);
        a.newName = identifier(904);
    }
    return a;
}

// ENABLE|DISABLE [VALIDATE|NOVALIDATE] CONSTRAINT n | PRIMARY KEY | UNIQUE (cols)
// [USING INDEX ...] [EXCEPTIONS INTO t] [CASCADE] [KEEP|DROP INDEX]
void Parser::enableDisableTarget(AlterTableAction& a)
{
    if (acceptWord("VALIDATE"))
        a.validate = true;
    else if (acceptWord("NOVALIDATE"))
        a.validate = false;
    if (acceptWord("CONSTRAINT")) {
        a.constraintName = identifier(904);
    } else if (acceptWord("PRIMARY")) {
        expectWord("KEY", 905);
        a.keyType = Constraint::Type::PrimaryKey;
    } else if (acceptWord("UNIQUE")) {
        a.keyType = Constraint::Type::Unique;
        a.keyColumns = identList();
    } else {
        fail(905);
    }
    a.constraint.emplace();
    for (;;) {
        if (acceptWord("CASCADE")) {
            a.cascade = true;
        } else if ((peek().isWord("KEEP") || peek().isWord("DROP")) && peek(1).isWord("INDEX")) {
            next();
            next();
        } else if (peek().isWord("USING") || peek().isWord("EXCEPTIONS")) {
            constraintState(a.constraint->state);
        } else {
            return;
        }
    }
}

StatementPtr Parser::alterSession(const Pos& start)
{
    next();  // SESSION
    auto s = std::make_unique<AlterSessionStatement>();
    if (acceptWord("SET")) {
        s->action = AlterSessionStatement::Action::Set;
        do
            s->parameters.push_back(parameterAssignment());
        while (peek().is(TokenType::Identifier));
    } else if (peek().isWord("ENABLE") || peek().isWord("DISABLE")) {
        s->action = next().isWord("ENABLE") ? AlterSessionStatement::Action::Enable
                                            : AlterSessionStatement::Action::Disable;
        s->words = wordsToEnd();
        if (s->words.isEmpty())
            fail(2248);
    } else if (peek().isWord("CLOSE") || peek().isWord("ADVISE") || peek().isWord("FORCE")) {
        s->action = AlterSessionStatement::Action::Other;
        s->words = wordsToEnd();
    } else {
        fail(2248);
    }
    return done(*this, std::move(s), start);
}

Parameter Parser::parameterAssignment()
{
    Parameter p;
    Pos start = here();
    if (!peek().is(TokenType::Identifier))
        fail(922);
    p.name = next().ident();
    expectOp("=", 927);
    auto value = [&](Parameter::ValueType& type) -> QString {
        const Token& v = peek();
        if (v.is(TokenType::String)) {
            type = Parameter::ValueType::String;
            return next().text;
        }
        if (v.is(TokenType::Identifier)) {
            type = v.quoted ? Parameter::ValueType::QuotedIdent : Parameter::ValueType::Word;
            return next().text;
        }
        if (v.is(TokenType::Number) || v.isOp("-") || v.isOp("+")) {
            type = Parameter::ValueType::Number;
            QString n = signedNumber();
            const Token& unit = peek();
            if (unit.isWord("K") || unit.isWord("M") || unit.isWord("G"))
                n += next().text;
            return n;
        }
        fail(922);
    };
    p.value = value(p.valueType);
    while (acceptOp(",")) {
        Parameter::ValueType ignored;
        p.values << value(ignored);
    }
    return finish(p, start);
}

StatementPtr Parser::alterSystem(const Pos& start)
{
    next();  // SYSTEM
    auto s = std::make_unique<AlterSystemStatement>();
    using Action = AlterSystemStatement::Action;
    const Token& t = peek();
    if (acceptWord("SET")) {
        s->action = Action::Set;
        while (peek().is(TokenType::Identifier)) {
            if (peek().isWord("SCOPE") && peek(1).isOp("=")) {
                next();
                next();
                s->scope = identifier(922).text;
            } else if ((peek().isWord("COMMENT") || peek().isWord("SID")) && peek(1).isOp("=")) {
                next();
                next();
                if (!peek().is(TokenType::String))
                    fail(1780);
                next();
            } else if (peek().isWord("DEFERRED")) {
                next();
            } else {
                s->parameters.push_back(parameterAssignment());
            }
        }
        if (s->parameters.empty())
            fail(922);
    } else if ((t.isWord("ENABLE") || t.isWord("DISABLE")) && peek(1).isWord("RESTRICTED")) {
        s->action = next().isWord("ENABLE") ? Action::EnableRestrictedSession : Action::DisableRestrictedSession;
        next();
        expectWord("SESSION", 905);
    } else if ((t.isWord("KILL") || t.isWord("DISCONNECT")) && peek(1).isWord("SESSION")) {
        next();
        next();
        s->action = Action::KillSession;
        if (!peek().is(TokenType::String))
            fail(1780);
        s->session = next().text;
        while (peek().is(TokenType::Identifier)) {
            if (next().isWord("IMMEDIATE"))
                s->immediate = true;
        }
    } else if (acceptWord("FLUSH")) {
        s->action = Action::Flush;
        s->words = wordsToEnd();
        if (s->words.isEmpty())
            fail(2065);
    } else if (t.is(TokenType::Identifier) && !t.quoted) {
        s->action = Action::Other;
        s->words = wordsToEnd();
    } else {
        fail(2065);
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::alterRollbackSegment(const Pos& start)
{
    next();  // ROLLBACK
    next();  // SEGMENT
    auto s = std::make_unique<AlterRollbackSegmentStatement>();
    s->name = identifier(904);
    if (acceptWord("ONLINE"))
        s->online = true;
    else if (acceptWord("OFFLINE"))
        s->online = false;
    else if (peek().isWord("STORAGE") || peek().isWord("SHRINK"))
        s->words = wordsToEnd();
    else
        fail(922);
    return done(*this, std::move(s), start);
}

StatementPtr Parser::alterObject(const Pos& start, ObjectType type)
{
    auto s = std::make_unique<AlterObjectStatement>();
    s->objectType = type;
    s->name = dottedName(2, 904);
    using Action = AlterObjectStatement::Action;
    if (acceptWord("COMPILE")) {
        s->action = Action::Compile;
        if (acceptWord("PACKAGE"))
            s->compileUnit = AlterObjectStatement::CompileUnit::Package;
        else if (acceptWord("BODY"))
            s->compileUnit = AlterObjectStatement::CompileUnit::Body;
        else if (acceptWord("SPECIFICATION"))
            s->compileUnit = AlterObjectStatement::CompileUnit::Spec;
        s->debug = acceptWord("DEBUG");
        s->options = wordsToEnd();
    } else if (type == ObjectType::Trigger && (peek().isWord("ENABLE") || peek().isWord("DISABLE"))) {
        s->action = next().isWord("ENABLE") ? Action::Enable : Action::Disable;
    } else if (type == ObjectType::Index && peek().is(TokenType::Identifier)) {
        s->action = peek().isWord("REBUILD") ? Action::Rebuild : Action::Other;
        s->options = wordsToEnd();
    } else {
        fail(922);
    }
    return done(*this, std::move(s), start);
}

// ---------------------------------------------------------------------------------------
// DROP

StatementPtr Parser::dropStatement()
{
    Pos start = next().pos;  // DROP
    auto s = std::make_unique<DropStatement>();
    s->isPublic = acceptWord("PUBLIC");
    const Token& t = peek();
    auto word = [&](const char* w) { return t.isWord(w); };
    if (s->isPublic && !word("SYNONYM") && !word("DATABASE"))
        fail(950);
    if (word("DATABASE")) {
        next();
        expectWord("LINK", 950);
        s->objectType = ObjectType::DatabaseLink;
        Ident link;
        Pos linkStart = here();
        link.text = linkName();
        link.original = link.text;
        finish(link, linkStart);
        s->name.parts.push_back(link);
        finish(s->name, linkStart);
        return done(*this, std::move(s), start);
    }
    static const struct {
        const char* word;
        ObjectType type;
    } objects[] = {{"TABLE", ObjectType::Table},         {"VIEW", ObjectType::View},
                   {"INDEX", ObjectType::Index},         {"SEQUENCE", ObjectType::Sequence},
                   {"SYNONYM", ObjectType::Synonym},     {"USER", ObjectType::User},
                   {"ROLE", ObjectType::Role},           {"PROCEDURE", ObjectType::Procedure},
                   {"FUNCTION", ObjectType::Function},   {"PACKAGE", ObjectType::Package},
                   {"TRIGGER", ObjectType::Trigger},     {"TYPE", ObjectType::Type},
                   {"CLUSTER", ObjectType::Cluster},     {"MATERIALIZED", ObjectType::MaterializedView}};
    bool found = false;
    for (const auto& o : objects) {
        if (word(o.word)) {
            s->objectType = o.type;
            found = true;
            break;
        }
    }
    if (!found)
        fail(950);
    next();
    if (s->objectType == ObjectType::MaterializedView)
        expectWord("VIEW", 950);
    if ((s->objectType == ObjectType::Package || s->objectType == ObjectType::Type) && acceptWord("BODY"))
        s->objectType = s->objectType == ObjectType::Package ? ObjectType::PackageBody : ObjectType::TypeBody;
    if (s->objectType == ObjectType::User || s->objectType == ObjectType::Role)
        s->name = dottedName(1, 1935);
    else
        s->name = dottedName(2, s->objectType == ObjectType::Table ? 903 : 904);
    for (;;) {
        if (acceptWord("CASCADE")) {
            s->cascade = true;
            if (s->objectType != ObjectType::User)
                expectWord("CONSTRAINTS", 905);
        } else if (acceptWord("PURGE")) {
            s->purge = true;
        } else if (acceptWord("FORCE")) {
            s->force = true;
        } else if (s->objectType == ObjectType::Cluster && acceptWord("INCLUDING")) {
            expectWord("TABLES", 905);
        } else {
            break;
        }
    }
    return done(*this, std::move(s), start);
}

// ---------------------------------------------------------------------------------------
// Privileges

StatementPtr Parser::grantOrRevoke(bool grant)
{
    Pos start = next().pos;  // GRANT / REVOKE
    std::vector<Privilege> privileges = privilegeList(grant);
    std::optional<Name> object;
    if (acceptWord("ON")) {
        object = objectName(903);
        for (Privilege& p : privileges)
            if (p.name == QLatin1String("ALL PRIVILEGES"))
                p.name = QStringLiteral("ALL");
    } else {
        // Object privileges need their object.
        static const char* const objectOnly[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE",
                                                 "REFERENCES", "INDEX", "ALTER", "READ", "DEBUG"};
        for (const Privilege& p : privileges) {
            for (const char* w : objectOnly)
                if (!p.quoted && p.name == QLatin1String(w))
                    throwSyntaxError(990, p.pos);
            if (!p.columns.empty())
                throwSyntaxError(990, p.pos);
        }
    }
    if (grant) {
        expectWord("TO", 905);
        auto s = std::make_unique<GrantStatement>();
        s->privileges = std::move(privileges);
        s->object = std::move(object);
        s->grantees = granteeList();
        if (acceptWord("WITH")) {
            if (acceptWord("ADMIN"))
                s->withAdminOption = true;
            else if (acceptWord("GRANT"))
                s->withGrantOption = true;
            else
                expectWord("HIERARCHY", 905);
            expectWord("OPTION", 905);
        }
        return done(*this, std::move(s), start);
    }
    expectWord("FROM", 905);
    auto s = std::make_unique<RevokeStatement>();
    s->privileges = std::move(privileges);
    s->object = std::move(object);
    s->grantees = granteeList();
    for (;;) {
        if (peek().isWord("CASCADE")) {
            refuse(peek(), QStringLiteral("CASCADE CONSTRAINTS"));
        } else if (acceptWord("FORCE")) {
            s->force = true;
        } else {
            break;
        }
    }
    return done(*this, std::move(s), start);
}

std::vector<Privilege> Parser::privilegeList(bool grant)
{
    std::vector<Privilege> list;
    do {
        Privilege p;
        Pos start = here();
        if (peek().is(TokenType::Identifier) && peek().quoted) {
            p.name = next().text;
            p.quoted = true;
        } else {
            QStringList words;
            for (;;) {
                const Token& t = peek();
                if (!t.is(TokenType::Identifier) || t.isWord("ON") || t.isWord(grant ? "TO" : "FROM"))
                    break;
                words << next().text;
            }
            if (words.isEmpty())
                fail(990);
            p.name = words.join(QLatin1Char(' '));
            if (peek().isOp("("))
                p.columns = identList();
        }
        finish(p, start);
        list.push_back(std::move(p));
    } while (acceptOp(","));
    return list;
}

std::vector<Ident> Parser::granteeList()
{
    std::vector<Ident> list;
    do {
        if (peek().isWord("PUBLIC"))
            list.push_back(next().ident());
        else
            list.push_back(identifier(987));
    } while (acceptOp(","));
    return list;
}

// ---------------------------------------------------------------------------------------
// Other statements

StatementPtr Parser::truncateStatement()
{
    Pos start = next().pos;  // TRUNCATE
    auto s = std::make_unique<TruncateStatement>();
    if (acceptWord("CLUSTER"))
        s->cluster = true;
    else if (!acceptWord("TABLE"))
        fail(3290);
    s->name = objectName(903);
    for (;;) {
        if (acceptWord("DROP")) {
            acceptWord("ALL");
            expectWord("STORAGE", 905);
        } else if (acceptWord("REUSE")) {
            expectWord("STORAGE", 905);
            s->reuseStorage = true;
        } else if (peek().isWord("PRESERVE") || peek().isWord("PURGE")) {
            next();
            expectWord("MATERIALIZED", 905);
            expectWord("VIEW", 905);
            expectWord("LOG", 905);
        } else {
            break;
        }
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::commentStatement()
{
    Pos start = next().pos;  // COMMENT
    auto s = std::make_unique<CommentStatement>();
    expectWord("ON", 969);
    if (acceptWord("TABLE")) {
        s->name = dottedName(2, 903);
    } else if (acceptWord("COLUMN")) {
        s->onColumn = true;
        s->name = dottedName(3, 904);
    } else {
        fail(905);
    }
    expectWord("IS", 905);
    if (!peek().is(TokenType::String) && !peek().is(TokenType::NString))
        fail(1780);
    s->text = next().text;
    return done(*this, std::move(s), start);
}

StatementPtr Parser::lockTable()
{
    Pos start = next().pos;  // LOCK
    expectWord("TABLE", 905);
    auto s = std::make_unique<LockTableStatement>();
    do
        s->tables.push_back(objectName(903));
    while (acceptOp(","));
    expectWord("IN", 905);
    using Mode = LockTableStatement::Mode;
    if (acceptWord("ROW")) {
        if (acceptWord("SHARE"))
            s->mode = Mode::RowShare;
        else if (acceptWord("EXCLUSIVE"))
            s->mode = Mode::RowExclusive;
        else
            fail(905);
    } else if (acceptWord("SHARE")) {
        if (acceptWord("UPDATE")) {
            s->mode = Mode::ShareUpdate;
        } else if (acceptWord("ROW")) {
            expectWord("EXCLUSIVE", 905);
            s->mode = Mode::ShareRowExclusive;
        } else {
            s->mode = Mode::Share;
        }
    } else if (acceptWord("EXCLUSIVE")) {
        s->mode = Mode::Exclusive;
    } else {
        fail(905);
    }
    expectWord("MODE", 905);
    if (acceptWord("NOWAIT")) {
        s->nowait = true;
    } else if (acceptWord("WAIT")) {
        if (!peek().is(TokenType::Number))
            fail(30005);
        s->wait = next().text.toInt();
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::explainPlan()
{
    Pos start = next().pos;  // EXPLAIN
    expectWord("PLAN", 905);
    auto s = std::make_unique<ExplainPlanStatement>();
    if (acceptWord("SET")) {
        expectWord("STATEMENT_ID", 905);
        expectOp("=", 927);
        if (!peek().is(TokenType::String))
            fail(1780);
        s->statementId = next().text;
    }
    if (acceptWord("INTO"))
        s->into = objectName(903);
    expectWord("FOR", 905);
    int from = peek().pos.offset;
    s->statement = statement();
    s->statementText = text_.mid(from, lastEnd() - from);
    return done(*this, std::move(s), start);
}

StatementPtr Parser::commitStatement()
{
    Pos start = next().pos;  // COMMIT
    auto s = std::make_unique<CommitStatement>();
    s->work = acceptWord("WORK");
    for (;;) {
        if (acceptWord("COMMENT")) {
            if (!peek().is(TokenType::String))
                fail(1780);
            s->comment = next().text;
        } else if (acceptWord("WRITE")) {
            while (peek().isWord("WAIT") || peek().isWord("NOWAIT") || peek().isWord("IMMEDIATE")
                   || peek().isWord("BATCH"))
                next();
        } else if (acceptWord("FORCE")) {
            if (!peek().is(TokenType::String))
                fail(1780);
            next();
            if (acceptOp(","))
                signedNumber();
        } else {
            break;
        }
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::rollbackStatement()
{
    Pos start = next().pos;  // ROLLBACK
    auto s = std::make_unique<RollbackStatement>();
    s->work = acceptWord("WORK");
    if (acceptWord("TO")) {
        acceptWord("SAVEPOINT");
        s->savepoint = identifier(904);
    } else if (acceptWord("FORCE")) {
        if (!peek().is(TokenType::String))
            fail(1780);
        next();
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::savepointStatement()
{
    Pos start = next().pos;  // SAVEPOINT
    auto s = std::make_unique<SavepointStatement>();
    s->name = identifier(904);
    return done(*this, std::move(s), start);
}

StatementPtr Parser::setStatement()
{
    Pos start = next().pos;  // SET
    if (!acceptWord("TRANSACTION"))
        fail(922);
    auto s = std::make_unique<SetTransactionStatement>();
    using Mode = SetTransactionStatement::Mode;
    if (acceptWord("READ")) {
        if (acceptWord("ONLY"))
            s->mode = Mode::ReadOnly;
        else if (acceptWord("WRITE"))
            s->mode = Mode::ReadWrite;
        else
            fail(922);
    } else if (acceptWord("ISOLATION")) {
        expectWord("LEVEL", 905);
        if (acceptWord("SERIALIZABLE")) {
            s->mode = Mode::Serializable;
        } else {
            expectWord("READ", 905);
            expectWord("COMMITTED", 905);
            s->mode = Mode::ReadCommitted;
        }
    } else if (acceptWord("USE")) {
        expectWord("ROLLBACK", 905);
        expectWord("SEGMENT", 905);
        s->mode = Mode::UseRollbackSegment;
        s->rollbackSegment = identifier(904);
    } else if (!peek().isWord("NAME")) {
        fail(922);
    }
    if (acceptWord("NAME")) {
        if (!peek().is(TokenType::String))
            fail(1780);
        s->name = next().text;
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::analyzeStatement()
{
    Pos start = next().pos;  // ANALYZE
    auto s = std::make_unique<AnalyzeStatement>();
    if (acceptWord("TABLE"))
        s->objectType = ObjectType::Table;
    else if (acceptWord("INDEX"))
        s->objectType = ObjectType::Index;
    else if (acceptWord("CLUSTER"))
        s->objectType = ObjectType::Cluster;
    else
        fail(1490);
    s->name = objectName(903);
    using Action = AnalyzeStatement::Action;
    auto statistics = [&](Action action) {
        acceptWord("SYSTEM");
        expectWord("STATISTICS", 905);
        s->action = action;
        s->options = wordsToEnd();
    };
    if (acceptWord("VALIDATE")) {
        if (acceptWord("STRUCTURE")) {
            s->action = Action::ValidateStructure;
            for (;;) {
                if (acceptWord("CASCADE")) {
                    s->cascade = true;
                    if (!acceptWord("FAST"))
                        acceptWord("COMPLETE");
                } else if (acceptWord("ONLINE") || acceptWord("OFFLINE")) {
                    continue;
                } else if (acceptWord("INTO")) {
                    s->into = objectName(903);
                } else {
                    break;
                }
            }
        } else {
            s->action = Action::Other;
            s->options = wordsToEnd();
        }
    } else if (acceptWord("COMPUTE")) {
        statistics(Action::ComputeStatistics);
    } else if (acceptWord("ESTIMATE")) {
        statistics(Action::EstimateStatistics);
    } else if (acceptWord("DELETE")) {
        statistics(Action::DeleteStatistics);
    } else if (acceptWord("LIST")) {
        expectWord("CHAINED", 905);
        expectWord("ROWS", 905);
        s->action = Action::ListChainedRows;
        if (acceptWord("INTO"))
            s->into = objectName(903);
    } else {
        fail(1490);
    }
    return done(*this, std::move(s), start);
}

StatementPtr Parser::renameStatement()
{
    Pos start = next().pos;  // RENAME
    auto s = std::make_unique<RenameStatement>();
    s->from = identifier(903);
    expectWord("TO", 905);
    s->to = identifier(903);
    return done(*this, std::move(s), start);
}

StatementPtr Parser::callStatement()
{
    Pos start = next().pos;  // CALL
    auto s = std::make_unique<CallStatement>();
    Name name;
    Pos nameStart = here();
    name = dottedName(3, 904);
    if (peek().isOp("@")) {
        next();
        name.dbLink = linkName();
    }
    finish(name, nameStart);
    if (!peek().isOp("("))
        fail(906);
    ExprPtr call = callRest(std::move(name));
    s->call = Own<CallExpr>(static_cast<CallExpr*>(call.release()));
    if (acceptWord("INTO")) {
        if (!peek().is(TokenType::Bind))
            fail(1036);
        s->into = bindExpr();
    }
    return done(*this, std::move(s), start);
}

// ---------------------------------------------------------------------------------------
// PL/SQL units and blocks: recorded with their text; the PL/SQL itself is not read here.

namespace {

// The offset past the last character of text that is not blank.
int trimmedEnd(const QString& text)
{
    int end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return end;
}

}  // namespace

StatementPtr Parser::plsqlUnit(const Pos& start, bool orReplace)
{
    auto s = std::make_unique<CreatePlsqlStatement>();
    s->orReplace = orReplace;
    const Token& unit = peek();
    s->sourcePos = unit.pos;
    s->sourceOffset = unit.pos.offset;
    if (unit.isWord("PROCEDURE"))
        s->objectType = ObjectType::Procedure;
    else if (unit.isWord("FUNCTION"))
        s->objectType = ObjectType::Function;
    else if (unit.isWord("PACKAGE"))
        s->objectType = peek(1).isWord("BODY") ? ObjectType::PackageBody : ObjectType::Package;
    else if (unit.isWord("TRIGGER"))
        s->objectType = ObjectType::Trigger;
    else
        s->objectType = peek(1).isWord("BODY") ? ObjectType::TypeBody : ObjectType::Type;
    next();
    if (s->objectType == ObjectType::PackageBody || s->objectType == ObjectType::TypeBody)
        next();
    s->name = dottedName(2, 904);
    if (s->objectType == ObjectType::Trigger)
        triggerHeader(*s);
    int end = std::max(trimmedEnd(text_), lastEnd());
    s->source = text_.mid(s->sourceOffset, end - s->sourceOffset);
    s->pos = start;
    s->end = end;
    return s;
}

void Parser::triggerHeader(CreatePlsqlStatement& unit)
{
    using Timing = CreatePlsqlStatement::Timing;
    using Event = CreatePlsqlStatement::TriggerEvent;
    if (acceptWord("BEFORE")) {
        unit.timing = Timing::Before;
    } else if (acceptWord("AFTER")) {
        unit.timing = Timing::After;
    } else if (peek().isWord("INSTEAD")) {
        refuse(peek(), QStringLiteral("INSTEAD OF"));
    } else {
        fail(4079);
    }
    do {
        Event e;
        Pos start = here();
        if (acceptWord("INSERT")) {
            e.type = Event::Type::Insert;
        } else if (acceptWord("DELETE")) {
            e.type = Event::Type::Delete;
        } else if (acceptWord("UPDATE")) {
            e.type = Event::Type::Update;
            if (acceptWord("OF")) {
                do
                    e.columns.push_back(identifier(904));
                while (acceptOp(","));
            }
        } else if (peek().is(TokenType::Identifier) && !peek().quoted && !peek().isWord("ON")) {
            refuse(peek(), QStringLiteral("triggers on ") + peek().text);
        } else {
            fail(4079);
        }
        finish(e, start);
        unit.events.push_back(std::move(e));
    } while (acceptWord("OR"));
    expectWord("ON", 969);
    if ((peek().isWord("SCHEMA") || peek().isWord("DATABASE")) && !peek(1).isOp("."))
        refuse(peek(), QStringLiteral("ON ") + peek().text);
    unit.table = objectName(903);
    for (;;) {
        if (acceptWord("REFERENCING")) {
            for (;;) {
                if (acceptWord("OLD")) {
                    acceptWord("AS");
                    unit.referencingOld = identifier(904);
                } else if (acceptWord("NEW")) {
                    acceptWord("AS");
                    unit.referencingNew = identifier(904);
                } else if (acceptWord("PARENT")) {
                    acceptWord("AS");
                    identifier(904);
                } else {
                    break;
                }
            }
        } else if (peek().isWord("FOR") && peek(1).isWord("EACH")) {
            next();
            next();
            expectWord("ROW", 905);
            unit.forEachRow = true;
        } else if (peek().isWord("ENABLE") || peek().isWord("DISABLE")) {
            unit.enabled = next().isWord("ENABLE");
        } else if (peek().isWord("FOLLOWS") || peek().isWord("PRECEDES")) {
            next();
            do
                dottedName(2, 904);
            while (acceptOp(","));
        } else if (acceptWord("WHEN")) {
            expectOp("(", 906);
            int from = peek().pos.offset;
            unit.when = condition();
            unit.whenText = text_.mid(from, lastEnd() - from);
            expectOp(")", 907);
        } else {
            break;
        }
    }
    unit.bodyPos = here();
    unit.bodyOffset = unit.bodyPos.offset;
}

StatementPtr Parser::anonymousBlock()
{
    auto s = std::make_unique<BlockStatement>();
    Pos start = here();
    int end = trimmedEnd(text_);
    s->text = text_.mid(start.offset, end - start.offset);
    s->pos = start;
    s->end = end;
    return s;
}

}  // namespace sim::sql
