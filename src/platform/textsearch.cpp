/*
 * Finds the search text in a string for the find and replace dialogs. findNextMatch takes the
 * first match after the selection going forward, or the last one ending before it going backward,
 * and falls back once to the other end of the text when that side has none. firstMatch and
 * lastMatch walk candidates from QString::indexOf and lastIndexOf and skip those that fail the
 * whole-word test. allMatches chains firstMatch past each match so matches never overlap, and
 * replaceAllMatches rebuilds the text from those starts.
 */
#include "platform/textsearch.h"

namespace platform {

namespace {

// Besides letters and digits, '_', '$' and '#' count as word characters, so "a_b" has no word
// boundary inside it.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

Qt::CaseSensitivity sensitivity(const SearchOptions& options)
{
    return options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// True when neither neighbour of text[start, start + length) is a word character; a position
// outside the text counts as a boundary.
bool wordBounded(const QString& text, int start, int length)
{
    const bool before = start > 0 && isWordChar(text[start - 1]);
    const bool after = start + length < text.size() && isWordChar(text[start + length]);
    return !before && !after;
}

// The first match starting in [from, limit] (limit inclusive), or -1.
int firstMatch(const QString& text, int from, int limit, const SearchOptions& options)
{
    const int n = int(options.text.size());
    // Each step restarts one character after the previous candidate, so overlapping candidates
    // such as "aa" at 0 and at 1 in "aaa" are all tried; the loop stops once a candidate starts
    // past limit.
    for (int at = text.indexOf(options.text, from, sensitivity(options)); at >= 0 && at <= limit;
         at = text.indexOf(options.text, at + 1, sensitivity(options))) {
        if (!options.wholeWord || wordBounded(text, at, n))
            return at;
    }
    return -1;
}

// The last match starting in [limit, from] (from: the latest start allowed), or -1.
int lastMatch(const QString& text, int from, int limit, const SearchOptions& options)
{
    const int n = int(options.text.size());
    // A negative from would make lastIndexOf count from the end of the text, so it is rejected
    // first.
    if (from < 0)
        return -1;
    // At start 0 the next candidate is set to -1 directly, because passing -1 to lastIndexOf would
    // search from the end again.
    for (int at = text.lastIndexOf(options.text, from, sensitivity(options)); at >= 0 && at >= limit;
         at = at > 0 ? text.lastIndexOf(options.text, at - 1, sensitivity(options)) : -1) {
        if (!options.wholeWord || wordBounded(text, at, n))
            return at;
    }
    return -1;
}

}  // namespace

SearchMatch findNextMatch(const QString& text, int selStart, int selLength, const SearchOptions& options)
{
    SearchMatch match;
    const int n = int(options.text.size());
    if (n == 0 || n > text.size())
        return match;
    const int last = int(text.size()) - n;  // the latest start a match can have
    selStart = qBound(0, selStart, int(text.size()));
    // selEnd stays within [selStart, size]; a negative length counts as an empty selection.
    const int selEnd = qBound(selStart, selStart + qMax(0, selLength), int(text.size()));
    int at;
    if (options.forward) {
        // A forward match may start at the selection end, so a selected match is stepped over.
        // Example: text "abab", find "ab", selection [0,2) finds 2; selection [2,4) finds nothing
        // from 4 (last is 2), so the wrap finds 0.
        at = firstMatch(text, selEnd, last, options);
        if (at < 0) {
            at = firstMatch(text, 0, qMin(last, selEnd - 1), options);
            match.wrapped = at >= 0;
        }
    } else {
        // A backward match must end at or before selStart, so it starts at most at selStart - n;
        // the wrap then takes the latest start from the end down to selStart - n + 1.
        at = lastMatch(text, qMin(last, selStart - n), 0, options);
        if (at < 0) {
            at = lastMatch(text, last, selStart - n + 1, options);
            match.wrapped = at >= 0;
        }
    }
    if (at >= 0) {
        match.start = at;
        match.length = n;
    }
    return match;
}

bool isMatchAt(const QString& text, int start, int length, const SearchOptions& options)
{
    // Replace acts only when the selection is exactly one match: the same length, inside the text,
    // equal under the case option and word-bounded when asked.
    if (options.text.isEmpty() || length != options.text.size() || start < 0 || start + length > text.size())
        return false;
    if (QStringView(text).mid(start, length).compare(options.text, sensitivity(options)) != 0)
        return false;
    return !options.wholeWord || wordBounded(text, start, length);
}

QList<int> allMatches(const QString& text, const SearchOptions& options)
{
    QList<int> starts;
    const int n = int(options.text.size());
    if (n == 0)
        return starts;
    const int last = int(text.size()) - n;
    // Resuming at at + n keeps matches apart: "aaaa" searched for "aa" gives 0 and 2.
    for (int at = firstMatch(text, 0, last, options); at >= 0; at = firstMatch(text, at + n, last, options))
        starts.append(at);
    return starts;
}

ReplaceAllResult replaceAllMatches(const QString& text, const SearchOptions& options, const QString& replacement)
{
    ReplaceAllResult result;
    const QList<int> starts = allMatches(text, options);
    const int n = int(options.text.size());
    int done = 0;
    for (int at : starts) {
        // done is the end of the previous match; the untouched run before each match is copied,
        // then the replacement, so replacement text is never searched again.
        result.text += QStringView(text).mid(done, at - done);
        result.text += replacement;
        done = at + n;
    }
    result.text += QStringView(text).mid(done);
    result.count = int(starts.size());
    return result;
}

}  // namespace platform
