/*
 * Checks user names and passwords and turns them into Oracle statement text for schema and
 * application users, and computes a new registry row's values. Every builder tests its inputs
 * first and returns an empty list or string when a test fails, so a caller can check for empty
 * before running anything.
 */
#include "admin/moreinstalllogic.h"

#include <QRegularExpression>

namespace moreinstall {

bool isIdentifier(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_$#]{0,29}$"));
    // The name is upper-cased before matching, so "ana_1" passes; the pattern allows one letter
    // plus 29 more characters, 30 in all.
    return identifier.match(name.toUpper()).hasMatch();
}

bool isPassword(const QString& password)
{
    if (password.isEmpty() || password.size() > 30)
        return false;
    for (const QChar c : password)
        if (c == u'"' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

NewInstallation newInstallation(std::optional<qint64> greatestIndex, const QString& greatestInstance)
{
    NewInstallation row;
    // A greatest index of 41 gives 42, VTEP42 and KTEP42; an empty table, with no index, gives 1.
    row.userIndex = greatestIndex.value_or(0) + 1;
    row.instance = greatestInstance;
    const QString number = QString::number(row.userIndex);
    row.userName = QStringLiteral("VTEP") + number;
    row.userVlmr = row.userName;
    row.userKornab = QStringLiteral("KTEP") + number;
    return row;
}

QStringList createUserStatements(const QString& user, const QString& password)
{
    if (!isIdentifier(user) || !isPassword(password))
        return {};
    const QString u = user.toUpper();
    return {
        QStringLiteral("CREATE USER ") + u + QStringLiteral(" IDENTIFIED BY \"") + password +
            QStringLiteral("\" default tablespace vlmr_pr  temporary tablespace temp"),
        QStringLiteral("GRANT CONNECT,QPN,DBA TO ") + u,
        QStringLiteral("GRANT EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY,SELECT ANY TABLE,UNLIMITED TABLESPACE,"
                       "UPDATE ANY TABLE,DELETE ANY TABLE, INSERT ANY TABLE, CREATE SEQUENCE, DROP ANY SEQUENCE TO ") +
            u,
    };
}

QStringList applicationUserStatements(const QString& user)
{
    if (!isIdentifier(user))
        return {};
    // Unlike the schema-user statements, the name goes in as given, not upper-cased, and unquoted
    // it also serves as the password.
    return {
        QStringLiteral("create user ") + user + QStringLiteral(" identified by ") + user +
            QStringLiteral(" default tablespace vlmr_pr  temporary tablespace temp"),
        QStringLiteral("grant connect to ") + user,
    };
}

QString alterUserStatement(const QString& user, const QString& password)
{
    if (!isIdentifier(user) || !isPassword(password))
        return {};
    return QStringLiteral("ALTER USER ") + user.toUpper() + QStringLiteral(" IDENTIFIED BY \"") + password +
           QStringLiteral("\"");
}

QString takenOverName(qint64 userIndex, const QString& name)
{
    // Index 7 and "ana" give "V7ANA"; a result over 30 characters, or with a character outside the
    // pattern, gives empty.
    const QString taken = (QStringLiteral("V") + QString::number(userIndex) + name).toUpper();
    return isIdentifier(taken) ? taken : QString();
}

}  // namespace moreinstall
