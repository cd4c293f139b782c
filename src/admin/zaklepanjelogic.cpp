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
    SettledCount result;
    result.count = read();
    for (int i = 1; i < maxReadings; ++i) {
        pause();
        const qint64 next = read();
        if (next == result.count) {
            result.settled = true;
            return result;
        }
        result.count = next;
    }
    return result;
}

int jobQueueProcesses(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 1000 ? n : -1;
}

}  // namespace admin::lockserver
