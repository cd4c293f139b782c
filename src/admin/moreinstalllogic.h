#pragma once
// The hosted installations of ZAQI_UTIL.ZAQI_INSTALATIONS apart from their window: the
// values of a new registry row, and the statements that create an installation's schema
// user or change its password. A user name or password goes into such a statement only
// after it has been checked here, so that no typed text can widen what it does.
#include <QString>
#include <QStringList>

#include <optional>

namespace moreinstall {

// An Oracle user name the statements accept: a letter followed by at most 29 letters,
// digits, "_", "$" or "#" (written in either case; it is used in capitals).
bool isIdentifier(const QString& name);

// A password the statements accept: 1 to 30 characters, none of them a double quote or
// a control character (it goes into the statement in double quotes).
bool isPassword(const QString& password);

// What a new row of the registry gets from the greatest index and instance of the rows
// already there (absent in an empty table).
struct NewInstallation {
    qint64 userIndex = 1;
    QString instance;
    QString userName;    // "VTEP" followed by the index
    QString userVlmr;    // the same
    QString userKornab;  // "KTEP" followed by the index
};
NewInstallation newInstallation(std::optional<qint64> greatestIndex, const QString& greatestInstance);

// The statements that create a schema user with its tablespaces and the rights every
// installation's schema user gets: CREATE USER first, then the two GRANTs. Empty when
// the name or the password is not acceptable.
QStringList createUserStatements(const QString& user, const QString& password);

// The statements that create an application user, whose password is its name: CREATE
// USER, then GRANT CONNECT. Empty when the name is not a user name.
QStringList applicationUserStatements(const QString& user);

// "ALTER USER <user> IDENTIFIED BY "<password>"", or empty when either is not acceptable.
QString alterUserStatement(const QString& user, const QString& password);

// The name an application user of installation `userIndex` gets when it is taken over
// from the installation's own user table: "V", the index and the old name, in capitals.
// Empty when that is not a user name the statements accept.
QString takenOverName(qint64 userIndex, const QString& name);

}  // namespace moreinstall
