/*
 * Implements the widget-free helpers of the master-detail browser: toggling a column in a level's
 * select list, building the "." button's query, scanning the master query's bind variables with
 * the SQL tokenizer, checking integer text and ROWID selection, building a detail's key link, and
 * writing and reading the .mdq lines. The functions share no state. parseMdq reads back what
 * mdqLines writes, except when a query line is "#" alone (which hasHashLine detects) or a name
 * holds a line break.
 */
#include "sqltools/mastdetalogic.h"

#include "oracle/common/sqlscan.h"
#include "shell/textops.h"

namespace masterdetail {

namespace sqlscan = oracle::sqlscan;

QString toggleColumn(const QString& list, const QString& column)
{
    // A blank column gives an empty name, which leaves a real list unchanged. For example, list
    // "A,B" with column "a" gives "B", and list "*" with column "C" gives "C".
    const QString name = shell::sqlName(column.trimmed());
    if (list.trimmed() == QLatin1String("*"))
        return name.isEmpty() ? QStringLiteral("*") : name;
    QStringList items;
    bool removed = false;
    for (const QString& item : list.split(u',')) {
        if (item.trimmed().isEmpty())
            continue;
        // A quoted name is the same name only as written; a plain one in any case.
        const Qt::CaseSensitivity cs = name.startsWith(u'"') ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // Only the first matching item is removed; a later duplicate stays in the list.
        if (!removed && item.trimmed().compare(name, cs) == 0) {
            removed = true;
            continue;
        }
        items.append(item.trimmed());
    }
    if (!removed && !name.isEmpty())
        items.append(name);
    return items.isEmpty() ? QStringLiteral("*") : items.join(u',');
}

QStringList baseQuery(const QString& owner, const QString& table, const QString& where)
{
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("*"),
                      QStringLiteral("FROM ") + shell::sqlName(owner) + u'.' + shell::sqlName(table)};
    if (!where.isEmpty())
        lines.append(where);
    return lines;
}

QString QueryVariable::label() const { return name.mid(1) + u':'; }

QString QueryVariable::initial() const { return integer ? QStringLiteral("0") : QStringLiteral("%"); }

namespace {

bool isVariableChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

VariableScan scanVariables(const QString& sql)
{
    VariableScan scan;
    for (const sqlscan::Token& t : sqlscan::tokenize(sql)) {
        if (t.kind != sqlscan::Token::Kind::Bind)
            continue;
        qsizetype end = 0;
        // The name is the token's leading run of letters, digits and "_", upper-cased. For
        // example, "Inr1 " gives "INR1", an integer variable.
        while (end < t.text.size() && isVariableChar(t.text[end]))
            ++end;
        const QString name = t.text.left(end).toUpper();
        const QChar kind = name.isEmpty() ? QChar() : name[0];
        if (kind != u'I' && kind != u'S') {
            scan.error = VariableScan::Error::NotIorS;
            scan.offending = t.text;
            return scan;
        }
        // The repeat check comes before the count check, so a fourth use of a name already seen is
        // no error.
        const bool known = std::any_of(scan.variables.begin(), scan.variables.end(),
                                       [&](const QueryVariable& v) { return v.name == name; });
        if (known)
            continue;
        if (int(scan.variables.size()) == kMaxVariables) {
            scan.error = VariableScan::Error::TooMany;
            scan.offending = name;
            return scan;
        }
        scan.variables.push_back({name, kind == u'I'});
    }
    return scan;
}

bool isIntegerText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // A sign alone is rejected. "-12" passes, while "+" and "1a" fail.
    qsizetype i = (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

bool selectsRowid(const QString& sql)
{
    for (const sqlscan::SelectItem& item : sqlscan::selectItems(sql))
        if (!item.quoted && item.column.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

MasterLink linkFor(const std::vector<KeyColumn>& key)
{
    MasterLink link;
    QStringList names, conditions;
    for (const KeyColumn& k : key) {
        names.append(k.name);
        // For key columns ID and NR this gives "ID;NR" and "WHERE ID=:ID and NR=:NR".
        conditions.append(k.name + QStringLiteral("=:") + k.name);
    }
    link.masterFields = names.join(u';');
    if (!conditions.isEmpty())
        link.where = QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" and "));
    return link;
}

QString whereOf(const QString& query)
{
    // The position is found in an upper-cased copy, but the tail is cut from the original text.
    const qsizetype p = query.toUpper().indexOf(QLatin1String("WHERE"));
    return p < 0 ? QString() : query.mid(p, 5000);
}

QStringList mdqLines(const Definitions& levels)
{
    QStringList lines;
    for (const LevelDef& level : levels) {
        lines << level.owner << level.master << level.table;
        if (level.query.isEmpty())
            lines << QString();
        else
            lines << level.query.split(u'\n');
        lines << QStringLiteral("#");
    }
    return lines;
}

std::optional<Definitions> parseMdq(const QStringList& lines)
{
    Definitions levels;
    qsizetype i = 0;
    // Each level takes three name lines, then the query lines up to its "#", then that "#". Any
    // lines after the third "#" are ignored.
    for (LevelDef& level : levels) {
        if (i + 3 > lines.size())
            return std::nullopt;
        level.owner = lines[i++];
        level.master = lines[i++];
        level.table = lines[i++];
        QStringList query;
        while (i < lines.size() && lines[i] != QLatin1String("#"))
            query.append(lines[i++]);
        // Running out of lines before a "#" means the file is cut short.
        if (i == lines.size())
            return std::nullopt;
        ++i;  // the "#"
        level.query = query.join(u'\n');
    }
    return levels;
}

bool hasHashLine(const QString& query) { return query.split(u'\n').contains(QStringLiteral("#")); }

}  // namespace masterdetail
