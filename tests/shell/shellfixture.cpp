/*
 * Test support for the shell tests, built on the simulated server "sim:memory". ServerCode wraps
 * every backend session it connects. SQL matching one of its registered patterns gets a canned
 * reply or error and is recorded; any other SQL goes to the real backend. QuickTimers shortens
 * named timers whenever a top-level window is shown, and CloseWatch records that a window received
 * a Close event. LogonFixture points TNS_ADMIN at the test config folder, maps QPN to the
 * simulated server, logs the admin session on as SYSTEM and empties the statement log. Its
 * TearDown undoes these steps and resets the shared message language and short date format.
 */
#include "shellfixture.h"

#include "oracle/backends.h"
#include "oracle/common/errors.h"
#include "oracle/oraclequery.h"
#include "platform/idialogs.h"
#include "shell/main.h"
#include "shell/maincontext.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "support/scriptedmessages.h"

namespace shelltest {

namespace {

// Cursor over fixed rows. Column types come from the first row: for rows {{"1","a"}}, column 0 is
// NUMBER with size 22 and column 1 VARCHAR2 with size 100. With no rows, every column is VARCHAR2.
class RowsCursor : public ora::BackendCursor {
public:
    RowsCursor(const QStringList& columns, const QList<QStringList>& rows)
    {
        // A column whose first value is a whole number is a NUMBER column.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            ora::ColumnInfo info;
            // Column names are upper-cased, matching how the server reports them.
            info.name = columns[i].toUpper();
            bool number = false;
            rows.value(0).value(i).toLongLong(&number);
            info.type = number ? ora::Type::Number : ora::Type::Varchar2;
            info.size = number ? 22 : 100;
            columns_.push_back(info);
        }
        for (const QStringList& row : rows) {
            ora::Row values;
            for (qsizetype i = 0; i < row.size(); ++i)
                values.push_back(columns_[size_t(i)].type == ora::Type::Number ? ora::Value::integer(row[i].toLongLong())
                                                                               : ora::Value::text(row[i]));
            rows_.push_back(values);
        }
    }
    const std::vector<ora::ColumnInfo>& columns() const override { return columns_; }
    // Appends at most maxRows rows and returns whether any remain. With 3 rows and maxRows 2, the
    // first call gives 2 rows and true, the next gives 1 row and false.
    bool fetch(int maxRows, std::vector<ora::Row>& rows) override
    {
        while (maxRows-- > 0 && next_ < rows_.size())
            rows.push_back(rows_[next_++]);
        return next_ < rows_.size();
    }
    // Skips the remaining rows, so a later fetch returns nothing and false.
    void close() override { next_ = rows_.size(); }

private:
    std::vector<ora::ColumnInfo> columns_;
    std::vector<ora::Row> rows_;
    size_t next_ = 0;
};

// Session wrapper: only execute goes through the ServerCode rules. Every other call forwards
// unchanged to the real backend session.
class Session : public ora::BackendSession {
public:
    Session(ServerCode& code, std::unique_ptr<ora::BackendSession> inner) : code_(code), inner_(std::move(inner)) {}
    ora::ExecResult execute(const QString& sql, std::vector<ora::Bind>& binds) override
    {
        if (auto r = code_.intercept(sql, binds))
            return std::move(*r);
        return inner_->execute(sql, binds);
    }
    void commit() override { inner_->commit(); }
    void rollback() override { inner_->rollback(); }
    bool inTransaction() const override { return inner_->inTransaction(); }
    void cancel() override { inner_->cancel(); }
    void enableOutput(int bufferSize) override { inner_->enableOutput(bufferSize); }
    void disableOutput() override { inner_->disableOutput(); }
    std::optional<QString> outputLine() override { return inner_->outputLine(); }
    QString user() const override { return inner_->user(); }
    QString dateFormat() const override { return inner_->dateFormat(); }
    void logoff() override { inner_->logoff(); }

private:
    // A reference: the ServerCode must outlive every session it created.
    ServerCode& code_;
    std::unique_ptr<ora::BackendSession> inner_;
};

}  // namespace

// New rules are inserted at the front, so for SQL matched by several patterns the most recently
// added rule answers. Matching ignores case.
void ServerCode::answer(const QString& pattern, const Reply& reply)
{
    std::lock_guard<std::mutex> g(m_);
    rules_.insert(rules_.begin(), {QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), reply});
}

std::vector<ServerCode::Call> ServerCode::calls() const
{
    // Returns a copy taken under the lock.
    std::lock_guard<std::mutex> g(m_);
    return calls_;
}

// Each matching call is formatted as "sql [NAME=value,...]"; the SQL text is matched as a
// substring, ignoring case.
QStringList ServerCode::callsOf(const QString& part) const
{
    QStringList out;
    for (const Call& c : calls())
        if (c.sql.contains(part, Qt::CaseInsensitive))
            out << c.sql + " [" + c.binds.join(",") + "]";
    return out;
}

std::unique_ptr<ora::BackendSession> ServerCode::connect(const ora::LogonInfo& logon)
{
    // Connects through the real backend for the logon's database and wraps the result.
    return std::make_unique<Session>(*this, oracle::backendFor(logon.database).connect(logon));
}

