/*
 * Holds the widget-free logic of the replacement generator: which found columns qualify, three
 * lists of entries, the .rpl text and the PL/SQL block. `all` is what the grid shows and the
 * procedure updates, `minus` holds removed entries and `plus` holds added ones. Removal clears an
 * entry's owner instead of erasing it. That is why shown() and rplLines() skip entries with an
 * empty owner.
 */
#include "schematools/genreplproclogic.h"

#include "shell/textops.h"

#include <algorithm>

namespace genrepl {

namespace {

bool contains(const std::vector<ColumnRef>& list, const ColumnRef& entry)
{
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// Skips spaces only, not tabs.
QString trimmedLeft(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

}  // namespace

QString ColumnRef::text() const { return owner + u' ' + table + u' ' + column; }

KeyInfo placeholderKey()
{
    return {QStringLiteral("******"), QStringLiteral("*****"), QStringLiteral("NUMBER"), QStringLiteral("6")};
}

// Blank and empty names are dropped, so owner "A" with owners "B, ,C" gives ",A,B,C,"; the outer
// commas let ",X," match whole names only.
QString ownerListValue(const QString& owner, const QString& owners)
{
    QStringList names;
    for (const QString& name : (owner + u',' + owners).split(u',')) {
        const QString n = name.trimmed();
        if (!n.isEmpty())
            names << n;
    }
    return u',' + names.join(u',') + u',';
}

// CHAR and VARCHAR2 keys accept either type; every other type accepts only itself.
QString acceptedTypes(const QString& keyType)
{
    if (keyType == QLatin1String("CHAR") || keyType == QLatin1String("VARCHAR2"))
        return QStringLiteral("CHAR,VARCHAR2");
    return keyType;
}

// The length is compared as text, e.g. "10" only matches "10".
bool qualifies(const Candidate& c, const ColumnRef& base, const KeyInfo& key)
{
    if (!c.ref.complete())
        return false;
    if (c.ref.owner == base.owner && c.ref.table == base.table)
        return false;
    if (c.dataType.isEmpty() || !acceptedTypes(key.type).contains(c.dataType))
        return false;
    return c.length == key.length;
}

std::vector<ColumnRef> Lists::shown() const
{
    std::vector<ColumnRef> rows;
    for (const ColumnRef& e : all)
        if (!e.owner.isEmpty())
            rows.push_back(e);
    return rows;
}

void Lists::search(const std::vector<Candidate>& found, const ColumnRef& base, const KeyInfo& key)
{
    all.clear();
    for (const Candidate& c : found)
        if (qualifies(c, base, key) && !contains(minus, c.ref))
            all.push_back(c.ref);
    for (const ColumnRef& p : plus)
        if (p.complete() && !contains(all, p))
            all.push_back(p);
}

// Excludes entries already removed, added or shown, so the offer holds only new columns.
QStringList Lists::similar(const std::vector<Candidate>& found, const ColumnRef& base, const KeyInfo& key) const
{
    QStringList items;
    for (const Candidate& c : found)
        if (qualifies(c, base, key) && !contains(minus, c.ref) && !contains(plus, c.ref) && !contains(all, c.ref))
            items << c.ref.text();
    return items;
}

// shownRow indexes shown(), not all. The entry is copied into minus before owners are cleared, so
// minus keeps the full name and rplLines writes it with "-".
void Lists::remove(int shownRow)
{
    const std::vector<ColumnRef> rows = shown();
    if (shownRow < 0 || shownRow >= int(rows.size()))
        return;
    const ColumnRef entry = rows[size_t(shownRow)];
    minus.push_back(entry);
    for (ColumnRef& e : all)
        if (e == entry)
            e.owner.clear();
    for (ColumnRef& e : plus)
        if (e == entry)
            e.owner.clear();
}

// The entry goes into plus to be saved and into all to be shown now; duplicates are not checked.
bool Lists::include(const ColumnRef& entry)
{
    if (!entry.complete())
        return false;
    plus.push_back(entry);
    all.push_back(entry);
    return true;
}

QStringList Lists::rplLines() const
{
    QStringList lines;
    for (const ColumnRef& e : minus)
        if (!e.owner.isEmpty())
            lines << u'-' + e.text();
    for (const ColumnRef& e : plus)
        if (!e.owner.isEmpty())
            lines << u'+' + e.text();
    return lines;
}

// Reads at most 100 characters. "A  T C" gives owner A, table T (extra spaces skipped) and column
// "C". Text without a blank is all owner, with empty table and column.
ColumnRef parseEntry(const QString& text)
{
    ColumnRef e;
    QString rest = text.left(100);
    qsizetype blank = rest.indexOf(u' ');
    e.owner = blank < 0 ? rest : rest.left(blank);
    rest = blank < 0 ? QString() : trimmedLeft(rest.mid(blank + 1));
    blank = rest.indexOf(u' ');
    e.table = blank < 0 ? rest : rest.left(blank);
    e.column = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
    return e;
}

// The first character is the sign: "-" counts as removed, any other as added. Empty lines and
// incomplete entries are skipped.
void Lists::readRpl(const QStringList& lines)
{
    minus.clear();
    plus.clear();
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const ColumnRef e = parseEntry(line.mid(1));
        if (!e.complete())
            continue;
        (line[0] == u'-' ? minus : plus).push_back(e);
    }
}

QString rplFileName(const QString& owner, const QString& table) { return owner + u'_' + table + QStringLiteral(".rpl"); }
QString sqlFileName(const QString& owner, const QString& table) { return owner + u'_' + table + QStringLiteral(".sql"); }

bool takesLength(const QString& type)
{
    static const QStringList withLength = {"CHAR", "VARCHAR2", "VARCHAR", "NCHAR", "NVARCHAR2", "RAW", "NUMBER", "FLOAT"};
    return withLength.contains(type.trimmed().toUpper());
}

QStringList procedureLines(const KeyInfo& key, const QString& oldValue, const QString& newValue,
                           const std::vector<ColumnRef>& entries)
{
    // Types that take a length get it in parentheses, e.g. NUMBER and "6" give NUMBER(6); DATE
    // stays DATE.
    const QString type = takesLength(key.type) ? key.type + u'(' + key.length + u')' : key.type;
    QStringList lines = {QStringLiteral("DECLARE"), QStringLiteral("  stariNiz ") + type + QStringLiteral(":=") + oldValue + u';',
                         QStringLiteral("  noviNiz  ") + type + QStringLiteral(":=") + newValue + u';',
                         QStringLiteral("BEGIN")};
    // One update per complete entry, e.g. "    update A.T set C=NoviNiz where C=stariNiz;"; PL/SQL
    // ignores the case difference between NoviNiz and noviNiz.
    for (const ColumnRef& e : entries)
        if (e.complete())
            lines << QStringLiteral("    update ") + shell::sqlName(e.owner) + u'.' + shell::sqlName(e.table) +
                         QStringLiteral(" set ") + shell::sqlName(e.column) + QStringLiteral("=NoviNiz") +
                         QStringLiteral(" where ") + shell::sqlName(e.column) + QStringLiteral("=stariNiz;");
    lines << QStringLiteral("END;");
    return lines;
}

}  // namespace genrepl
