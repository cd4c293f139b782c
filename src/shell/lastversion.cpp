#include "shell/lastversion.h"

#include "shell/settings.h"

namespace shell {

namespace {

// How much of the entries after a replaced one is kept.
constexpr qsizetype kKeptTail = 200;

QString keyOf(const QString& alias, const QString& user)
{
    return (u'#' + alias + u'/' + user + u'/').toUpper();
}

}  // namespace

std::optional<QString> withLastVer(const QString& list, const QString& alias, const QString& user, const QString& ver)
{
    const QString upper = list.toUpper();
    const QString key = keyOf(alias, user);
    const QString entry = key + ver + u'#';
    if (upper.contains(entry))
        return std::nullopt;
    const qsizetype at = upper.indexOf(key);
    if (at < 0)
        return list + entry;
    // The entries after the old one; a tail longer than the limit loses its last
    // entries whole, so that no half entry is left behind.
    const qsizetype end = upper.indexOf(u'#', at + key.size());
    QString tail = end < 0 ? QString() : upper.mid(end + 1);
    if (tail.size() > kKeptTail) {
        const qsizetype lastWhole = tail.lastIndexOf(QStringLiteral("##"), kKeptTail - 1);
        tail = lastWhole < 0 ? QString() : tail.left(lastWhole + 1);
    }
    return upper.left(at) + tail + entry;
}

QString lastVerOf(const QString& list, const QString& alias, const QString& user)
{
    const QString upper = list.toUpper();
    const QString key = keyOf(alias, user);
    const qsizetype at = upper.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    const qsizetype end = upper.indexOf(u'#', start);
    return end < 0 ? upper.mid(start) : upper.mid(start, end - start);
}

bool ShraniLastVer(MainState& state, const QString& ver)
{
    const std::optional<QString> list = withLastVer(state.currLastVer, state.connServer, state.connUser, ver);
    if (!list)
        return true;
    state.currLastVer = *list;
    if (writeLastVer(state.currLastVer))
        return true;
    reportSettingsNotWritten();
    return false;
}

QString GetLastVer(const MainState& state) { return lastVerOf(state.currLastVer, state.connServer, state.connUser); }

}  // namespace shell
