/*
 * Computes, without widgets, what the table-structure browser shows and stores: owner lists,
 * dictionary queries rewritten for a database link, grid rows for columns and constraints, the
 * data page's select line and filter, favourites kept in an ini section, and foreign-key scripts
 * with a runner for them. Every function is free and keeps no state between calls apart from its
 * static lists and the compiled regular expression. foreignKeyScripts writes forward and back
 * scripts whose statements alternate with "/" lines. scriptStatements drops those lines again, and
 * runScriptLines passes the rest one at a time to a caller-given executor, collecting failures in
 * a ScriptRun.
 */
#include "schematools/tabstrulogic.h"

#include "oracle/common/error.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "shell/textops.h"

#include <QRegularExpression>
#include <algorithm>

namespace tabstru {

// --- Owners -------------------------------------------------------------------------------

const QStringList& fixedOwners()
{
    // A function-local static, built once on first call and shared by every caller through the
    // returned reference.
    static const QStringList owners = {"VLMR",      "KORNAB",     "VELMORA_PRENOS", "ZAQI_SERVIS",
                                       "ZAQI_UTIL", "ZAQI_AUDIT", "TLX"};
    return owners;
}

QStringList ownerList(const QStringList& users)
{
    // The fixed owners stay first and in their own order. A user matching one of them in any case
    // is left out, so users {"tlx", "SCOTT"} give the seven fixed owners followed by "SCOTT".
    // Duplicates among the users themselves are kept.
    QStringList list = fixedOwners();
    for (const QString& user : users)
        if (!fixedOwners().contains(user, Qt::CaseInsensitive))
            list << user;
    return list;
}

// --- Database links ---------------------------------------------------------------------------

QString linkForm(const QString& sql, const QString& link)
{
    // An empty link means a local query, so the text passes through untouched and no regular
    // expression runs.
    if (link.isEmpty())
        return sql;
    // A dictionary view: a whole word that is not followed by ".", "@" or "(".
    static const QRegularExpression view(QStringLiteral("(?<![\\w$#.])((?:ALL|DBA|USER)_[A-Z0-9_$#]+)(?![\\w$#]|\\s*[.@(])"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The output is rebuilt piece by piece: the text up to the end of each view name, then "@" and
    // the link. With link "L", "select * from all_tables where owner=:o" becomes "select * from
    // all_tables@L where owner=:o". Because of the lookbehind, "SYS.ALL_TABLES" is not rewritten.
    QString out;
    qsizetype last = 0;
    for (auto it = view.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The copy runs from the end of the previous match to the end of this view name, so text
        // between matches is kept verbatim.
        out += QStringView(sql).mid(last, m.capturedEnd(1) - last);
        out += QLatin1Char('@') + link;
        last = m.capturedEnd(1);
    }
    // Appends the tail after the last match, or the whole text when nothing matched.
    out += QStringView(sql).mid(last);
    return out;
}

// Owner "SCOTT", table "EMP" and an empty link give "SCOTT.EMP@". The "@" is always written, so a
// local table and the same table behind a link never share a key.
QString pageKey(const QString& owner, const QString& table, const QString& link)
{
    // Without a table there is nothing loaded to remember. An empty key is returned, unlike any
    // key built below.
    if (table.isEmpty())
        return {};
    return owner + QLatin1Char('.') + table + QLatin1Char('@') + link;
}

// --- Columns page ---------------------------------------------------------------------------

QStringList markList(const QString& text)
{
    // "A, ,B,,C " gives {"A","B","C"}: empty parts are skipped by split, and whitespace-only parts
    // are dropped after trimming.
    QStringList marks;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            marks << name;
    }
    return marks;
}

// The comparison is exact and case-sensitive, so a mark "ename" does not mark column "ENAME".
bool isMarked(const QString& column, const QStringList& marks) { return marks.contains(column); }

QStringList columnRow(const FieldText& field, const QStringList& marks)
{
    // The row's cells come from the callback by dictionary column name, so any source able to
    // answer these names can fill the grid.
    const QString name = field("COLUMN_NAME");
    const QString type = field("DATA_TYPE");
    // Numbers show precision and scale, other types length and precision.
    const bool number = !type.isEmpty() && QStringLiteral("NUMBER").contains(type);
    return {isMarked(name, marks) ? QStringLiteral("+") : QStringLiteral(" "),
            name,
            type,
            number ? field("DATA_PRECISION") : field("DATA_LENGTH"),
            number ? field("DATA_SCALE") : field("DATA_PRECISION"),
            field("NULLABLE"),
            field("COMMENTS"),
            field("COLUMN_ID"),
            field("DATA_DEFAULT")};
}

// --- Constraints page -------------------------------------------------------------------------

QList<QStringList> constraintRows(const std::vector<ConstraintInput>& input)
{
    // Each input row becomes one grid row, except that all "P" rows collapse into the first one.
    QList<QStringList> rows;
    // The index of the primary-key row. It is -1 until the first "P" row arrives, and its value
    // cell is filled only after every key column is collected.
    int primaryKeyRow = -1;
    std::vector<std::pair<int, QString>> keyColumns;  // the server returns them in no order
    for (const ConstraintInput& c : input) {
        const QString reference = c.rConstraint + QLatin1String("  -  ") + c.column;
        if (c.type == QLatin1String("P")) {
            // Every "P" row contributes its column here, including the first; only the first one
            // also adds a grid row.
            keyColumns.emplace_back(c.position, c.column);
            if (primaryKeyRow >= 0)
                continue;
            // The grid row is added with an empty value, which is filled in once the loop has seen
            // all key columns.
            primaryKeyRow = int(rows.size());
            rows.append({c.name, QString(), QStringLiteral("PK"), c.status});
        } else if (c.type == QLatin1String("C")) {
            rows.append({c.name, c.searchCondition, QStringLiteral("Cons."), c.status});
        } else if (c.type == QLatin1String("R")) {
            rows.append({c.name, reference, QStringLiteral("Ref."), c.status});
        } else {
            rows.append({c.name, reference, c.type, c.status});
        }
    }
    if (primaryKeyRow >= 0) {
        // stable_sort orders by key position and keeps input order among equal positions. "P" rows
        // (B, position 2) and (A, position 1) give the value "A,B".
        std::stable_sort(keyColumns.begin(), keyColumns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList names;
        for (const auto& k : keyColumns)
            names << k.second;
        rows[primaryKeyRow][1] = names.join(QLatin1Char(','));
    }
    return rows;
}

// --- Data page ----------------------------------------------------------------------------------

bool isLobType(const QString& type)
{
    // The comparison trims and upper-cases the type first, so " clob " counts as a LOB.
    static const QStringList lobs = {"CLOB", "NCLOB", "BLOB", "BFILE"};
    return lobs.contains(type.trimmed().toUpper());
}

QString selectLine(const QStringList& markedColumns, const QString& owner, const QString& table, const QString& link)
{
    // The column list, link suffix and alias are built separately because the local and linked
    // forms differ in all three.
    QString list;
    QString suffix;
    QString alias;
    if (link.isEmpty()) {
        // Counts the columns on the current output line; it resets after every seventh so long
        // lists wrap.
        int inLine = 0;
        for (int i = 0; i < markedColumns.size(); ++i) {
            if (i > 0)
                list += QLatin1Char(',');
            list += QLatin1String("XX.") + shell::sqlName(markedColumns[i]) + QLatin1Char(' ');
            // With eight columns, the break falls after the seventh "XX.name " and before the
            // comma of the eighth.
            if (++inLine == 7) {
                list += QLatin1String("\r\n");
                inLine = 0;
            }
        }
        // ROWID always closes the local list. When nothing is marked, every column is selected
        // through the alias.
        list += markedColumns.isEmpty() ? QStringLiteral("XX.*,ROWID") : QStringLiteral(",ROWID");
        alias = QStringLiteral(" XX");
    } else {
        QStringList names;
        for (const QString& column : markedColumns)
            names << shell::sqlName(column);
        // Over a link there is no alias and no ROWID. Columns A and B with link "dbl" give "SELECT
        // A,B FROM owner.table@DBL", with names as sqlName writes them.
        list = names.isEmpty() ? QStringLiteral("*") : names.join(QLatin1Char(','));
        suffix = QLatin1Char('@') + link.toUpper();
    }
    return QLatin1String("SELECT ") + list + QLatin1String(" FROM ") + shell::sqlName(owner) + QLatin1Char('.') +
           shell::sqlName(table) + suffix + alias;
}

std::optional<QString> titleClickFilter(const QString& filter, const QString& field)
{
    // Starts as a WHERE-style condition ("="). Under ORDER BY, the operator is cleared so the
    // field is only appended as a sort key.
    QString op = QStringLiteral("=");
    QString joiner;
    const QString upper = filter.toUpper();
    QString rest;
    const qsizetype orderBy = upper.indexOf(QLatin1String("ORDER BY"));
    if (orderBy >= 0) {
        // The rest after the keyword is what the field is looked for in and what decides the
        // joiner. The offset 8 is the length of "ORDER BY".
        rest = filter.mid(orderBy + 8);
        op.clear();
    } else {
        const qsizetype where = upper.indexOf(QLatin1String("WHERE"));
        // Without WHERE, the rest is taken from offset 4 of the whole filter.
        rest = filter.mid(where >= 0 ? where + 5 : 4);
    }
    // A rest of up to seven characters gets no joiner. "WHERE STATUS='X'" leaves " STATUS='X'" (11
    // characters), so " AND " is added, and the result is that filter, a space, " AND ", the field
    // and "=".
    if (rest.size() > 7)
        joiner = orderBy >= 0 ? QStringLiteral(",") : QStringLiteral(" AND ");
    // The containment test is case-sensitive. An empty filter, or a field already present, yields
    // nothing so the caller shows the value instead.
    if (!rest.contains(field) && !filter.isEmpty())
        return filter + QLatin1Char(' ') + joiner + shell::sqlName(field) + op;
    return std::nullopt;
}

// --- Favourites ---------------------------------------------------------------------------------

FavouriteName splitFavourite(const QString& text)
{
    // Only the first point splits: "EMP.SCOTT" gives table "EMP" and owner "SCOTT". "EMP." gives
    // an empty owner rather than no owner.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return {text, std::nullopt};
    return {text.left(point), text.mid(point + 1, 30)};
}

namespace {
// Both reading and saving use this one section name, so they address the same keys.
const QString kSection = QStringLiteral("SELECTED");
}

std::vector<Favourite> readFavourites(const QString& iniFile)
{
    const platform::IniFile ini(iniFile);
    std::vector<Favourite> list;
    // A missing count reads as 0, which yields an empty list. Entries 1..count are read with empty
    // strings for any missing key.
    const int count = ini.readInteger(kSection, QStringLiteral("S_STEVILO"), 0);
    for (int n = 1; n <= count; ++n) {
        const QString i = QString::number(n);
        list.push_back({ini.readString(kSection, QLatin1String("S_TAB") + i, {}),
                        ini.readString(kSection, QLatin1String("S_COL") + i, {}),
                        ini.readString(kSection, QLatin1String("S_FILT") + i, {})});
    }
    return list;
}

bool saveFavourites(const std::vector<Favourite>& favourites, const QString& iniFile)
{
    platform::IniFile ini(iniFile);
    int count = 0;
    for (const Favourite& f : favourites)
        count += f.text.isEmpty() ? 0 : 1;
    bool ok = ini.writeInteger(kSection, QStringLiteral("S_STEVILO"), count);
    int n = 0;
    for (const Favourite& f : favourites) {
        if (f.text.isEmpty())
            continue;
        const QString i = QString::number(++n);
        // The write comes before "&& ok", so every later write is still attempted after one has
        // failed. The result is false if any single write failed.
        ok = ini.writeString(kSection, QLatin1String("S_TAB") + i, f.text) && ok;
        ok = ini.writeString(kSection, QLatin1String("S_COL") + i, f.columns) && ok;
        ok = ini.writeString(kSection, QLatin1String("S_FILT") + i, f.filter) && ok;
    }
    return ok;
}

// --- Foreign-key scripts ----------------------------------------------------------------------

ForeignKeyScripts foreignKeyScripts(const std::vector<ForeignKeyColumn>& rows, const QString& parentOwner,
                                    const QString& parentTable, bool drop)
{
    ForeignKeyScripts s;
    const QString slash = QStringLiteral("/");
    // The loop index advances by whole groups, not by one row each pass.
    for (size_t i = 0; i < rows.size();) {
        const ForeignKeyColumn& fk = rows[i];
        QStringList columns;
        size_t j = i;
        // Collects consecutive rows with the same owner and key name as one key's columns. The
        // loop relies on the input being grouped; a key whose rows are split apart would produce
        // two statements.
        for (; j < rows.size() && rows[j].owner == fk.owner && rows[j].name == fk.name; ++j)
            columns << shell::sqlName(rows[j].column);
        i = j;
        const QString target =
            QLatin1String("alter table ") + shell::sqlName(fk.owner) + QLatin1Char('.') + shell::sqlName(fk.table);
        // The key's name always in double quotes, as the scripts have always written it.
        const QString quoted = shell::quotedName(fk.name);
        // Dropping must record the full definition so the back script can recreate the key with
        // its delete rule and deferrability.
        if (drop) {
            QString add = target + QLatin1String(" add constraint ") + quoted + QLatin1String(" foreign key(") +
                          columns.join(QLatin1Char(',')) + QLatin1String(") references ") +
                          shell::sqlName(parentOwner) + QLatin1Char('.') + shell::sqlName(parentTable) +
                          QLatin1Char(' ');
            // The key comes back with the rules it had.
            if (fk.deleteRule == QLatin1String("CASCADE"))
                add += QLatin1String("on delete cascade ");
            else if (fk.deleteRule == QLatin1String("SET NULL"))
                add += QLatin1String("on delete set null ");
            // The deferred state is lower-cased into the clause, so "DEFERRED" becomes "initially
            // deferred".
            if (fk.deferrable == QLatin1String("DEFERRABLE"))
                add += QLatin1String("deferrable initially ") + fk.deferred.toLower() + QLatin1Char(' ');
            // Each statement is followed by its own "/" line in both scripts; scriptStatements
            // removes these again before execution.
            s.forward << target + QLatin1String(" drop constraint ") + quoted << slash;
            s.back << add << slash;
        } else {
            s.forward << target + QLatin1String(" disable constraint ") + quoted + QLatin1Char(' ') << slash;
            s.back << target + QLatin1String(" enable constraint ") + quoted + QLatin1Char(' ') << slash;
        }
    }
    return s;
}

QString backScriptFile(const QString& dir, const QString& owner, const QString& table)
{
    QString name = owner + QLatin1Char('.') + table;
    // Slashes and backslashes in the names become "_" so the result stays a single file name.
    // Owner "A" and table "B/C" give "A.B_C.SQL".
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    QString folder = dir;
    // A separator is added only for a non-empty folder without a trailing one. An empty folder
    // leaves a bare file name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + name + QLatin1String(".SQL");
}

QStringList scriptStatements(const QStringList& lines)
{
    QStringList statements;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('/')))
            statements << line;
    return statements;
}

void ScriptRun::fail(const QString& line, const QString& message)
{
    // The failure count and text grow together, one block per failed statement.
    ++failed;
    errors += line + QLatin1String("\r\n") + message + QLatin1String("\n\r\n\r");
}

ScriptRun runScriptLines(const QStringList& lines, const std::function<void(const QString&)>& exec)
{
    ScriptRun run;
    for (const QString& line : scriptStatements(lines)) {
        // Counts every statement tried, including those that fail.
        ++run.executed;
        try {
            exec(line);
        } catch (const ora::OracleError& e) {
            run.fail(line, e.message());
        }
    }
    return run;
}

}  // namespace tabstru
