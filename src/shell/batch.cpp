#include "shell/batch.h"

#include <QStringList>
#include <QtGlobal>
#include <algorithm>

namespace shell {

namespace {

QString trimmedLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i);
}

}  // namespace

bool vzemiEnParameter(QString& vrsta, QString& parameter)
{
    parameter.clear();
    QString text = vrsta;
    qsizetype end = -1;
    if (text.startsWith(u'"')) {
        text = trimmedLeft(text.mid(1));
        end = text.indexOf(u'"');
    } else {
        end = text.indexOf(u' ');
    }
    if (end < 0)
        return !vrsta.isEmpty();
    parameter = text.left(end).trimmed().toUpper();
    vrsta = trimmedLeft(text.mid(end + 1));
    return !vrsta.isEmpty();
}

CommandLine splitCommand(const QString& line)
{
    CommandLine c;
    const QString text = line + u' ';
    const qsizetype blank = text.indexOf(u' ');
    c.keyword = text.left(blank).trimmed().toUpper();
    QString rest = text.mid(blank + 1);
    if (vzemiEnParameter(rest, c.p1) && vzemiEnParameter(rest, c.p2))
        vzemiEnParameter(rest, c.p3);
    return c;
}

bool isBatchKeyword(const QString& keyword)
{
    static const QStringList keywords = {
        QStringLiteral("LARGERB"),     QStringLiteral("RESTRICTEDLOGIN"), QStringLiteral("CONNECT"),
        QStringLiteral("OWNER"),       QStringLiteral("SCRIPT"),          QStringLiteral("GRANT"),
        QStringLiteral("COMPARE"),     QStringLiteral("CHECK_TABLES"),    QStringLiteral("SISTEM"),
        QStringLiteral("IZVEDISQL"),   QStringLiteral("REFRESH"),         QStringLiteral("LASTVERSIONCHECK"),
        QStringLiteral("IMPORT"),      QStringLiteral("VERSION"),         QStringLiteral("ERRORS"),
        QStringLiteral("SHOWLOG"),     QStringLiteral("LANGUAGE"),
    };
    return keywords.contains(keyword);
}

QString buildBatchFileName(const QString& path, const QString& prefix, const QString& registrationNumber)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    const QString folder = cut < 0 ? QStringLiteral("a:\\") : path.left(cut + 1);
    QString name = folder + prefix + registrationNumber;
    if (prefix == QLatin1String("DF"))
        name += QStringLiteral("!.txt");
    return name;
}

int closeTimerInterval()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("PLSQLED_CLOSE_TIMER_MS", &ok);
    return ok && ms > 0 && ms < 1000 ? ms : 1000;
}

}  // namespace shell
