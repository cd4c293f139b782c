#include "oracle/qbe.h"

#include "oracle/common/error.h"
#include "oracle/common/sqlscan.h"
#include "oracle/valuetext.h"

namespace oracle::qbe {

namespace {

struct Parsed {
    QString op;      // "=", "<>", "LIKE", "NOT LIKE", "IS NULL", ...
    QString value;   // without quotes
    bool quoted = false;
};

[[noreturn]] void badCriterion(const ora::ColumnInfo& column, const QString& text)
{
    throw ora::OracleError(0, QStringLiteral("Invalid query by example criterion for %1: %2").arg(column.name, text));
}

bool startsWithWord(const QString& text, const QString& word)
{
    return text.startsWith(word, Qt::CaseInsensitive)
        && (text.size() == word.size() || text[word.size()].isSpace());
}

// Strips one pair of surrounding single quotes; '' inside stands for one quote.
QString unquote(const QString& v, bool& quoted)
{
    quoted = v.size() >= 2 && v.startsWith('\'') && v.endsWith('\'');
    if (!quoted)
        return v;
    QString inner = v.mid(1, v.size() - 2);
    inner.replace(QLatin1String("''"), QLatin1String("'"));
    return inner;
}

Parsed parse(const ora::ColumnInfo& column, const QString& raw)
{
    const QString text = raw.trimmed();
    Parsed p;
    const QString simplified = text.simplified().toUpper();
    if (simplified == QLatin1String("IS NULL") || simplified == QLatin1String("IS NOT NULL")) {
        p.op = simplified;
        return p;
    }
    QString rest;
    if (startsWithWord(text, QStringLiteral("NOT")) && startsWithWord(text.mid(3).trimmed(), QStringLiteral("LIKE"))) {
        p.op = QStringLiteral("NOT LIKE");
        rest = text.mid(3).trimmed().mid(4);
    } else if (startsWithWord(text, QStringLiteral("LIKE"))) {
        p.op = QStringLiteral("LIKE");
        rest = text.mid(4);
    } else {
        static const char* const ops[] = {"<>", "!=", ">=", "<=", "=", "<", ">"};
        for (const char* op : ops) {
            if (text.startsWith(QLatin1String(op))) {
                p.op = QLatin1String(op) == QLatin1String("!=") ? QStringLiteral("<>") : QString::fromLatin1(op);
                rest = text.mid(int(qstrlen(op)));
                break;
            }
        }
        if (p.op.isEmpty()) {
            p.value = unquote(text, p.quoted);
            p.op = (!p.quoted && (p.value.contains('%') || p.value.contains('_'))) ? QStringLiteral("LIKE")
                                                                                 : QStringLiteral("=");
            return p;
        }
    }
    p.value = unquote(rest.trimmed(), p.quoted);
    if (p.value.isEmpty())
        badCriterion(column, raw);
    return p;
}

// How the query names the field's column.
QString columnReference(const ora::ColumnInfo& column, const std::vector<sqlscan::TableRef>& tables, bool wrapped)
{
    if (wrapped || column.baseColumn.isEmpty())
        return sqlscan::quoteName(column.name);
    const QString col = column.baseColumn == QLatin1String("ROWID") ? column.baseColumn
                                                                    : sqlscan::quoteName(column.baseColumn);
    for (const sqlscan::TableRef& t : tables) {
        if (t.table.compare(column.baseTable, Qt::CaseInsensitive) != 0)
            continue;
        if (!t.owner.isEmpty() && !column.baseOwner.isEmpty()
            && t.owner.compare(column.baseOwner, Qt::CaseInsensitive) != 0)
            continue;
        if (!t.alias.isEmpty())
            return t.alias + '.' + col;
        return (t.owner.isEmpty() ? QString() : t.owner + '.') + t.table + '.' + col;
    }
    return col;
}

}  // namespace

Query apply(const QString& sql, const std::vector<Criterion>& criteria, const QString& dateFormat)
{
    const bool wrapped = sqlscan::isCompoundQuery(sql);
    const std::vector<sqlscan::TableRef> tables = sqlscan::fromTables(sql);
    QStringList conditions;
    Query q;
    for (const Criterion& c : criteria) {
        if (c.text.trimmed().isEmpty())
            continue;
        const Parsed p = parse(c.column, c.text);
        const QString ref = columnReference(c.column, tables, wrapped);
        if (p.op.startsWith(QLatin1String("IS"))) {
            conditions.append(ref + ' ' + p.op);
            continue;
        }
        ora::Bind b;
        b.name = QStringLiteral("QBE_%1").arg(q.binds.size() + 1);
        const bool pattern = p.op.endsWith(QLatin1String("LIKE"));
        const bool converts = !pattern && (c.column.type == ora::Type::Number || c.column.type == ora::Type::Date);
        b.type = converts ? c.column.type : ora::Type::Varchar2;
        b.value = converts ? textValue(p.value, c.column.type, dateFormat) : ora::Value::text(p.value);
        conditions.append(ref + ' ' + p.op + " :" + b.name);
        q.binds.push_back(b);
    }
    if (conditions.isEmpty()) {
        q.sql = sql;
        return q;
    }
    const QString condition = conditions.join(QLatin1String(" AND "));
    q.sql = wrapped ? QStringLiteral("SELECT * FROM (") + sql + QStringLiteral("\n) WHERE ") + condition
                    : sqlscan::addCondition(sql, condition);
    return q;
}

}  // namespace oracle::qbe
