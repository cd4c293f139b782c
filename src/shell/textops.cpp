/*
 * Text helpers for paths, line breaks, statement ends, separators, the live rewrite and name
 * quoting. The live rewrite moves a position through the text with small scanners (wordAt,
 * findFrom, skip, skipName). It then either puts alias.rowid in front of the select list through
 * withAliasRowid, or prefixes each item with xxx., appends rowid, gives the table the alias xxx
 * and turns later uses of the table name through requalify.
 */
#include "shell/textops.h"

#include "oracle/common/sqlscan.h"
#include "platform/messages.h"

#include <QRegularExpression>

namespace shell {

namespace {

bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }

// Blanks of the live rewrite: blank, tab and the line-break characters.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Delimiters of the live rewrite: the blanks and the comma.
bool isDelimiter(QChar c) { return isBlank(c) || c == u','; }
// A character that continues a name.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

bool wordAt(const QString& t, qsizetype p, QLatin1StringView word)
{
    const qsizetype n = word.size();
    if (p < 0 || p + n > t.size() || QStringView(t).mid(p, n).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    // The word must stand alone: with t = "a_from b" and p = 2, the '_' before it is a name
    // character, so the result is false.
    return (p == 0 || !isNameChar(t[p - 1])) && (p + n == t.size() || !isNameChar(t[p + n]));
}

bool fromAt(const QString& t, qsizetype p) { return wordAt(t, p, QLatin1StringView("FROM")); }

// Position of the first keyword FROM at or after `from`, or -1.
qsizetype findFrom(const QString& t, qsizetype from = 0)
{
    for (qsizetype p = from; p < t.size(); ++p)
        if (fromAt(t, p))
            return p;
    return -1;
}

// Returns the first position at or after p whose character fails over, or t.size().
qsizetype skip(const QString& t, qsizetype p, bool (*over)(QChar))
{
    while (p < t.size() && over(t[p]))
        ++p;
    return p;
}

qsizetype skipName(const QString& t, qsizetype p)
{
    // Anything except a blank or a comma counts as part of the name, so "schema.emp" and "emp)"
    // each read as one name.
    while (p < t.size() && !isDelimiter(t[p]))
        ++p;
    return p;
}

// The text with every use of `name` as a qualifier ("name." not preceded by a part of
// a longer name and not inside a literal) turned into "xxx.".
QString requalify(const QString& text, const QString& name)
{
    QString out;
    out.reserve(text.size());
    bool inLiteral = false;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        // A doubled quote toggles twice, so '' inside a literal leaves it open.
        if (c == u'\'') {
            inLiteral = !inLiteral;
        } else if (!inLiteral && i + n < text.size() && text[i + n] == u'.' &&
                   QStringView(text).mid(i, n).compare(name, Qt::CaseInsensitive) == 0 &&
                   (i == 0 || (!isNameChar(text[i - 1]) && text[i - 1] != u'.' && text[i - 1] != u'"'))) {
            // The name must be followed by '.' and must not follow a name character, '.' or '"'.
            // With name "emp", " where emp.sal>1 and xemp.x=2" becomes " where xxx.sal>1 and
            // xemp.x=2".
            out += QLatin1String("xxx.");
            i += n + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// The alias form: the first table has the alias `alias`; q is where the select list begins.
QString withAliasRowid(const QString& t, qsizetype q, qsizetype from, const QString& alias)
{
    const QString rowid = alias + QLatin1String(".rowid,");
    // For "select * from emp e", q = 7 and the list is "*", giving "select e.rowid,e.* from emp
    // e".
    if (QStringView(t).mid(q, from - q).trimmed() == u"*")
        return t.left(q) + rowid + alias + QLatin1String(".*") + t.mid(q + 1);
    // For "select ename from emp e" the result is "select e.rowid,ename from emp e".
    return t.left(q) + rowid + t.mid(q);
}

}  // namespace

void FileDirName(const QString& niz, QString& fileName, QString& FileDir)
{
    qsizetype last = niz.size() - 1;
    while (last >= 0 && !isSeparator(niz[last]))
        --last;
    if (last < 0) {
        fileName = niz;
        FileDir.clear();
        return;
    }
    // For "C:\a\b.txt" the name is "b.txt" and the folder "C:\a\".
    fileName = niz.mid(last + 1);
    FileDir = niz.left(last + 1);
}

QString brezNL(const QString& niz)
{
    QString out = niz;
    out.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    return out;
}

QString f_venPodpicje(const QString& niz)
{
    qsizetype i = niz.size() - 1;
    // Only blanks, CR and LF are skipped, so a tab after the semicolon leaves the text unchanged.
    while (i >= 0 && (niz[i] == u' ' || niz[i] == u'\r' || niz[i] == u'\n'))
        --i;
    if (i < 0 || niz[i] != u';')
        return niz;
    const qsizetype after = niz.size() - 1 - i;
    if (after < 20)
        return niz;
    // Near the start of the text fewer than eleven characters are checked.
    const qsizetype from = qMax<qsizetype>(0, i - 11);
    if (niz.mid(from, i - from).contains(QLatin1String("END"), Qt::CaseInsensitive))
        return niz;
    // For "select 1 from dual;" followed by 25 blanks, i = 18 and after = 25, and the result is
    // "select 1 from dual" followed by the 25 blanks.
    return niz.left(i) + niz.mid(i + 1, 200);
}

QString pretvoriDescriptor(const QString& currDescriptor)
{
    if (!currDescriptor.startsWith(u'#'))
        return currDescriptor;
    const QString digits = currDescriptor.mid(1, 9);
    bool ok = !digits.isEmpty();
    for (QChar c : digits)
        ok = ok && c >= u'0' && c <= u'9';
    // At most nine digits always fit in a uint. "#65536" exceeds 0xFFFF, and "#1234567890" reads
    // only its first nine digits; both come back unchanged.
    const uint code = ok ? digits.toUInt() : 0;
    if (!ok || code > 0xFFFF)
        return currDescriptor;
    return QString(QChar(char16_t(code)));
}

QString postaviLiveQuery(const QString& tekst)
{
    // Only the first six characters are compared, so leading blanks leave the text unchanged.
    if (QStringView(tekst).left(6).compare(QLatin1StringView("SELECT"), Qt::CaseInsensitive) != 0)
        return tekst;
    if (tekst.contains(QLatin1String("GROUP BY"), Qt::CaseInsensitive)) {
        platform::showMessage(QString::fromUtf8(kLiveGroupByMessage));
        return tekst;
    }
    // Any occurrence of ROWID counts, including one inside a longer name or a literal.
    if (tekst.contains(QLatin1String("ROWID"), Qt::CaseInsensitive))
        return tekst;
    const qsizetype from = findFrom(tekst);
    if (from < 0)
        return tekst;

    // After the first table's name: its alias, a keyword, a comma or the end.
    qsizetype p = skip(tekst, from + 4, isBlank);
    p = skipName(tekst, p);
    p = skip(tekst, p, isBlank);
    // For "... from emp e where ...", the word after emp is "e", which is taken as the alias;
    // WHERE or ORDER there means the table has no alias.
    if (p < tekst.size() && tekst[p] != u',') {
        const QString word = tekst.mid(p, skipName(tekst, p) - p);
        const QString upper = word.toUpper();
        if (upper != QLatin1String("WHERE") && upper != QLatin1String("ORDER"))
            return withAliasRowid(tekst, skip(tekst, 6, isBlank), from, word);
    }

    // No alias: qualify every item of the select list with xxx and give the table that alias.
    if (tekst.contains(QLatin1String("xxx.")))
        return tekst;
    QString t = tekst;
    bool prefixed = false;
    p = 6;
    for (;;) {
        p = skip(t, p, isBlank);
        const qsizetype start = p;
        // Every run of characters between delimiters before FROM gets the prefix: "select
        // ename,sal from emp" becomes "select xxx.ename,xxx.sal from emp".
        while (p < t.size() && !fromAt(t, p) && !isDelimiter(t[p]))
            ++p;
        // p == start means FROM or the end came right after the blanks, so no item is left.
        if (p >= t.size() || p == start)
            break;
        t.insert(start, QLatin1String("xxx."));
        p += 4;
        prefixed = true;
        p = skip(t, p, isDelimiter);
        if (p >= t.size() || fromAt(t, p))
            break;
    }
    if (!prefixed)
        return tekst;
    qsizetype last = findFrom(t) - 1;
    while (last >= 0 && isDelimiter(t[last]))
        --last;
    // The previous example becomes "select xxx.ename,xxx.sal,rowid from emp".
    t.insert(last + 1, QLatin1String(",rowid"));

    const qsizetype nameStart = skip(t, findFrom(t) + 4, isBlank);
    const qsizetype nameEnd = skipName(t, nameStart);
    const QString name = t.mid(nameStart, nameEnd - nameStart);
    // With nothing after FROM there is no table to alias.
    if (name.isEmpty())
        return t;
    // "... from emp where emp.sal>1" becomes "... from emp xxx where xxx.sal>1".
    return t.left(nameEnd) + QLatin1String(" xxx") + requalify(t.mid(nameEnd), name);
}

QString upperOutsideQuotes(const QString& text)
{
    QString out = text;
    QChar inside;  // the quote of the literal or name the character stands in
    for (QChar& c : out) {
        // Only the quote that opened a literal closes it, so a '"' inside '...' changes nothing.
        if (inside.isNull() && (c == u'\'' || c == u'"'))
            inside = c;
        else if (c == inside)
            inside = QChar();
        else if (inside.isNull())
            c = c.toUpper();
    }
    return out;
}

QString sqlName(const QString& name) { return oracle::sqlscan::quoteName(name); }

// For example, a"b becomes "a""b".
QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

bool isLinkName(const QString& text)
{
    // The pattern is anchored at both ends and built only once.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#.]*$"));
    return name.match(text).hasMatch();
}

QString typedName(const QString& text)
{
    const QString t = text.trimmed();
    // A lone '"' is too short to count as quoted and is upper-cased. For example, "My""T" gives
    // My"T, and "  emp " gives EMP.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        return t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t.toUpper();
}

}  // namespace shell
