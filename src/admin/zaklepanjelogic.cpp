#include "admin/zaklepanjelogic.h"

namespace admin::lockserver {

int connectionNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString connectionBind(const QString& text, bool alarm)
{
    const QString n = QString::number(connectionNumber(text));
    return alarm ? QStringLiteral("ALARM") + n : n;
}

SettledCount settledCount(const std::function<qint64()>& read, int maxReadings,
                          const std::function<void()>& pause)
{
    CountSettling settling(maxReadings);
    while (!settling.take(read()))
        pause();
    return settling.result();
}

bool CountSettling::take(qint64 reading)
{
    ++readings_;
    if (readings_ > 1 && reading == result_.count) {
        result_.settled = true;
        return true;
    }
    result_.count = reading;
    return readings_ >= maxReadings_;
}

int jobQueueProcesses(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 1000 ? n : -1;
}

}  // namespace admin::lockserver