std::optional<ora::ExecResult> ServerCode::intercept(const QString& sql, const std::vector<ora::Bind>& binds)
{
    std::lock_guard<std::mutex> g(m_);
    // Only the first matching rule is used. Its call is recorded before an error is raised, so
    // failed calls also show in calls().
    for (const auto& [pattern, reply] : rules_) {
        if (!pattern.match(sql).hasMatch())
            continue;
        Call call{sql, {}};
        for (const ora::Bind& b : binds)
            call.binds << b.name.toUpper() + u'=' + b.value.asText();
        calls_.push_back(call);
        if (reply.error)
            ora::raiseError(reply.error);
        ora::ExecResult r;
        // A reply without columns counts as a PL/SQL block; one with columns yields a query with a
        // RowsCursor over its rows.
        if (reply.columns.isEmpty()) {
            r.kind = ora::ExecResult::Kind::Plsql;
        } else {
            r.kind = ora::ExecResult::Kind::Query;
            r.cursor = std::make_unique<RowsCursor>(reply.columns, reply.rows);
        }
        return r;
    }
    // No rule matched: the caller passes the SQL on to the real session.
    return std::nullopt;
}

// The filter is installed on the whole application, so it sees events of every window created
// while this object lives.
QuickTimers::QuickTimers(const QStringList& names) : names_(names) { qApp->installEventFilter(this); }

QuickTimers::~QuickTimers() { qApp->removeEventFilter(this); }

bool QuickTimers::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only on the Show event of a top-level window. Every listed timer among its children
    // gets the interval kQuick.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        for (QTimer* timer : watched->findChildren<QTimer*>()) {
            if (names_.contains(timer->objectName()) && timer->interval() != kQuick)
                timer->setInterval(kQuick);
        }
    }
    // Returning false lets the event continue normally.
    return false;
}

CloseWatch::CloseWatch(QWidget* window) { window->installEventFilter(this); }

bool CloseWatch::eventFilter(QObject*, QEvent* event)
{
    // Only records the close; returning false lets the window close as usual.
    if (event->type() == QEvent::Close)
        closed = true;
    return false;
}

void LogonFixture::SetUp()
{
    TempFolders::SetUp();
    // The old TNS_ADMIN is kept for TearDown.
    oldTnsAdmin_ = qgetenv("TNS_ADMIN");
    qputenv("TNS_ADMIN", configDir().toUtf8());
    // tnsnames.ora lists QPN and OTHER. TNSNAMES.INI maps the QPN alias to the simulated server
    // used by the tests.
    writeConfigFile("tnsnames.ora", "QPN = (DESCRIPTION = (ADDRESS = (HOST = qpn)))\nOTHER = (DESCRIPTION = ())\n");
    writeConfigFile("TNSNAMES.INI", "[ALIAS]\r\nQPN=sim:memory\r\n");
    logOnSystem(admin);
    server = sim::Server::find("sim:memory");
    // ASSERT stops SetUp if the simulated server was not found.
    ASSERT_TRUE(server);
    // takeStatements switches logging on, so this call also starts logging and empties the log of
    // the logon.
    statements();
}

void LogonFixture::TearDown()
{
    // Logs off before the server reference is dropped.
    admin.logOff();
    server.reset();
    qputenv("TNS_ADMIN", oldTnsAdmin_);
    // Resets the message language and short date format, which would otherwise carry over into the
    // next test.
    setMessageLanguage("ANG");
    shell::setShortDateFormat("DD.MM.YYYY");
    TempFolders::TearDown();
}

// Runs through the admin session; a server error propagates to the caller.
void LogonFixture::run(const QString& sql)
{
    OracleQuery q(&admin);
    q.setSql(sql);
    q.execute();
}

void LogonFixture::createUser(const QString& user, const QString& password, bool dictionary)
{
    // The demo database has its own VLMR, KORNAB and ZAQI_UTIL: the test makes its own.
    try {
        run("drop user " + user + " cascade");
    } catch (const ora::OracleError&) {
    }
    run("create user " + user + " identified by " + password);
    run("grant create session to " + user);
    // Dictionary access is granted only when asked for.
    if (dictionary)
        run("grant select any dictionary to " + user);
}

void logOnSystem(OracleSession& session)
{
    session.setLogonUsername("SYSTEM");
    session.setLogonPassword("MANAGER");
    session.setLogonDatabase("sim:memory");
    session.logOn();
}

QStringList takeStatements(sim::Server& server)
{
    // Logging is switched on and the log read and cleared under the hooks mutex, so entries added
    // meanwhile are neither lost nor returned twice.
    std::lock_guard<std::mutex> g(server.hooks().m);
    server.hooks().logging = true;
    QStringList out;
    for (const auto& e : server.hooks().log)
        out << e.sql;
    server.hooks().log.clear();
    return out;
}

QStringList LogonFixture::statements() { return takeStatements(*server); }

// The handler is registered before tbConnectClick opens the modal logon dialog. It fills user and
// password, selects QPN and clicks Connect.
void LogonFixture::logOn(TfmMain& main, const QString& user, const QString& password)
{
    testsupport::whenModalShown([&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("edUser")->setText(user);
        dialog->findChild<QLineEdit*>("edPassword")->setText(password);
        auto* databases = dialog->findChild<QComboBox*>("cbDatabases");
        databases->setCurrentIndex(databases->findText("QPN"));
        dialog->findChild<QPushButton*>("btConnect")->click();
    });
    main.tbConnectClick();
}

}  // namespace shelltest
