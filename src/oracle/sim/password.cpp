#include "oracle/sim/password.h"

#include "oracle/sim/sqlitedb.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <utility>
#include <vector>

namespace sim {

namespace {

constexpr qsizetype kSaltBytes = 16;
constexpr qsizetype kHashHex = 64;

QByteArray digest(const QByteArray& salt, const QString& password)
{
    return QCryptographicHash::hash(salt + password.toUpper().toUtf8(), QCryptographicHash::Sha256);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("S:")) && stored.size() == 2 + kHashHex + 2 * kSaltBytes;
}

}  // namespace

QString passwordHash(const QString& password)
{
    if (password.isEmpty())
        return QString();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return QStringLiteral("S:") + QString::fromLatin1((digest(salt, password) + salt).toHex().toUpper());
}

bool passwordMatches(const QString& stored, const QString& given)
{
    if (!isHash(stored))
        return stored.compare(given, Qt::CaseInsensitive) == 0;
    const QByteArray bytes = QByteArray::fromHex(stored.mid(2).toLatin1());
    const QByteArray want = bytes.left(kHashHex / 2);
    const QByteArray got = digest(bytes.mid(kHashHex / 2), given);
    // Compared in full, whatever differs first.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < want.size(); ++i)
        diff |= uchar(want[i] ^ got[i]);
    return want.size() == got.size() && diff == 0;
}

void hashClearPasswords(SqliteDb& db)
{
    std::vector<std::pair<qint64, QString>> clear;
    {
        SqliteStmt st = db.prepare(QStringLiteral(
            "SELECT user_id, password FROM sys_user WHERE password IS NOT NULL AND password<>'' "
            "AND NOT (password LIKE 'S:%' AND length(password)=98)"));
        while (st.step())
            clear.emplace_back(st.columnInt(0), st.columnText(1));
    }
    for (const auto& [id, password] : clear) {
        SqliteStmt up = db.prepare(QStringLiteral("UPDATE sys_user SET password=?1 WHERE user_id=?2"));
        up.bindText(0, passwordHash(password));
        up.bindInt(1, id);
        up.run();
    }
}

}  // namespace sim
