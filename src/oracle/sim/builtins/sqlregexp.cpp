/*
 * Registers Oracle's regular expression functions as ora_regexp_like, ora_regexp_substr,
 * ora_regexp_instr and ora_regexp_replace, once for each argument count their optional arguments
 * allow. Each call compiles the pattern with the match parameter's options through a per-thread
 * cache. It reads position and occurrence arguments that count from 1, and walks the matches with
 * a global iterator that starts at the position. Failures are raised as Oracle errors, and an
 * empty text result becomes NULL.
 */
#include "oracle/sim/builtins/sqlregexp.h"

#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/sim/builtins/sqlfunctions.h"

#include <QCache>
#include <QRegularExpression>

#include <cmath>

namespace sim {

namespace {

using Args = std::vector<ora::Value>;

qint64 whole(const ora::Value& v)
{
    const ora::Value n = v.isNumber() ? v : ora::parseNumber(v.asText());
    return n.kind() == ora::Value::Kind::Integer ? n.asInteger() : qint64(std::trunc(n.asReal()));
}

// An argument that counts from 1 (position, occurrence): ORA-01428 below.
qint64 counting(const Args& a, size_t i, qint64 least = 1)
{
    // A missing or NULL argument defaults to 1, or to 0 when zero is allowed, as for the
    // occurrence of a replace where 0 means every match.
    if (i >= a.size() || a[i].isNull())
        return least == 0 ? 0 : 1;
    const qint64 n = whole(a[i]);
    // The error shows the argument as parsed, not the truncated value.
    if (n < least)
        ora::raiseError(1428, {ora::numberText(a[i].isNumber() ? a[i] : ora::parseNumber(a[i].asText()))});
    return n;
}

// The pattern with the match parameter's options: i (ignore case), c (case matters), n
// (. matches a newline), m (^ and $ at each line), x (blanks in the pattern ignored).
// Oracle's syntax (POSIX extended with Perl's \d, \w, \s, lazy quantifiers and back
// references) is Perl's, which QRegularExpression reads.
const QRegularExpression& compiled(const QString& pattern, const QString& match)
{
    QRegularExpression::PatternOptions options;
    // Later letters win: "ic" ends case-sensitive because c clears the flag. Any other letter
    // raises ORA-01760 before the pattern is compiled.
    for (const QChar ch : match) {
        switch (ch.unicode()) {
        case 'i': options |= QRegularExpression::CaseInsensitiveOption; break;
        case 'c': options &= ~QRegularExpression::CaseInsensitiveOption; break;
        case 'n': options |= QRegularExpression::DotMatchesEverythingOption; break;
        case 'm': options |= QRegularExpression::MultilineOption; break;
        case 'x': options |= QRegularExpression::ExtendedPatternSyntaxOption; break;
        default: ora::raiseError(1760);
        }
    }
    // One cache per thread, so it needs no locking. The key joins the options and the pattern, so
    // options 1 with "a+" gives "1/a+", and the same pattern with other options gets its own
    // entry.
    thread_local QCache<QString, QRegularExpression> cache(64);
    const QString key = QString::number(int(options)) + QLatin1Char('/') + pattern;
    if (QRegularExpression* re = cache.object(key))
        return *re;
    auto* re = new QRegularExpression(pattern, options);
    if (!re->isValid()) {
        const QString why = re->errorString();
        delete re;
        // Qt's error text is matched by its wording to pick among Oracle's regular expression
        // errors, with 12724 when nothing matches.
        if (why.contains(QLatin1String("parenthes")))
            ora::raiseError(12725);
        if (why.contains(QLatin1String("terminating ]")) || why.contains(QLatin1String("character class")))
            ora::raiseError(why.contains(QLatin1String("range")) ? 12728 : 12726);
        if (why.contains(QLatin1String("reference")))
            ora::raiseError(12727);
        ora::raiseError(12724);
    }
    // From here the cache owns the expression, so it is looked up again rather than returned
    // through the raw pointer.
    cache.insert(key, re);
    return *cache.object(key);
}

// An empty string stands for a missing or NULL argument, which compiled reads as no options and
// replacement reads as nothing.
QString text(const Args& a, size_t i) { return i < a.size() && !a[i].isNull() ? a[i].asText() : QString(); }

// The occurrence'th match at or after the position (counted from 1); none when there are
// fewer.
QRegularExpressionMatch nth(const QRegularExpression& re, const QString& source, qint64 position, qint64 occurrence)
{
    // Position 4 on "abc" finds nothing, while position 3 starts the search at offset 2.
    if (position > source.size())
        return {};
    auto it = re.globalMatch(source, position - 1);
    QRegularExpressionMatch m;
    // Occurrence 2, with matches at offsets 0 and 3, returns the match at 3.
    for (qint64 n = 0; n < occurrence; ++n) {
        if (!it.hasNext())
            return {};
        m = it.next();
    }
    return m;
}

ora::Value nullableText(const QString& s) { return s.isEmpty() ? ora::Value() : ora::Value::text(s); }

// The replacement of one match: \1 to \9 are the groups, \\ a backslash.
QString replacement(const QString& pattern, const QRegularExpressionMatch& m)
{
    QString out;
    // With group 1 equal to "ab", "<\1>" gives "<ab>". \0 or any other escaped character is copied
    // literally, and a trailing lone backslash is kept.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (ch == QLatin1Char('\\') && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            if (next.isDigit() && next != QLatin1Char('0'))
                out += m.captured(next.digitValue());
            else
                out += next;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

void registerRegexpFunctions(Connection& conn)
{
    for (int argc = 2; argc <= 3; ++argc)
        addSqlFunction(conn, "ora_regexp_like", argc, [](Connection&, const Args& a) {
            // The result is 1 or 0.
            return ora::Value::integer(compiled(a[1].asText(), text(a, 2)).match(a[0].asText()).hasMatch() ? 1 : 0);
        });
    for (int argc = 2; argc <= 5; ++argc)
        addSqlFunction(conn, "ora_regexp_substr", argc, [](Connection&, const Args& a) {
            const QRegularExpression& re = compiled(a[1].asText(), text(a, 4));
            const QRegularExpressionMatch m = nth(re, a[0].asText(), counting(a, 2), counting(a, 3));
            return m.hasMatch() ? nullableText(m.captured(0)) : ora::Value();
        });
    for (int argc = 2; argc <= 6; ++argc)
        addSqlFunction(conn, "ora_regexp_instr", argc, [](Connection&, const Args& a) {
            const QRegularExpression& re = compiled(a[1].asText(), text(a, 5));
            const qint64 position = counting(a, 2);
            const qint64 occurrence = counting(a, 3);
            // A return option above 0 reports the position just after the match: "bc" in "abcd"
            // gives 2, or 4 with the option.
            const bool after = counting(a, 4, 0) > 0;
            const QRegularExpressionMatch m = nth(re, a[0].asText(), position, occurrence);
            if (!m.hasMatch())
                return ora::Value::integer(0);
            return ora::Value::integer((after ? m.capturedEnd(0) : m.capturedStart(0)) + 1);
        });
    // A NULL pattern leaves the source as it is; a NULL replacement removes the matches.
    for (int argc = 2; argc <= 6; ++argc)
        addSqlFunction(
            conn, "ora_regexp_replace", argc,
            [](Connection&, const Args& a) {
                // Registered with nullIn false, so NULLs reach this code and only a NULL source or
                // pattern is handled here.
                if (a[0].isNull() || a[1].isNull())
                    return a[0].isNull() ? ora::Value() : ora::Value::text(a[0].asText());
                const QString source = a[0].asText();
                const QRegularExpression& re = compiled(a[1].asText(), text(a, 5));
                const QString with = text(a, 2);
                const qint64 position = counting(a, 3);
                // An occurrence of 0 replaces every match; any other occurrence replaces only that
                // one and stops.
                const qint64 occurrence = counting(a, 4, 0);
                if (position > source.size())
                    return ora::Value::text(source);
                // Text before the position is kept unchanged. from marks the end of the last
                // replaced match, so "aXbXc" with pattern X, replacement "-" and occurrence 2
                // gives "aXb-c".
                QString out = source.left(position - 1);
                qsizetype from = position - 1;
                qint64 n = 0;
                auto it = re.globalMatch(source, position - 1);
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    ++n;
                    if (occurrence != 0 && n != occurrence)
                        continue;
                    out += source.mid(from, m.capturedStart(0) - from) + replacement(with, m);
                    from = m.capturedEnd(0);
                    if (occurrence != 0)
                        break;
                }
                out += source.mid(from);
                // Removing every character gives NULL.
                return nullableText(out);
            },
            false);
}

}  // namespace sim
