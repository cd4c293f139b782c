/*
 * Turns the dictionary rows and grid rows of the worksheet's two builders into text, with no state
 * of its own. For the call builder, packageNodes groups the package rows into tree nodes.
 * callTarget splits a chosen node's text back into owner, package and member, callName forms the
 * name to call, argumentRow filters the argument rows, and callBlock writes the PL/SQL block from
 * them. For the SELECT builder, filterCondition turns each column's typed filter into a condition,
 * and selectStatement joins the marked columns, the table and those conditions.
 */
#include "sqltools/workshetbuilderslogic.h"

#include "shell/textops.h"

namespace worksheet {

namespace {

const QLatin1Char fullStop('.');

// Doubles each single quote, then encloses the result in quotes: O'Brien becomes 'O''Brien'.
QString quoted(const QString& value)
{
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Only trailing white space is removed and leading space stays: "ENAME  " becomes "ENAME", and an
// all-space name becomes "".
QString trimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Call builder

QString routineNodeText(const QString& owner, const QString& object) { return owner.toLower() + fullStop + object; }

// Rows are grouped only while they arrive consecutively, so the caller must pass them ordered by
// owner and package; a pair that recurs later opens a second node.
QList<PackageNode> packageNodes(const QList<PackageRow>& rows)
{
    QList<PackageNode> nodes;
    QString owner;
    QString package;
    for (const PackageRow& row : rows) {
        // The isEmpty test makes the first row open a node even when its owner and package are
        // empty and so equal the starting values.
        if (nodes.isEmpty() || row.owner != owner || row.package != package) {
            owner = row.owner;
            package = row.package;
            nodes.append({owner.toLower() + fullStop + package.toUpper(), {}});
        }
        nodes.last().members.append({row.object, row.overload});
    }
    return nodes;
}

CallTarget callTarget(const QString& nodeText, const QString& parentText)
{
    CallTarget target;
    // For a package member, the parent text is split at its first full stop. With parent
    // "scott.EMP_PKG" and node "scott.EMP_PKG.HIRE", the prefix is stripped and the target is
    // SCOTT, EMP_PKG, HIRE.
    if (!parentText.isEmpty()) {
        const qsizetype stop = parentText.indexOf(fullStop);
        if (stop < 0)
            return target;
        target.owner = parentText.left(stop).toUpper();
        target.package = parentText.mid(stop + 1).toUpper();
        QString member = nodeText;
        const QString prefix = parentText + fullStop;
        if (member.startsWith(prefix, Qt::CaseInsensitive))
            member = member.mid(prefix.size());
        target.object = member.toUpper();
        target.valid = true;
        return target;
    }
    // For a standalone routine, the text is split at the first full stop: "scott.raise_sal" gives
    // SCOTT and RAISE_SAL. Any later full stops stay in the object.
    const QString upper = nodeText.toUpper();
    const qsizetype stop = upper.indexOf(fullStop);
    if (stop < 0)
        return target;
    target.owner = upper.left(stop);
    target.object = upper.mid(stop + 1);
    target.valid = true;
    return target;
}

QString callName(const QString& nodeText, const QString& parentText)
{
    if (parentText.isEmpty() || nodeText.startsWith(parentText + fullStop, Qt::CaseInsensitive))
        return nodeText;
    return parentText + fullStop + nodeText;
}

std::optional<CallArgument> argumentRow(const QString& argumentName, const QString& dataType, const QString& inOut)
{
    // Only an unnamed IN row is dropped; an unnamed OUT row, a function's return value, is kept.
    if (argumentName.isEmpty() && inOut == QLatin1String("IN"))
        return std::nullopt;
    return CallArgument{argumentName, dataType.toLower(), inOut, QString()};
}

QStringList callBlock(const QString& name, const QList<CallArgument>& arguments, bool gridShown)
{
    const QString indent(8, QLatin1Char(' '));
    // The first pass finds a function's return row, which counts only when gridShown, and declares
    // every named argument whose mode contains OUT, including IN/OUT.
    bool function = false;
    bool toChar = false;
    QString declarations;
    for (const CallArgument& a : arguments) {
        const QString type = a.dataType.toUpper();
        if (gridShown && a.name.isEmpty()) {
            function = true;
            // The result is wrapped in to_char when the return type lacks CHAR, for example NUMBER
            // or DATE.
            if (!type.contains(QLatin1String("CHAR")))
                toChar = true;
        } else if (!a.name.isEmpty() && a.inOut.contains(QLatin1String("OUT"))) {
            if (declarations.isEmpty())
                declarations = QStringLiteral("DECLARE \n");
            declarations += QStringLiteral("  ") + a.name + QLatin1Char(' ');
            // VARCHAR2 gets a length of 200 and the value in quotes. Unmatched types take the
            // typed value unquoted, or 0 when it is empty.
            if (type == QLatin1String("VARCHAR2"))
                declarations += QStringLiteral("VARCHAR2(200):='") + a.value + QStringLiteral("' ");
            else if (type == QLatin1String("CHAR"))
                declarations += type + QStringLiteral(" :='") + a.value + QLatin1Char('\'');
            else if (type == QLatin1String("DATE"))
                // A date takes a date: the typed day as the argument list writes it, or none.
                declarations += type + QStringLiteral(" :=") +
                                (a.value.isEmpty() ? QStringLiteral("NULL")
                                                   : QStringLiteral("to_date('") + a.value + QStringLiteral("','DD.MM.YYYY')"));
            else
                declarations += type + QStringLiteral(" :=") + (a.value.isEmpty() ? QStringLiteral("0") : a.value);
            declarations += QStringLiteral(";\n");
        }
    }

    // The second pass writes each named argument as "name=> value" on its own indented line. An
    // OUT argument passes its declared variable: P_ID typed as 7 gives "        P_ID=> 7", while
    // an OUT P_RES gives "P_RES=> P_RES".
    QString list;
    if (gridShown) {
        bool first = true;
        for (const CallArgument& a : arguments) {
            if (a.name.isEmpty())
                continue;
            const QString type = a.dataType.toUpper();
            QString value = a.value;
            if (type.contains(QLatin1String("CHAR")))
                value = QLatin1Char('\'') + a.value + QLatin1Char('\'');
            else if (type == QLatin1String("NUMBER") && a.value.isEmpty())
                value = QStringLiteral("NULL");
            else if (type == QLatin1String("DATE"))
                value = QStringLiteral("to_date('") + a.value + QStringLiteral("','DD.MM.YYYY')");
            if (a.inOut.contains(QLatin1String("OUT")))
                value = a.name;
            list += (first ? QStringLiteral("\n") : QStringLiteral(",\n")) + indent + a.name + QStringLiteral("=> ") + value;
            first = false;
        }
        list = QLatin1Char('(') + list + (function ? QStringLiteral("  )") : QStringLiteral(")"));
    } else {
        // When the routine has no arguments, the call gets an empty pair of parentheses.
        list = QStringLiteral("()");
    }

    // A function F with a NUMBER result and no grid yields the lines "-- F", "begin ", "
    // dbms_output.put_line( to_char(F()));" and "end;".
    QString block = QStringLiteral("-- ") + name + QLatin1Char('\n') + declarations + QStringLiteral("begin \n  ");
    if (function)
        block += QStringLiteral("dbms_output.put_line( ") + (toChar ? QStringLiteral("to_char(") : QString()) + name +
                 list + (toChar ? QStringLiteral(")") : QString()) + QStringLiteral(");");
    else
        block += name + list + QLatin1Char(';');
    block += QStringLiteral("\nend;");
    return block.split(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------------------
// SELECT builder

QString filterCondition(const QString& column, const QString& type, const QString& filter)
{
    if (filter.isEmpty())
        return QString();
    QString op;
    // A filter holding >, < or = is appended to the column as typed. Otherwise, % selects like and
    // anything else selects =. For example, sal with ">100" gives "sal>100", and a VARCHAR2 ename
    // with "SM%" gives "ename like 'SM%'".
    if (filter.contains(QLatin1Char('>')) || filter.contains(QLatin1Char('<')) || filter.contains(QLatin1Char('=')))
        op.clear();
    else if (filter.contains(QLatin1Char('%')))
        op = QStringLiteral(" like ");
    else
        op = QStringLiteral("=");
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("CHAR")))
        return op.isEmpty() ? column + filter : column + op + quoted(filter);
    if (t == QLatin1String("DATE")) {
        const QString day = QStringLiteral("to_char(") + column + QStringLiteral(",'DD.MM.YYYY')");
        // A filter that holds its own comparison is written after the day as it was typed.
        return op.isEmpty() ? day + filter : day + op + quoted(filter);
    }
    // Numbers and other types take the filter unquoted.
    return column + op + filter;
}

QStringList selectStatement(const QString& owner, const QString& table, const QList<SelectColumn>& columns, bool live)
{
    const QString prefix = live ? QStringLiteral("xxx.") : QString();
    // Starts with one empty line so that the first marked column is appended to it.
    QStringList lines{QString()};
    QString where;
    bool marked = false;
    for (const SelectColumn& c : columns) {
        // A plain name in small letters, as the builder has always written it; any other
        // as a statement writes it.
        const QString name = trimmedRight(c.name);
        const QString written = shell::sqlName(name);
        // Filters apply to every column, whether it is marked or not.
        const QString condition = filterCondition(written, c.type, c.filter);
        if (!condition.isEmpty())
            where += (where.isEmpty() ? QStringLiteral("where ") : QStringLiteral(" and ")) + condition;
        if (c.show != QLatin1String("+"))
            continue;
        const QString piece =
            (marked ? QStringLiteral(",") : QString()) + prefix + (written == name ? name.toLower() : written);
        marked = true;
        // A piece that would push the line past 90 characters starts a new line, so only a single
        // piece longer than 90 can exceed that width.
        if (lines.last().size() + piece.size() <= 90)
            lines.last() += piece;
        else
            lines << piece;
    }
    QString alias;
    // A live query adds rowid after the marked columns, or selects xxx.*,rowid when none is
    // marked; a plain query with none marked selects *.
    if (live) {
        alias = QStringLiteral(" xxx");
        if (marked)
            lines.last() += QStringLiteral(",rowid");
        else
            lines.last() = QStringLiteral("xxx.*,rowid");
    } else if (!marked) {
        lines.last() = QStringLiteral("*");
    }
    QStringList out{QStringLiteral("select ")};
    out << lines << QStringLiteral(" from ") + shell::sqlName(owner) + QLatin1Char('.') + shell::sqlName(table) + alias;
    if (!where.isEmpty())
        out << where;
    return out;
}

}  // namespace worksheet
