#pragma once
// Answering the program's dialogs in tests (see platform/messages.h).
//
//   ScriptedMessages answers{6, 7, QString("/tmp/a.sql")};
//   ... run code that asks twice and opens a file ...
//   EXPECT_EQ(answers.shown()[0].text, "Save Changes");
//
// ScriptedMessages answers the dialogs in order from its queue and records every
// dialog shown. A dialog that finds the queue empty fails the test and gets
// Answer::none() (modal result 0, no file), so the code under test goes on
// without blocking. Answers left over when the fixture ends fail the test too.
// The fixture installs itself for its lifetime and puts back what was there.
//
// Outside a ScriptedMessages every test program answers dialogs with a failure
// ("unexpected dialog"); a test that drives a real dialog (whenModalShown) opens
// a RealDialogs scope.
#include <QString>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/messages.h"

class QWidget;

namespace testsupport {

class ScriptedMessages : public platform::MessageAnswerer {
public:
    ScriptedMessages(std::initializer_list<platform::Answer> answers = {});
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void add(const platform::Answer& answer) { answers_.push_back(answer); }
    const std::vector<platform::ShownMessage>& shown() const { return shown_; }
    QStringList texts() const;  // the texts shown, in order
    size_t remaining() const { return answers_.size(); }

    platform::Answer answer(const platform::ShownMessage& shown) override;

private:
    std::deque<platform::Answer> answers_;
    std::vector<platform::ShownMessage> shown_;
    platform::MessageAnswerer* previous_;
};

// Every dialog fails the test ("unexpected dialog") and gets Answer::none().
class UnexpectedDialogs : public platform::MessageAnswerer {
public:
    platform::Answer answer(const platform::ShownMessage& shown) override;
};

// Who answers for the scope's lifetime: no answerer is installed, and the program
// behaves as when a person is there (Attended) or nobody is (Unattended).
class PresenceScope {
public:
    explicit PresenceScope(platform::Presence presence) : previous_(platform::setMessageAnswerer(nullptr))
    {
        platform::setPresence(presence);
    }
    ~PresenceScope()
    {
        platform::setPresence(platform::Presence::Detect);
        platform::setMessageAnswerer(previous_);
    }
    PresenceScope(const PresenceScope&) = delete;
    PresenceScope& operator=(const PresenceScope&) = delete;

private:
    platform::MessageAnswerer* previous_;
};

// Real dialogs for the scope's lifetime (to drive them with whenModalShown): the test
// is the person who answers them, also on the offscreen platform.
class RealDialogs : public PresenceScope {
public:
    RealDialogs() : PresenceScope(platform::Presence::Attended) {}
};

// Nobody there for the scope's lifetime: the program takes the unattended answers
// (platform::unattended()).
class NobodyThere : public PresenceScope {
public:
    NobodyThere() : PresenceScope(platform::Presence::Unattended) {}
};

// Calls `act` with the next modal widget once it is shown (polled every 10 ms
// from the event loop, so call this before the code that opens the dialog). When
// no modal widget appears within timeoutMs the test fails. When the dialog is
// still open timeoutMs after `act` ran, the test fails and the dialog is closed,
// so the test never hangs.
void whenModalShown(std::function<void(QWidget*)> act, int timeoutMs = 5000);

// A short description of a shown dialog for failure messages.
std::string describe(const platform::ShownMessage& shown);

}  // namespace testsupport
