// The Oracle value rules the server applies per row: one line per figure, the time of a
// million calls.
#include "oracle/common/datetime.h"
#include "oracle/common/numformat.h"
#include "oracle/common/number.h"
#include "oracle/common/strings.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

// The number of calls each figure times, so the printed time is per million calls.
constexpr int kRows = 1000000;

// Each call's result, a size or a number, is added into a sum that is printed beside the time, so
// every call's result is used.
template <class F>
void figure(const char* name, F&& perRow)
{
    QElapsedTimer t;
    t.start();
    qint64 sink = 0;
    for (int i = 0; i < kRows; ++i)
        sink += perRow(i);
    std::printf("%-40s %8.1f ms per million (%lld)\n", name, double(t.nsecsElapsed()) / 1e6, static_cast<long long>(sink));
}

}  // namespace

int main()
{
    using namespace ora;
    // The factor is widened to 64 bits first: at i = 999,999 the product is 7,918,992,081, past
    // the range of int.
    figure("numberText(integer)", [](int i) { return numberText(Value::integer(i * 7919LL)).size(); });
    figure("numberText(real)", [](int i) { return numberText(Value::real(i / 7.0)).size(); });
    figure("parseNumber", [](int i) {
        static const QString texts[] = {"12", "-3.25", "1e3", "123456.789"};
        return parseNumber(texts[i % 4]).asInteger();
    });
    figure("toCharNumber '999,999.99'", [](int i) { return toCharNumber(Value::real(i / 3.0), "999,999.99").size(); });
    const DateTime base = DateTime::fromParts(2020, 1, 1);
    figure("toCharDate 'DD.MM.YYYY HH24:MI:SS'", [&](int i) {
        // Steps of 97 seconds carry the last call 96,999,903 seconds, about 1,123 days, past the
        // base date.
        return toCharDate(DateTime::fromSeconds(base.seconds() + i * 97LL), "DD.MM.YYYY HH24:MI:SS").size();
    });
    figure("toCharDate 'DD-MON-RR'", [&](int i) {
        return toCharDate(DateTime::fromSeconds(base.seconds() + i * 97LL), "DD-MON-RR").size();
    });
    figure("toDate 'DD.MM.YYYY'", [&](int i) {
        static const QString texts[] = {"05.03.2020", "31.12.1999", "1.1.2000"};
        // Only the lowest bit of the parsed date goes into the sum.
        return toDate(texts[i % 3], "DD.MM.YYYY", base).seconds() & 1;
    });
    figure("like '%OT%'", [](int i) { return qint64(like(i % 2 ? "SCOTT" : "SYSTEM", "%OT%")); });
    figure("substr/instr", [](int i) {
        static const QString s = "select *\nfrom dual";
        // Counting from 1, the line break is at 9, so substr takes the 8 characters of the first
        // line.
        return substr(s, 1, instr(s, "\n") - 1).size() + i % 2;
    });
    return 0;
}
