#include "support/ocistandin.h"

#include <QFile>

#include <dlfcn.h>

namespace testsupport {

QString ociStandinLibrary() { return QStringLiteral(PLSQLED_OCI_STANDIN); }

void useOciStandin() { qputenv("PLSQLED_OCI_LIBRARY", QFile::encodeName(ociStandinLibrary())); }

namespace {

// A call of the loaded stand-in, or null before it is loaded; with `load` the stand-in
// is loaded first when it is not yet (it stays, as the back end keeps it once loaded).
template <class F>
F standinCall(const char* name, bool load = false)
{
    void* lib = dlopen(QFile::encodeName(ociStandinLibrary()).constData(), RTLD_NOW | (load ? 0 : RTLD_NOLOAD));
    if (!lib)
        return nullptr;
    auto f = reinterpret_cast<F>(dlsym(lib, name));
    if (!load)
        dlclose(lib);  // only drops the reference NOLOAD took
    return f;
}

}  // namespace

sim::ServerHooks* ociStandinHooks(const QString& connectString)
{
    auto hooks = standinCall<sim::ServerHooks* (*)(const char*)>("plsqledStandinHooks");
    return hooks ? hooks(connectString.toUtf8().constData()) : nullptr;
}

void releaseOciStandinServer(const QString& connectString)
{
    if (auto release = standinCall<void (*)(const char*)>("plsqledStandinRelease"))
        release(connectString.toUtf8().constData());
}

void stallOciStandin(const char* call, bool on)
{
    if (auto stall = standinCall<void (*)(const char*, int)>("plsqledStandinStall", true))
        stall(call, on ? 1 : 0);
}

int ociStandinCallsWaiting(const char* call)
{
    auto waiting = standinCall<int (*)(const char*)>("plsqledStandinWaiting");
    return waiting ? waiting(call) : 0;
}

WhileStalled::WhileStalled(const char* call, std::function<void()> then)
    : call_(call), then_(std::move(then)), watchdog_([this] {
          std::unique_lock<std::mutex> lock(m_);
          if (!over_.wait_for(lock, std::chrono::seconds(15), [this] { return ended_; }))
              stallOciStandin(call_, false);
      })
{
    waited_.start();
    connect(&timer_, &QTimer::timeout, this, [this] {
        ++turns;
        const bool due = turns >= 20 && ociStandinCallsWaiting(call_) > 0;
        if (!done_ && (due || waited_.elapsed() > 10000)) {
            done_ = true;
            stalledSeen = due;
            then_();
        }
    });
    timer_.start(5);
}

WhileStalled::~WhileStalled()
{
    {
        std::lock_guard<std::mutex> lock(m_);
        ended_ = true;
    }
    over_.notify_all();
    watchdog_.join();
}

}  // namespace testsupport
