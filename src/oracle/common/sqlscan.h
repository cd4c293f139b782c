#pragma once
// A light scanner over SQL and PL/SQL text for what the access layer itself has to
// know about a statement: which bind variables it names, where its top-level clauses
// lie and which tables its FROM list holds. Text inside string literals, quoted
// identifiers and comments is never taken for code.
#include <QString>
#include <QStringList>
#include <vector>

namespace oracle::sqlscan {

struct Token {
    enum class Kind { Word, QuotedName, Literal, Number, Bind, Symbol };
    Kind kind = Kind::Symbol;
    int pos = 0;     // offset of the first character in the text
    int length = 0;
    QString text;    // the characters as written; for Bind the name without the colon
    int depth = 0;   // parenthesis depth at the token (0 = top level)
};

// The tokens of a text, comments and white space left out.
std::vector<Token> tokenize(const QString& sql);

// Names of the bind variables the text refers to (":name"), upper case, each once, in
// order of first use. ":=" and literals such as 'HH24:MI' are no binds.
QStringList bindNames(const QString& sql);

// One table of the top-level FROM list of a query.
struct TableRef {
    QString owner;  // as written, empty when not given
    QString table;
    QString alias;  // empty when none
};
std::vector<TableRef> fromTables(const QString& sql);

// One item of the select list of a query.
struct SelectItem {
    QString qualifier;  // what stands before the column: alias, table or owner.table, as written
    QString column;     // the column as written ("*" for all); empty when the item is no plain column
    bool quoted = false;  // the column is written in double quotes
    QString alias;      // the item's alias, as written; empty when none
};
// The items of the select list of a plain query ("SELECT [DISTINCT] ... FROM ..."); empty
// for any other text (a WITH clause, a query in parentheses, a statement of another kind).
std::vector<SelectItem> selectItems(const QString& sql);

// True when the top level of the text joins queries with UNION, INTERSECT or MINUS.
bool isCompoundQuery(const QString& sql);

// The text with condition added to the WHERE clause of its top-level query: an existing
// condition is put in parentheses and joined with AND; without a WHERE clause one is
// inserted before GROUP BY, HAVING, ORDER BY, CONNECT BY, START WITH or FOR UPDATE, or at
// the end.
QString addCondition(const QString& sql, const QString& condition);

// An identifier as it must be written in SQL: plain when it is an ordinary upper-case
// name, otherwise in double quotes.
QString quoteName(const QString& name);

}  // namespace oracle::sqlscan
