#include "oracle/common/sqlscan.h"

#include <QRegularExpression>
#include <QSet>

namespace oracle::sqlscan {

namespace {

bool isNameStart(QChar c) { return c.isLetter(); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#'; }

bool isWord(const Token& t, const char* word)
{
    return t.kind == Token::Kind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The closing character of a q-quote delimiter: q'[...]', q'{...}', q'<...>', q'(...)'
// or the same character again.
QChar qQuoteCloser(QChar open)
{
    switch (open.unicode()) {
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    case '(': return ')';
    default: return open;
    }
}

// Index of the first top-level token from `from` on that begins a clause which ends a
// WHERE clause (or the FROM list); -1 when none.
int clauseEnd(const std::vector<Token>& toks, size_t from)
{
    for (size_t i = from; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.depth != 0 || t.kind != Token::Kind::Word)
            continue;
        const bool nextIs = i + 1 < toks.size();
        if (isWord(t, "HAVING") || isWord(t, "UNION") || isWord(t, "INTERSECT") || isWord(t, "MINUS"))
            return int(i);
        if (nextIs && ((isWord(t, "GROUP") && isWord(toks[i + 1], "BY"))
                       || (isWord(t, "ORDER") && isWord(toks[i + 1], "BY"))
                       || (isWord(t, "CONNECT") && isWord(toks[i + 1], "BY"))
                       || (isWord(t, "START") && isWord(toks[i + 1], "WITH"))
                       || (isWord(t, "FOR") && isWord(toks[i + 1], "UPDATE"))))
            return int(i);
    }
    return -1;
}

int firstTopLevelWord(const std::vector<Token>& toks, const char* word, size_t from = 0)
{
    for (size_t i = from; i < toks.size(); ++i)
        if (toks[i].depth == 0 && isWord(toks[i], word))
            return int(i);
    return -1;
}

int tokenEnd(const Token& t) { return t.pos + t.length; }

}  // namespace

std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> out;
    const int n = int(sql.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n' && sql[i] != '\r')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            continue;
        }
        Token t;
        t.pos = i;
        t.depth = depth;
        if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'') {
            const QChar closer = qQuoteCloser(sql[i + 2]);
            int j = i + 3;
            while (j < n && !(sql[j] == closer && j + 1 < n && sql[j + 1] == '\''))
                ++j;
            i = qMin(n, j + 2);
            t.kind = Token::Kind::Literal;
        } else if (c == '\'') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == '\'') {
                    if (j + 1 < n && sql[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = qMin(n, j + 1);
            t.kind = Token::Kind::Literal;
        } else if (c == '"') {
            const int end = int(sql.indexOf('"', i + 1));
            i = end < 0 ? n : end + 1;
            t.kind = Token::Kind::QuotedName;
        } else if (c == ':' && i + 1 < n && (isNameChar(sql[i + 1]))) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            t.kind = Token::Kind::Bind;
            t.length = j - i;
            t.text = sql.mid(i + 1, j - i - 1);
            i = j;
            out.push_back(t);
            continue;
        } else if (isNameStart(c)) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            i = j;
            t.kind = Token::Kind::Word;
        } else if (c.isDigit() || (c == '.' && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n && (sql[j].isDigit() || sql[j] == '.'))
                ++j;
            i = j;
            t.kind = Token::Kind::Number;
        } else {
            ++i;
            t.kind = Token::Kind::Symbol;
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                depth = qMax(0, depth - 1);
                t.depth = depth;
            }
        }
        t.length = i - t.pos;
        t.text = sql.mid(t.pos, t.length);
        out.push_back(t);
    }
    return out;
}

