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

}  // namespace sim
