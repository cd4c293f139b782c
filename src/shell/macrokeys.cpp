#include "shell/macrokeys.h"

namespace shell {

MacroKeys::Press MacroKeys::press(QChar c, const QString& keys, qint64 nowMs)
{
    Press out;
    if (releaseWaiting()) {
        if (c == waiting_.key && !c.isNull() && nowMs - waiting_.at <= kRepeatGapMs)
            waiting_ = {};  // the release of the keyboard's repeat
        else
            out.typeFirst = settle(keys);
    }
    const qsizetype p = c.isNull() ? -1 : keys.indexOf(c);
    if (p < 0) {
        // Any other character: the pending key's character first.
        lastMacro_ = false;
        if (currNow_ != kNone) {
            out.typeFirst += QString(lastKey_);
            currNow_ = nowMs + kDayMs;
            lastKey_ = QChar();
            lastMacro_ = true;
        }
        return out;
    }
    out.swallow = true;
    if (currNow_ == kNone) {
        currNow_ = nowMs;
    } else if (c != lastKey_) {
        if (!lastKey_.isNull())
            out.typeFirst += QString(lastKey_);
        currNow_ = nowMs - kDayMs;
    } else if (nowMs - currNow_ > kHoldMs) {
        out.macro = int(p);
        currNow_ = nowMs + kDayMs;
        lastMacro_ = true;
    }
    lastKey_ = c;
    return out;
}

void MacroKeys::releaseLater(QChar c, bool altOrCtrlAlone, qint64 nowMs) { waiting_ = {c, altOrCtrlAlone, nowMs}; }

QString MacroKeys::settle(const QString& keys)
{
    if (!releaseWaiting())
        return {};
    const bool altOrCtrlAlone = waiting_.altOrCtrlAlone;
    waiting_ = {};
    return release(altOrCtrlAlone, keys);
}

QString MacroKeys::release(bool altOrCtrlAlone, const QString& keys)
{
    QString out;
    if (!altOrCtrlAlone && !lastKey_.isNull() && !lastMacro_ && keys.contains(lastKey_))
        out = QString(lastKey_);
    currNow_ = kNone;
    lastKey_ = QChar();
    lastMacro_ = false;
    return out;
}

}  // namespace shell
