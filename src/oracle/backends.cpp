#include "oracle/backends.h"

#include "oracle/common/errors.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <utility>
#include <vector>

namespace oracle {

namespace {

// Where no back end serves a connect string: nothing resolves.
class NoBackend : public ora::Backend {
public:
    std::unique_ptr<ora::BackendSession> connect(const ora::LogonInfo&) override
    {
        ora::raiseError(12154);
    }
};

struct Registry {
    QMutex mutex;
    std::vector<std::pair<ServesConnectString, ora::Backend*>> backends;
    ora::Backend* fallback = nullptr;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

void registerBackend(ServesConnectString serves, ora::Backend& backend)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.backends.emplace_back(std::move(serves), &backend);
}

void registerDefaultBackend(ora::Backend& backend)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.fallback = &backend;
}

QString resolveConnectString(const QString& logonDatabase)
{
    if (logonDatabase.trimmed().compare(QLatin1String(kDemoService), Qt::CaseInsensitive) == 0) {
        const QString folder = platform::dataDir();
        QDir().mkpath(folder);
        // The demo's data files lie in D:\ORADATA\DEMO (DBA_DATA_FILES), on this machine:
        // the drive is there, so the system check measures its free space.
        QDir().mkpath(platform::localPath(QStringLiteral("D:\\ORADATA\\DEMO")));
        return QStringLiteral("sim:") + folder + QStringLiteral("/demo.db");
    }
    return logonDatabase;
}

ora::Backend& backendFor(const QString& connectString)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    for (const auto& [serves, backend] : r.backends)
        if (serves(connectString))
            return *backend;
    if (r.fallback)
        return *r.fallback;
    static NoBackend none;
    return none;
}

QStringList tnsAliases(const QString& text)
{
    QStringList aliases;
    const int n = int(text.size());
    int i = 0;
    QString key;
    while (i < n) {
        const QChar c = text[i];
        if (c == '#') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c != '=') {
            key += c;
            ++i;
            continue;
        }
        // The entry's value: a parenthesised description, or the rest of the line.
        ++i;
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (i < n && text[i] == '(') {
            int depth = 0;
            while (i < n) {
                if (text[i] == '#') {
                    while (i < n && text[i] != '\n')
                        ++i;
                    continue;
                }
                if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            while (i < n && text[i] != '\n')
                ++i;
        }
        for (const QString& part : key.split(',')) {
            const QString alias = part.trimmed();
            if (!alias.isEmpty() && alias.compare(QLatin1String("IFILE"), Qt::CaseInsensitive) != 0)
                aliases.append(alias);
        }
        key.clear();
    }
    return aliases;
}

QStringList netServiceNames()
{
    QStringList names{QString::fromLatin1(kDemoService)};
    const QString tnsAdmin = qEnvironmentVariable("TNS_ADMIN");
    if (!tnsAdmin.isEmpty()) {
        QFile file(QDir(tnsAdmin).filePath(QStringLiteral("tnsnames.ora")));
        if (file.open(QIODevice::ReadOnly))
            for (const QString& alias : tnsAliases(QString::fromUtf8(file.readAll())))
                names.append(alias.toUpper());
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

}  // namespace oracle
