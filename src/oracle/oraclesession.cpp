#include "oracle/oraclesession.h"

#include "oracle/backends.h"
#include "oracle/common/errors.h"
#include "oracle/oracledataset.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

namespace {

std::function<void(bool)>& busyHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

int busyDepth = 0;  // interface thread only

bool onInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

OracleSession::BusyScope::BusyScope() : active_(onInterfaceThread() && busyHook())
{
    if (active_ && busyDepth++ == 0)
        busyHook()(true);
}

OracleSession::BusyScope::~BusyScope()
{
    if (active_ && --busyDepth == 0 && busyHook())
        busyHook()(false);
}

void OracleSession::setBusyCursorHook(std::function<void(bool)> hook) { busyHook() = std::move(hook); }

OracleSession::OracleSession(QObject* parent) : QObject(parent) {}

OracleSession::~OracleSession()
{
    {
        QMutexLocker lock(&runsMutex_);
        while (runs_ > 0) {
            lock.unlock();
            breakExecution();
            lock.relock();
            runsDone_.wait(&runsMutex_, 50);
        }
    }
    try {
        logOff();
    } catch (...) {
    }
}

ora::BackendSession& OracleSession::requireBackend()
{
    if (!backend_)
        ora::raiseError(1012);
    return *backend_;
}

void OracleSession::announce(std::function<void()> emitter)
{
    if (QThread::currentThread() == thread())
        emitter();
    else
        QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

void OracleSession::afterCall()
{
    if (!backend_)
        return;
    closeReleased();
    bool now = false;
    try {
        now = backend_->inTransaction();
        const QString format = backend_->dateFormat();
        QMutexLocker lock(&cacheMutex_);
        dateFormat_ = format;
    } catch (...) {
        return;
    }
    if (inTransaction_.exchange(now) != now)
        announce([this, now] { emit transactionStateChanged(now); });
}

void OracleSession::logOn()
{
    if (isConnected())
        logOff();
    const LogonRequest request = logonRequest();
    std::unique_ptr<ora::BackendSession> session;
    {
        BusyScope busy;
        QMutexLocker lock(&callMutex_);
        session = connect(request);
    }
    adopt(std::move(session));
}

OracleSession::LogonRequest OracleSession::logonRequest() const
{
    LogonRequest request;
    request.info.user = logonUsername_;
    request.info.password = logonPassword_;
    request.info.database = oracle::resolveConnectString(logonDatabase_);
    request.info.mode = connectMode_;
    request.backend = backendOverride_ ? backendOverride_ : &oracle::backendFor(request.info.database);
    return request;
}

std::unique_ptr<ora::BackendSession> OracleSession::connect(const LogonRequest& request)
{
    return request.backend->connect(request.info);
}

void OracleSession::adopt(std::unique_ptr<ora::BackendSession> session)
{
    if (isConnected())
        logOff();
    {
        BusyScope busy;
        QMutexLocker lock(&callMutex_);
        const QString user = session->user();
        const QString format = session->dateFormat();
        {
            QMutexLocker cache(&cacheMutex_);
            user_ = user;
            dateFormat_ = format;
        }
        QMutexLocker ptr(&backendMutex_);
        backend_ = std::move(session);
    }
    inTransaction_ = false;
    announce([this] { emit loggedOn(); });
}

void OracleSession::logOff()
{
    if (!isConnected())
        return;
    std::vector<OracleDataSet*> dataSets;
    {
        QMutexLocker lock(&dataSetsMutex_);
        dataSets = dataSets_;
    }
    for (OracleDataSet* ds : dataSets)
        ds->close();
    std::shared_ptr<ora::BackendSession> session;
    {
        BusyScope busy;
        QMutexLocker lock(&callMutex_);
        closeReleased();
        {
            QMutexLocker ptr(&backendMutex_);
            session = std::move(backend_);
            backend_.reset();
        }
        try {
            if (session)
                session->logoff();
        } catch (const ora::OracleError&) {
            // the session ends either way
        }
    }
    {
        QMutexLocker cache(&cacheMutex_);
        user_.clear();
    }
    if (inTransaction_.exchange(false))
        announce([this] { emit transactionStateChanged(false); });
    announce([this] { emit loggedOff(); });
}

bool OracleSession::isConnected() const
{
    QMutexLocker ptr(&backendMutex_);
    return backend_ != nullptr;
}

QString OracleSession::user() const
{
    QMutexLocker cache(&cacheMutex_);
    return user_;
}

QString OracleSession::dateFormat() const
{
    QMutexLocker cache(&cacheMutex_);
    return dateFormat_;
}

void OracleSession::commit()
{
    call([](ora::BackendSession& s) { s.commit(); });
}

void OracleSession::rollback()
{
    call([](ora::BackendSession& s) { s.rollback(); });
}

bool OracleSession::inTransaction() const
{
    if (callMutex_.tryLock()) {
        bool now = inTransaction_;
        if (backend_)
            now = backend_->inTransaction();
        callMutex_.unlock();
        return now;
    }
    return inTransaction_;
}

void OracleSession::breakExecution()
{
    std::shared_ptr<ora::BackendSession> session;
    {
        QMutexLocker ptr(&backendMutex_);
        session = backend_;
    }
    if (session)
        session->cancel();
}

void OracleSession::enableDbmsOutput(int bufferSize)
{
    call([bufferSize](ora::BackendSession& s) { s.enableOutput(bufferSize); });
}

void OracleSession::disableDbmsOutput()
{
    call([](ora::BackendSession& s) { s.disableOutput(); });
}

std::optional<QString> OracleSession::dbmsOutputLine()
{
    return call([](ora::BackendSession& s) { return s.outputLine(); });
}

QStringList OracleSession::dbmsOutputLines()
{
    return call([](ora::BackendSession& s) {
        QStringList lines;
        while (std::optional<QString> line = s.outputLine())
            lines.append(*line);
        return lines;
    });
}

void OracleSession::applyUpdates(const std::vector<OracleDataSet*>& dataSets, bool commitAfter)
{
    for (OracleDataSet* ds : dataSets)
        ds->applyUpdates();
    if (commitAfter)
        commit();
    for (OracleDataSet* ds : dataSets)
        ds->commitUpdates();
}

void OracleSession::releaseCursor(std::shared_ptr<ora::BackendCursor> cursor)
{
    if (!cursor)
        return;
    // A call of a worker holds the session (a slow read): the interface thread that lets
    // a result go does not wait for it.
    if (!callMutex_.tryLock()) {
        QMutexLocker released(&releasedMutex_);
        released_.push_back(std::move(cursor));
        return;
    }
    if (backend_) {
        try {
            cursor->close();
        } catch (...) {
        }
    }
    cursor.reset();
    closeReleased();
    callMutex_.unlock();
}

void OracleSession::closeReleased()
{
    std::vector<std::shared_ptr<ora::BackendCursor>> cursors;
    {
        QMutexLocker released(&releasedMutex_);
        cursors.swap(released_);
    }
    for (std::shared_ptr<ora::BackendCursor>& c : cursors) {
        try {
            if (backend_)
                c->close();
        } catch (...) {
        }
        c.reset();
    }
}

void OracleSession::beginRun()
{
    QMutexLocker lock(&runsMutex_);
    ++runs_;
}

void OracleSession::endRun()
{
    QMutexLocker lock(&runsMutex_);
    if (--runs_ == 0)
        runsDone_.wakeAll();
}

void OracleSession::attach(OracleDataSet* dataSet)
{
    QMutexLocker lock(&dataSetsMutex_);
    if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
        dataSets_.push_back(dataSet);
}

void OracleSession::detach(OracleDataSet* dataSet)
{
    QMutexLocker lock(&dataSetsMutex_);
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}
