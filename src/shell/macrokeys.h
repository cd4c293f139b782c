#pragma once
// The long-press macro keys of the editors. A character of mcKeys is a macro key: a
// short press types its character when the key is released; holding it until the
// keyboard repeats it, and at least kHoldMs after it went down, inserts its shortcut
// macro once instead; typing another character (or another macro key) while a macro key
// is down types the pending key's character first. The state lasts from a press to the
// next release; a release with Alt alone or Ctrl alone held types nothing.
//
// The editor feeds the events (repeats of a held key as presses; the releases the
// keyboard's repeat makes are not fed) with the time in milliseconds, and inserts what
// an event returns, in order: the pending character, then the macro.
#include <QChar>
#include <QString>
#include <QtGlobal>

namespace shell {

class MacroKeys {
public:
    static constexpr qint64 kHoldMs = 259;  // 3e-6 of a day
    static constexpr qint64 kDayMs = 86400000;

    struct Press {
        bool swallow = false;  // the character is not typed
        QString typeFirst;     // the pending key's character, to insert before anything else
        int macro = -1;        // the shortcut macro to insert (index into mcMacro), or -1
    };

    // A key typing `c` went down (or repeats) at `nowMs`; `keys` are the macro keys.
    Press press(QChar c, const QString& keys, qint64 nowMs);
    // A key went up; `altOrCtrlAlone` when exactly Alt or exactly Ctrl is held. The
    // pending key's character to insert, or "".
    QString release(bool altOrCtrlAlone, const QString& keys);

    bool pending() const { return currNow_ != kNone; }

private:
    static constexpr qint64 kNone = -1;
    QChar lastKey_;            // the macro key pending, or QChar()
    qint64 currNow_ = kNone;   // when it went down
    bool lastMacro_ = false;   // a macro was inserted for it
};

}  // namespace shell
