#pragma once
// The history of the semaphore and alarm server (ZAQI_UTIL.ZAQI_LOCK) as the lock console
// reads it, without widgets: a message is a list of tokens, each ended by "#":
//   code # pipe (LOCKn or ALARMn) # user # (not read) # kind # value #
// The print lines, the replay that lists the locks still open and who waits for them,
// and the lines of the per-minute statistic.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace admin::lockhistory {

struct KindValue {
    QString kind;
    QString value;
};
// The last two tokens of a message (the value at most 200 characters); empty for a
// message without "#".
KindValue splitKindValue(const QString& message);

// Token n of a message (from 1); empty when it has fewer.
QString token(const QString& message, int n);

// The text of a message code in the print ("" for AA and codes it does not know).
QString typeText(const QString& message);

// The heading of the print (two lines) and the line of one message.
QStringList printHeading();
QString printLine(const QString& date, const QString& message, const QString& response);

// The codes of the ticked boxes as the history query takes them ("Z#O#D#"), or "*".
QString codes(const QStringList& ticked);

// An hour or minute as two digits ("9" -> "09"), so that minute texts compare in order.
QString twoDigits(const QString& text);

// The locks still open after a replay of the history, in the order it was read.
class OpenLocks {
public:
    static constexpr int Slots = 2000;
    struct Slot {
        QString date, connection, user, value, waitingConnection, waitingUser, waitingDate;
    };
    void replay(const QString& date, const QString& message);
    // One line per open lock, in slot order; a last line when locks were left out
    // because every slot was taken.
    QStringList lines() const;
    const std::vector<Slot>& places() const { return slots_; }
    int highWater() const { return high_; }

private:
    std::vector<Slot> slots_ = std::vector<Slot>(Slots);
    int high_ = 1;  // the highest slot taken so far (from 1)
    int lost_ = 0;  // locks that found no free slot
};

// The statistic: one line per minute with its count, an empty line after every tenth,
// then an empty line, a rule and the total.
QStringList statisticLines(const QList<std::pair<QString, qint64>>& minutes);

}  // namespace admin::lockhistory
