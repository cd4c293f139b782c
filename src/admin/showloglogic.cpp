/*
 * Turns the session log window's filters into the arguments of the log cursor (callOf), supplies
 * the grid's captions and widths, and builds grid rows from the cursor's rows (GridBuilder). In
 * Rows mode each cursor row becomes one grid row. In the two sum modes, consecutive rows of the
 * same user or station fold into one grid row: Count goes up, DateTo moves on, and Time and the
 * five I/O columns are added together.
 */
#include "admin/showloglogic.h"

namespace admin::showlog {

namespace {

// A blank filter becomes "ALL"; any other text becomes a prefix match, e.g. " AB " gives "AB%".
QString pattern(const QString& filter)
{
    const QString text = filter.trimmed();
    return text.isEmpty() ? QStringLiteral("ALL") : text + u'%';
}

// A whole number of the grid, or nothing.
std::optional<qint64> whole(const QString& text)
{
    // Trimmed text must parse whole: "12 " gives 12, while "1.5" or an empty cell give nothing.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

Call callOf(const Filter& filter)
{
    Call call;
    // When both sum boxes are checked, summing per user wins.
    call.mode = filter.sumPerUser ? Mode::PerUser : filter.sumPerStation ? Mode::PerStation : Mode::Rows;
    call.terminate = filter.status;
    call.dateFrom = filter.dateFrom.trimmed();
    const QString inactive = filter.inactiveSince.trimmed();
    // An inactivity date overrides the status, the mode and the start date.
    if (!inactive.isEmpty()) {
        // The users inactive since the date, summed per user.
        call.terminate = QStringLiteral("?");
        call.mode = Mode::PerUser;
        call.dateFrom = inactive;
    }
    call.userIpl = pattern(filter.user);
    call.postaja = pattern(filter.station);
    call.modul = pattern(filter.module);
    // "D" or "N" tells the cursor whether the "#" box is checked.
    call.notEQ = filter.notEqual ? QStringLiteral("D") : QStringLiteral("N");
    call.ord = filter.sort;
    return call;
}

QStringList headings(bool slovenian)
{
    // Both lists have 17 entries, one per Column, and the last (the counter column) has no
    // caption.
    if (slovenian)
        return {QStringLiteral("Štev"),       QStringLiteral("Upor"),      QStringLiteral("OSupor"),
                QStringLiteral("Postaja"),    QStringLiteral("DatumOD"),   QStringLiteral("DatumDO"),
                QStringLiteral("Stat"),       QStringLiteral("Modul(Ver)"), QStringLiteral("Trajanje"),
                QStringLiteral("LoginFrom"),  QStringLiteral("Block_gets"), QStringLiteral("Block_chg"),
                QStringLiteral("Cons_gets"),  QStringLiteral("Cons_chg"),  QStringLiteral("Phy_reads"),
                QStringLiteral("Povezava"),   QString()};
    return {QStringLiteral("Cnt"),        QStringLiteral("User"),       QStringLiteral("OSuser"),
            QStringLiteral("Station"),    QStringLiteral("DateFrom"),   QStringLiteral("DateTO"),
            QStringLiteral("Stat"),       QStringLiteral("Module(Ver)"), QStringLiteral("Time"),
            QStringLiteral("LoginFrom"),  QStringLiteral("Block_gets"), QStringLiteral("Block_chg"),
            QStringLiteral("Cons_gets"),  QStringLiteral("Cons_chg"),   QStringLiteral("Phy_reads"),
            QStringLiteral("Log_conn"),   QString()};
}

const std::array<int, columnCount>& columnWidths()
{
    // Pixel widths, one per Column in enum order.
    static const std::array<int, columnCount> widths = {45, 39, 52, 76, 97, 99, 26, 107, 48,
                                                        102, 54, 53, 53, 51, 47, 64, 64};
    return widths;
}

std::optional<int> GridBuilder::add(const LogRow& row)
{
    // Status "P" marks a session that is still logged in.
    const bool loggedIn = row.terminate == QLatin1String("P");
    // The sums leave out the sessions still logged in.
    if (mode_ != Mode::Rows && loggedIn)
        return std::nullopt;
    // A row only merges into the grid row just before it, so rows of one user that do not arrive
    // next to each other give several grid rows.
    const bool starts = rows_.empty() || mode_ == Mode::Rows
                        || (mode_ == Mode::PerUser && row.iplUser != lastUser_)
                        || (mode_ == Mode::PerStation && row.station != lastStation_);
    if (starts) {
        // Both are stored in every mode; only the one that matches the mode is compared.
        lastUser_ = row.iplUser;
        lastStation_ = row.station;
        QStringList g;
        for (int c = 0; c < columnCount; ++c)
            g << QString();
        g[cCount] = QStringLiteral("1");
        g[cDateFrom] = row.dateFrom;
        g[cDateTo] = row.dateTo;
        g[cTime] = row.time;
        g[cLoginFrom] = row.loginFrom;
        g[cConn] = row.conn;
        g[cCounter] = row.counter;
        switch (mode_) {
        case Mode::Rows:
            g[cStatus] = row.terminate;
            g[cUser] = row.iplUser;
            g[cOsUser] = row.osUser;
            g[cStation] = row.station;
            // Module and version are separated by two spaces.
            g[cModule] = row.module + QStringLiteral("  ") + row.version;
            break;
        case Mode::PerUser:
            g[cUser] = row.iplUser;
            g[cOsUser] = row.osUser;
            break;
        case Mode::PerStation:
            g[cStation] = row.station;
            break;
        }
        // Only Rows mode gets this far with a logged-in row, and its I/O cells stay blank.
        if (!loggedIn)
            for (int i = 0; i < 5; ++i)
                g[cFirstIo + i] = row.io[size_t(i)];
        rows_.push_back(g);
        return std::nullopt;
    }
    // Merged into the grid row before.
    QStringList& g = rows_.back();
    // The number of the merged grid row, counting from 1, which is reported when a sum fails.
    const int number = int(rows_.size());
    g[cCount] = QString::number(g[cCount].toLongLong() + 1);
    // The merged row ends at the latest row's end date.
    g[cDateTo] = row.dateTo;
    // Leaves the cell as it is and answers false when either side is not a whole number.
    auto sum = [&](int column, const QString& value) {
        const std::optional<qint64> a = whole(g[column]), b = whole(value);
        if (!a || !b)
            return false;
        g[column] = QString::number(*a + *b);
        return true;
    };
    // Time "30" plus "15" gives "45". If one side is "x", Count and DateTo are already updated but
    // the I/O sums are skipped, and the row's number is returned.
    if (!sum(cTime, row.time))
        return number;
    for (int i = 0; i < 5; ++i)
        if (!sum(cFirstIo + i, row.io[size_t(i)]))
            return number;
    return std::nullopt;
}

}  // namespace admin::showlog
