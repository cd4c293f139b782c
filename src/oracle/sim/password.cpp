#include "oracle/sim/password.h"

#include "oracle/sim/storage/sqlitedb.h"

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

QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), n / 4);
    return bytes;
}

// The database's key for the passwords of its links, made at first use.
QByteArray linkKey(SqliteDb& db)
{
    {
        SqliteStmt st = db.prepare(QStringLiteral("SELECT value FROM sys_meta WHERE key='link_key'"));
        if (st.step())
            return QByteArray::fromHex(st.columnText(0).toLatin1());
    }
    const QByteArray key = randomBytes(32);
    SqliteStmt st = db.prepare(QStringLiteral("INSERT INTO sys_meta VALUES ('link_key', ?1)"));
    st.bindText(0, QString::fromLatin1(key.toHex()));
    st.run();
    return key;
}

// The bytes XORed with a stream of SHA-256(key, nonce, counter) blocks (both ways).
QByteArray keyStream(const QByteArray& key, const QByteArray& nonce, QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); i += 32) {
        const QByteArray block = QCryptographicHash::hash(key + nonce + QByteArray::number(i / 32), QCryptographicHash::Sha256);
        for (qsizetype j = 0; j < 32 && i + j < bytes.size(); ++j)
            bytes[i + j] = char(bytes[i + j] ^ block[j]);
    }
    return bytes;
}

constexpr qsizetype kNonceBytes = 16;

bool isSealed(const QString& stored) { return stored.startsWith(QLatin1String("X:")); }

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

QString sealLinkPassword(SqliteDb& db, const QString& password)
{
    if (password.isEmpty())
        return password;
    const QByteArray nonce = randomBytes(kNonceBytes);
    return QStringLiteral("X:") + QString::fromLatin1((nonce + keyStream(linkKey(db), nonce, password.toUtf8())).toHex().toUpper());
}

QString openLinkPassword(SqliteDb& db, const QString& stored)
{
    if (!isSealed(stored))
        return stored;
    const QByteArray bytes = QByteArray::fromHex(stored.mid(2).toLatin1());
    return QString::fromUtf8(keyStream(linkKey(db), bytes.left(kNonceBytes), bytes.mid(kNonceBytes)));
}

void sealClearLinkPasswords(SqliteDb& db)
{
    std::vector<std::pair<qint64, QString>> clear;
    {
        SqliteStmt st = db.prepare(QStringLiteral(
            "SELECT rowid, password FROM sys_link WHERE password IS NOT NULL AND password<>'' AND password NOT LIKE 'X:%'"));
        while (st.step())
            clear.emplace_back(st.columnInt(0), st.columnText(1));
    }
    for (const auto& [row, password] : clear) {
        SqliteStmt up = db.prepare(QStringLiteral("UPDATE sys_link SET password=?1 WHERE rowid=?2"));
        up.bindText(0, sealLinkPassword(db, password));
        up.bindInt(1, row);
        up.run();
    }
}

}  // namespace sim
