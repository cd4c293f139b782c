#pragma once
// Holds a session's lock on a thread of its own, as another window's statement does,
// until release() or, at the latest, until a bound passes: a test whose interface thread
// waits for the session then fails instead of waiting for ever.
#include "oracle/oraclesession.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace testsupport {

class SessionHolder {
public:
    explicit SessionHolder(OracleSession& session, int boundMs = 10000)
        : thread_([this, &session, boundMs] {
              session.call([&](ora::BackendSession&) {
                  holding_ = true;
                  QElapsedTimer clock;
                  clock.start();
                  while (!release_ && !(timedOut_ = clock.elapsed() > boundMs))
                      QThread::msleep(2);
                  return 0;
              });
          })
    {
        QElapsedTimer clock;
        clock.start();
        while (!holding_ && clock.elapsed() < 10000)
            QThread::msleep(1);
        EXPECT_TRUE(holding_);
    }
    ~SessionHolder() { release(); }
    // Lets the session go; false when the bound had passed before (the interface thread
    // waited for the session meanwhile).
    bool release()
    {
        release_ = true;
        if (thread_.joinable())
            thread_.join();
        return !timedOut_;
    }
    bool holding() const { return holding_ && !release_ && !timedOut_; }

private:
    std::atomic<bool> holding_{false}, release_{false}, timedOut_{false};
    std::thread thread_;
};

}  // namespace testsupport
