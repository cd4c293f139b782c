#pragma once
// Helpers the benchmark programs share.
#include "oracle/common/backend.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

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

// Processor time of the whole process (every thread, user and system), in seconds. On a
// shared machine it measures the work and not the neighbours' share of the processors.
inline double processSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Processor time of the calling thread, in seconds.
inline double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Monotonic wall time in seconds.
inline double wallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The machine's load average over the last minute, or -1 when unknown.
inline double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readLine().split(' ').value(0).toDouble();
}

// The figures of repeated runs, each with the load average it was taken at.
class Samples {
public:
    void add(double value)
    {
        values_.push_back(value);
        loads_.push_back(loadAverage());
    }
    bool empty() const { return values_.empty(); }
    size_t size() const { return values_.size(); }
    double min() const { return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end()); }
    double max() const { return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end()); }
    double median() const { return medianOf(values_); }
    // "18.2-21.0": the range of load averages the figures were taken at.
    std::string loads() const
    {
        if (loads_.empty())
            return "-";
        char text[48];
        std::snprintf(text, sizeof text, "%.1f-%.1f", *std::min_element(loads_.begin(), loads_.end()),
                      *std::max_element(loads_.begin(), loads_.end()));
        return text;
    }

private:
    static double medianOf(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::vector<double> values_;
    std::vector<double> loads_;
};

// printf into a std::string.
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// The runs of a figure whose smaller value is better (a time, a ratio to its floor), as
// the table shows them: "1.42 x (min 1.38, 7 runs)".
inline std::string lowIsGood(const Samples& s, const char* unit, int decimals = 2)
{
    return format("%.*f %s (min %.*f, %zu runs)", decimals, s.median(), unit, decimals, s.min(), s.size());
}

// The same for a figure whose larger value is better (a rate).
inline std::string highIsGood(const Samples& s, const char* unit, int decimals = 0)
{
    return format("%.*f %s (max %.*f, %zu runs)", decimals, s.median(), unit, decimals, s.max(), s.size());
}

// A row of the table that `make bench` prints after the benchmarks' own lines: what is
// measured, today's figure (the median of the runs first), its floor measured in the
// same runs, the goal, whether the median meets it and the load averages of the runs.
// The line is tab-separated behind "@row" for bench/table.sh to collect.
inline void row(const std::string& figure, const std::string& now, const std::string& floor, const std::string& goal,
                bool met, const std::string& loads)
{
    std::printf("@row\t%s\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), now.c_str(), floor.c_str(), goal.c_str(),
                met ? "yes" : "NO", loads.c_str());
    std::fflush(stdout);
}

}  // namespace bench
