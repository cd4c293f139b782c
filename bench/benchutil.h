#pragma once
// Helpers the benchmark programs share.
#include "oracle/common/backend.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

namespace bench {

// Runs a statement on a back-end session, fetching a query's rows to the end.
inline void exec(ora::BackendSession& s, const QString& sql, std::vector<ora::Bind> binds = {})
{
    ora::ExecResult r = s.execute(sql, binds);
    if (r.cursor) {
        std::vector<ora::Row> rows;
        while (r.cursor->fetch(1000, rows))
            rows.clear();
    }
}

// Peak resident memory of the process in MB (VmHWM), or -1 when unknown.
inline double peakMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// One line of a benchmark's report: the figure's name, its value and unit, aligned.
inline void figure(const char* name, double value, const char* unit, int decimals = 1, int width = 58)
{
    std::printf("%-*s %10.*f %s\n", width, name, decimals, value, unit);
}

}  // namespace bench