QStringList bindNames(const QString& sql)
{
    QStringList names;
    for (const Token& t : tokenize(sql)) {
        if (t.kind != Token::Kind::Bind)
            continue;
        const QString name = t.text.toUpper();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

std::vector<TableRef> fromTables(const QString& sql)
{
    const std::vector<Token> toks = tokenize(sql);
    std::vector<TableRef> tables;
    const int from = firstTopLevelWord(toks, "FROM");
    if (from < 0)
        return tables;
    int end = clauseEnd(toks, size_t(from) + 1);
    const int where = firstTopLevelWord(toks, "WHERE", size_t(from) + 1);
    if (where >= 0 && (end < 0 || where < end))
        end = where;
    if (end < 0)
        end = int(toks.size());

    // Items are separated by top-level commas and JOIN keywords; ON and USING end an item.
    std::vector<const Token*> item;
    auto flush = [&]() {
        if (item.empty())
            return;
        TableRef ref;
        size_t k = 0;
        auto nameAt = [&](size_t idx) {
            const Token* t = item[idx];
            return t->kind == Token::Kind::QuotedName ? t->text.mid(1, t->text.size() - 2) : t->text;
        };
        auto isName = [&](size_t idx) {
            return idx < item.size()
                && (item[idx]->kind == Token::Kind::Word || item[idx]->kind == Token::Kind::QuotedName);
        };
        if (isName(0)) {
            ref.table = nameAt(0);
            k = 1;
            if (k + 1 < item.size() && item[k]->text == "." && isName(k + 1)) {
                ref.owner = ref.table;
                ref.table = nameAt(k + 1);
                k += 2;
            }
            if (k < item.size() && item[k]->text == "@") {  // database link
                ++k;
                while (k < item.size() && (isName(k) || item[k]->text == "."))
                    ++k;
            }
        } else {
            // an inline view: skip to its closing parenthesis
            const int d = item[0]->depth;
            k = 1;
            while (k < item.size() && !(item[k]->text == ")" && item[k]->depth == d))
                ++k;
            ++k;
        }
        if (k < item.size() && isWord(*item[k], "AS"))
            ++k;
        if (isName(k))
            ref.alias = nameAt(k);
        tables.push_back(ref);
        item.clear();
    };
    bool skipping = false;  // inside an ON / USING condition
    for (int i = from + 1; i < end; ++i) {
        const Token& t = toks[size_t(i)];
        if (t.depth == 0 && t.kind == Token::Kind::Symbol && t.text == ",") {
            flush();
            skipping = false;
            continue;
        }
        if (t.depth == 0 && t.kind == Token::Kind::Word
            && (isWord(t, "JOIN") || isWord(t, "INNER") || isWord(t, "LEFT") || isWord(t, "RIGHT")
                || isWord(t, "FULL") || isWord(t, "OUTER") || isWord(t, "CROSS") || isWord(t, "NATURAL"))) {
            flush();
            skipping = false;
            continue;
        }
        if (t.depth == 0 && (isWord(t, "ON") || isWord(t, "USING"))) {
            flush();
            skipping = true;
            continue;
        }
        if (!skipping)
            item.push_back(&t);
    }
    flush();
    return tables;
}

std::vector<SelectItem> selectItems(const QString& sql)
{
    const std::vector<Token> toks = tokenize(sql);
    std::vector<SelectItem> items;
    if (toks.empty() || !isWord(toks[0], "SELECT"))
        return items;
    size_t i = 1;
    if (i < toks.size() && (isWord(toks[i], "DISTINCT") || isWord(toks[i], "UNIQUE") || isWord(toks[i], "ALL")))
        ++i;
    const int from = firstTopLevelWord(toks, "FROM", i);
    const size_t end = from < 0 ? toks.size() : size_t(from);
    auto isName = [](const Token& t) { return t.kind == Token::Kind::Word || t.kind == Token::Kind::QuotedName; };
    auto nameOf = [](const Token& t) {
        return t.kind == Token::Kind::QuotedName ? t.text.mid(1, t.text.size() - 2) : t.text;
    };
    std::vector<const Token*> item;
    auto flush = [&] {
        SelectItem out;
        // [name .]* (name | *) [[AS] alias]
        size_t k = 0;
        QStringList path;
        bool plain = false;
        while (k < item.size()) {
            const Token& t = *item[k];
            if (t.text == QLatin1String("*")) {
                path.append(QStringLiteral("*"));
                out.quoted = false;
                plain = true;
                ++k;
                break;
            }
            if (!isName(t))
                break;
            path.append(nameOf(t));
            out.quoted = t.kind == Token::Kind::QuotedName;
            ++k;
            if (k < item.size() && item[k]->text == QLatin1String(".")) {
                ++k;
                continue;
            }
            plain = true;
            break;
        }
        if (plain && k < item.size() && isWord(*item[k], "AS"))
            ++k;
        if (plain && k < item.size() && isName(*item[k]) && k + 1 == item.size()) {
            out.alias = nameOf(*item[k]);
            ++k;
        }
        if (plain && k == item.size()) {
            out.column = path.takeLast();
            out.qualifier = path.join('.');
        }
        items.push_back(out);
        item.clear();
    };
    for (; i < end; ++i) {
        if (toks[i].depth == 0 && toks[i].text == QLatin1String(",")) {
            flush();
            continue;
        }
        item.push_back(&toks[i]);
    }
    if (!item.empty())
        flush();
    return items;
}

bool isCompoundQuery(const QString& sql)
{
    for (const Token& t : tokenize(sql))
        if (t.depth == 0 && (isWord(t, "UNION") || isWord(t, "INTERSECT") || isWord(t, "MINUS")))
            return true;
    return false;
}

QString addCondition(const QString& sql, const QString& condition)
{
    const std::vector<Token> toks = tokenize(sql);
    if (toks.empty())
        return sql;
    const int from = firstTopLevelWord(toks, "FROM");
    const size_t searchFrom = from < 0 ? 0 : size_t(from) + 1;
    const int stop = clauseEnd(toks, searchFrom);
    int where = firstTopLevelWord(toks, "WHERE", searchFrom);
    if (stop >= 0 && where > stop)
        where = -1;
    // The condition goes right after the last token before the clause that ends the
    // WHERE clause, so that a trailing comment never swallows it.
    int lastTok = stop >= 0 ? stop - 1 : int(toks.size()) - 1;
    if (toks[size_t(lastTok)].depth == 0 && toks[size_t(lastTok)].text == ";" && lastTok > 0)
        --lastTok;
    const int insertAt = tokenEnd(toks[size_t(lastTok)]);
    if (where < 0)
        return sql.left(insertAt) + " WHERE " + condition + sql.mid(insertAt);
    const int whereEnd = tokenEnd(toks[size_t(where)]);
    return sql.left(whereEnd) + " (" + sql.mid(whereEnd, insertAt - whereEnd).trimmed() + ") AND " + condition
        + sql.mid(insertAt);
}

QString quoteName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    static const QSet<QString> reserved = {
        "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR",
        "CHECK", "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE",
        "DECIMAL", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FILE",
        "FLOAT", "FOR", "FROM", "GRANT", "GROUP", "HAVING", "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT",
        "INDEX", "INITIAL", "INSERT", "INTEGER", "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG",
        "MAXEXTENTS", "MINUS", "MLSLABEL", "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT",
        "NULL", "NUMBER", "OF", "OFFLINE", "ON", "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR",
        "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT",
        "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START", "SUCCESSFUL", "SYNONYM", "SYSDATE", "TABLE",
        "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE", "USER", "VALIDATE", "VALUES",
        "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH"};
    if (plain.match(name).hasMatch() && !reserved.contains(name))
        return name;
    QString q = name;
    q.replace('"', QLatin1String("\"\""));
    return '"' + q + '"';
}

}  // namespace oracle::sqlscan
