#include "support/window/windowfixture.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <mutex>

namespace testsupport {

QWidget* TestContext::showToolWindow(const QString& className, const shell::WindowRequest& request)
{
    opened.emplace_back(className, request);
    return MainContext::showToolWindow(className, request);
}

void WindowTest::SetUp()
{
    TempFolders::SetUp();
    main = std::make_unique<TestContext>();
    logOn(*main->osOracle);
    main->connUser = QStringLiteral("SYSTEM");
    main->connServer = QStringLiteral("sim:memory");
    main->setSharedTexts();
    server = sim::Server::find(QStringLiteral("sim:memory"));
    ASSERT_TRUE(server);
}

void WindowTest::TearDown()
{
    for (const QPointer<QWidget>& w : std::as_const(windows_))
        delete w.data();
    if (server) {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().blockUntilCancelled.reset();
        server->hooks().faults.clear();
    }
    server.reset();
    main.reset();
    TempFolders::TearDown();
}

void WindowTest::logOn(OracleSession& session, const QString& user, const QString& password)
{
    session.setLogonUsername(user);
    session.setLogonPassword(password);
    session.setLogonDatabase(QStringLiteral("sim:memory"));
    session.logOn();
}

void WindowTest::sql(const QString& text)
{
    OracleQuery q(main->osOracle);
    q.setSql(text);
    q.execute();
}

QList<QStringList> WindowTest::rowsOf(const QString& query)
{
    OracleSession other;
    logOn(other);
    OracleDataSet ds(&other);
    ds.setSql(query);
    ds.open();
    QList<QStringList> rows;
    for (; !ds.eof(); ds.next()) {
        QStringList row;
        for (int c = 0; c < ds.fieldCount(); ++c)
            row << ds.field(c).asString();
        rows << row;
    }
    return rows;
}

QStringList WindowTest::statements()
{
    std::lock_guard<std::mutex> g(server->hooks().m);
    QStringList out;
    for (const auto& e : server->hooks().log)
        out << e.sql;
    server->hooks().log.clear();
    return out;
}

void WindowTest::blockStatements(const QString& pattern)
{
    std::lock_guard<std::mutex> g(server->hooks().m);
    server->hooks().blockUntilCancelled = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

bool WindowTest::received(const QString& pattern)
{
    std::lock_guard<std::mutex> g(server->hooks().m);
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    for (const auto& e : server->hooks().log)
        if (re.match(e.sql).hasMatch())
            return true;
    return false;
}

QStringList WindowTest::memoLines(const QPlainTextEdit* memo)
{
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace testsupport
