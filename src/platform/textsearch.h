#pragma once
// Finding and replacing text, the logic behind the editor's find and replace
// dialogs (editor.h, finddialog.h). Offsets count characters of the text.
//
// A search starts at the caret: forward from the end of the selection, backward
// from its start (a match must end at or before it). When the text holds no match
// on that side of the caret the search wraps round once and goes on from the other
// end; `wrapped` tells that it did. A selection that already is a match is thus
// passed over, so Find Next steps from match to match.
//
// Whole word: the characters before and after a match are not word characters
// (letters, digits, "_", "$" and "#", the characters of an identifier).
// Match case off compares case-insensitively (Unicode case folding).
// Replace All replaces every match of the whole text, left to right, matches not
// overlapping; the replacement is not searched again.
#include <QList>
#include <QString>

namespace platform {

struct SearchOptions {
    QString text;            // what to find; an empty text finds nothing
    bool matchCase = false;
    bool wholeWord = false;
    bool forward = true;     // direction of Find Next
};

struct SearchMatch {
    int start = -1;
    int length = 0;
    bool wrapped = false;    // found only after wrapping round the text's end (or start)
    bool found() const { return start >= 0; }
};

// The next match from the selection [selStart, selStart + selLength).
SearchMatch findNextMatch(const QString& text, int selStart, int selLength, const SearchOptions& options);
// Whether text[start, start + length) is a match (the selection Replace replaces).
bool isMatchAt(const QString& text, int start, int length, const SearchOptions& options);
// The starts of all matches, left to right, not overlapping.
QList<int> allMatches(const QString& text, const SearchOptions& options);

struct ReplaceAllResult {
    QString text;
    int count = 0;
};
ReplaceAllResult replaceAllMatches(const QString& text, const SearchOptions& options, const QString& replacement);

}  // namespace platform
