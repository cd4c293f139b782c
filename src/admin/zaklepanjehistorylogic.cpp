/*
 * Turns the '#'-separated lock log messages into display text. Tokens are read by position or from
 * the end, codes map to type names, and the print, filter and per-minute statistic lines are
 * formatted for the window. OpenLocks replays messages in log order into a fixed array of slots,
 * pairing a lock with a later release of the same value by the same connection and noting one
 * other connection that waits for it. Locks that find no free slot are only counted.
 */
#include "admin/zaklepanjehistorylogic.h"

namespace admin::lockhistory {

namespace {

// The text between the "#" before `end` (or the start) and `end`; `end` moves to that "#".
QString previousToken(const QString& message, int& end)
{
    // With end at the last '#' of "A#B#", start is 1 and the text is "B". With no earlier '#',
    // start is -1, so the text runs from the beginning and end becomes 0, which stops further
    // reading.
    const int start = end > 0 ? message.lastIndexOf(QLatin1Char('#'), end - 1) : -1;
    const QString text = message.mid(start + 1, end - start - 1);
    end = start < 0 ? 0 : start;
    return text;
}

}  // namespace

KindValue splitKindValue(const QString& message)
{
    // A message without '#' gives an empty kind and value.
    int end = message.lastIndexOf(QLatin1Char('#'));
    if (end < 0)
        return {};
    KindValue kv;
    // Both parts are cut to 200 characters.
    kv.value = previousToken(message, end).left(200);
    if (end > 0)
        kv.kind = previousToken(message, end).left(200);
    return kv;
}

// Positions count from 1. "Z#L1#U#" splits into four pieces, so n=3 gives "U", while n=4, the text
// after the last '#', gives an empty string.
QString token(const QString& message, int n)
{
    const QStringList tokens = message.split(QLatin1Char('#'));
    // The text after the last "#" is no token.
    return n >= 1 && n < tokens.size() ? tokens[n - 1] : QString();
}

// The code is the first token. An unknown code gives empty text.
QString typeText(const QString& message)
{
    static const std::pair<const char*, const char*> texts[] = {
        {"AB", "Notify Delete"},  {"AE", "Notify Enable"},   {"AD", "Notify Disable"}, {"AI", "Notify Interest"},
        {"AS", "Notify SHOW"},    {"K", "Semaphor END"},     {"P", "Semaphor SHOW"},   {"F", "Unlock all"},
        {"Z", "Lock "},           {"S", "Semaphor Check "},  {"D", "Unlock Immediate"}, {"O", "Unlock "},
    };
    const QString code = token(message, 1);
    for (const auto& [c, text] : texts)
        if (code == QLatin1String(c))
            return QLatin1String(text);
    return {};
}

QStringList printHeading()
{
    return {QStringLiteral("DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE"), QString(220, QLatin1Char('-'))};
}

QString printLine(const QString& date, const QString& message, const QString& response)
{
    const QString pipe = token(message, 2);
    // An "ALA" pipe drops five characters and any other pipe drops four: "ALARM5" gives "5",
    // "LOCK12" gives "12".
    const QString connection = pipe.mid(pipe.startsWith(QLatin1String("ALA")) ? 5 : 4);
    return date + "\t\t" + typeText(message) + " \t" + connection + " \t" + token(message, 3) + " \t" +
           token(message, 5) + " \t" + token(message, 6) + " \t" + " \t\t" + response;
}

// No ticked code gives '*', which switches the kind filter off.
QString codes(const QStringList& ticked)
{
    QString out;
    for (const QString& code : ticked)
        out += code + QLatin1Char('#');
    return out.isEmpty() ? QStringLiteral("*") : out;
}

// A one-character entry gets a leading zero: "7" becomes "07".
QString twoDigits(const QString& text)
{
    const QString t = text.trimmed();
    return t.size() == 1 ? QLatin1Char('0') + t : t;
}

void OpenLocks::replay(const QString& date, const QString& message)
{
    // Only lock, unlock and forced unlock messages on a LOCK pipe change the slots.
    const QString code = message.left(1);
    if (code != QLatin1String("Z") && code != QLatin1String("O") && code != QLatin1String("D"))
        return;
    const QString pipe = token(message, 2);
    if (!pipe.startsWith(QLatin1String("LOCK")))
        return;
    const QString connection = pipe.mid(4);
    const QString user = token(message, 3);
    const QString value = splitKindValue(message).value;

    if (code == QLatin1String("Z")) {
        int taken = 0, free = 0;
        // The scan covers the used slots plus one, capped at Slots, and remembers the first empty
        // slot.
        const int last = qMin(high_ + 1, Slots);
        for (int i = 1; i <= last; ++i) {
            Slot& s = slots_[i - 1];
            if (s.value.isEmpty()) {
                if (!free)
                    free = i;
                continue;
            }
            if (s.value != value)
                continue;
            if (s.connection != connection) {
                // Held by another connection: this one waits for it.
                if (s.waitingConnection.isEmpty()) {
                    s.waitingConnection = connection;
                    s.waitingUser = user;
                    s.waitingDate = date;
                }
            } else if (s.waitingConnection.isEmpty()) {
                taken = i;
                break;
            }
        }
        const int at = taken ? taken : free;
        // With neither a reused nor a free slot, the lock is only counted.
        if (!at) {
            ++lost_;
            return;
        }
        Slot& s = slots_[at - 1];
        s.date = date;
        s.value = value;
        s.connection = connection;
        s.user = user;
        // The new holder starts with no waiter.
        s.waitingConnection.clear();
        high_ = qMax(high_, at);
        return;
    }
    // O and D release the holder's lock that nobody waits for.
    for (int i = 1; i <= high_; ++i) {
        Slot& s = slots_[i - 1];
        if (s.value == value && s.connection == connection && s.waitingConnection.isEmpty()) {
            s = Slot{};
            // high_ drops by one only when its own slot is freed, and it never falls below 1.
            if (i == high_ && high_ > 1)
                --high_;
            return;
        }
    }
}

QStringList OpenLocks::lines() const
{
    QStringList out;
    for (const Slot& s : slots_)
        if (!s.value.isEmpty())
            out << s.date + " \t" + s.user + "(" + s.connection + ")  " + "\t" + s.value + "  " + "\t" + s.waitingUser +
                       "(" + s.waitingConnection + ")  " + s.waitingDate;
    // The extra line tells how many locks could not be placed.
    if (lost_)
        out << QStringLiteral("... %1 more locks: every one of the %2 places was taken").arg(lost_).arg(Slots);
    return out;
}

QStringList statisticLines(const QList<std::pair<QString, qint64>>& minutes)
{
    QStringList out;
    qint64 sum = 0;
    int n = 0;
    for (const auto& [minute, count] : minutes) {
        out << minute + "\t\t\t" + QString::number(count);
        sum += count;
        // A blank line follows every ten minute rows.
        if (++n % 10 == 0)
            out << QString();
    }
    // The total of all counts closes the list.
    out << QString() << QString(42, QLatin1Char('_')) << "  SKUPAJ : " + QString::number(sum);
    return out;
}

}  // namespace admin::lockhistory
