#pragma once
// The long-press macro keys of the editors. A character of mcKeys is a macro key: a
// short press types its character when the key is released; holding it until the
// keyboard repeats it, and at least kHoldMs after it went down, inserts its shortcut
// macro once instead; typing another character (or another macro key) while a macro key
// is down types the pending key's character first. The state lasts from a press to the
// next release; a release with Alt alone or Ctrl alone held types nothing.
//
// The editor feeds the events (repeats of a held key as presses; the releases the
// keyboard's repeat marks as such are not fed) with the time in milliseconds, and inserts
// what an event returns, in order: the pending character, then the macro.
//
// Not every repeat says it is one: an X server may mark only the first release and press
// of the keyboard's repeat, and send the others as a plain release with the press of the
// same key a millisecond later. So a release waits (releaseLater): it takes effect when
// the editor settles it kRepeatGapMs later, or before the next press of another key; a
// press of the same key within kRepeatGapMs makes it the repeat's release, which is
// dropped. No hand presses a key again that fast.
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

    static constexpr qint64 kRepeatGapMs = 20;
    // The key typing `c` went up at `nowMs`: the release waits (see above).
    void releaseLater(QChar c, bool altOrCtrlAlone, qint64 nowMs);
    // The waiting release takes effect: the pending key's character to insert, or "".
    QString settle(const QString& keys);
    bool releaseWaiting() const { return waiting_.at != kNone; }

    bool pending() const { return currNow_ != kNone; }

private:
    static constexpr qint64 kNone = -1;
    struct WaitingRelease {
        QChar key;
        bool altOrCtrlAlone = false;
        qint64 at = kNone;
    } waiting_;
    QChar lastKey_;            // the macro key pending, or QChar()
    qint64 currNow_ = kNone;   // when it went down
    bool lastMacro_ = false;   // a macro was inserted for it
};

}  // namespace shell
