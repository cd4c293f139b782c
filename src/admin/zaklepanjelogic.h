#pragma once
// What the semaphore console computes without a window: the connection number of the
// Connection filter, the filter values bound to the lists of current semaphores and
// alarms, the bounded wait for the old server's semaphore table to settle, and the
// check of a new number of job queue processes.
#include <QString>
#include <functional>

namespace admin::lockserver {

// The Connection filter as a number: 0 (all connections) when it is empty or not a
// whole number.
int connectionNumber(const QString& text);

// The value bound to :conn: the number for the semaphore lists, "ALARM" followed by the
// number for the alarm list ("ALARM0" lists every connection).
QString connectionBind(const QString& text, bool alarm);

// The count of a table that the server fills while we read it: read again until a
// reading equals the one before it, at most maxReadings times, pausing between readings.
struct SettledCount {
    qint64 count = 0;
    bool settled = false;  // false: the count still changed at the last reading
};
SettledCount settledCount(const std::function<qint64()>& read, int maxReadings,
                          const std::function<void()>& pause);

// The same wait a reading at a time, for readings that come one by one (a window's steps).
class CountSettling {
public:
    explicit CountSettling(int maxReadings) : maxReadings_(maxReadings) {}
    // Takes the next reading: true when the count is known (settled, or the last reading
    // the bound allows); false when a pause and another reading are due.
    bool take(qint64 reading);
    const SettledCount& result() const { return result_; }

private:
    int maxReadings_;
    int readings_ = 0;
    SettledCount result_;
};

// The number of job queue processes as typed: a whole number from 0 to 1000, or -1.
int jobQueueProcesses(const QString& text);

}  // namespace admin::lockserver
