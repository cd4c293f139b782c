#pragma once
// Users' passwords are kept as salted hashes: "S:" followed by the hex digits of
// SHA-256(salt || upper-cased password) and of the 16 bytes of salt. Passwords match
// without regard to case, as the server's logon always has.
#include <QString>

namespace sim {

class SqliteDb;

// The stored form of a password ("" stays "": a user identified externally).
QString passwordHash(const QString& password);
// Whether a logon's password matches the stored form.
bool passwordMatches(const QString& stored, const QString& given);
// Replaces passwords a database of an earlier build keeps in clear text by their hash.
void hashClearPasswords(SqliteDb& db);

// The passwords of database links, which the server needs again to log on through the
// link: kept sealed with a random key of the database (as Oracle keeps them encrypted,
// never as readable text): "X:" and the hex digits of a 16-byte nonce and of the UTF-8
// password XORed with a stream of SHA-256(key, nonce, block number).
QString sealLinkPassword(SqliteDb& db, const QString& password);
// The password of a stored form; a form of an earlier build (clear text) as it is.
QString openLinkPassword(SqliteDb& db, const QString& stored);
// Seals the link passwords a database of an earlier build keeps in clear text.
void sealClearLinkPasswords(SqliteDb& db);

}  // namespace sim
