#pragma once
// Tests of the access layer and of the windows run twice, as a fixture parameter: on the
// simulated server reached directly ("sim:memory"), and through the OCI back end over the
// stand-in client library ("ORCL", the stand-in's database sim:memory:ORCL). For test
// programs that link testsim and testoci (which register both back ends).
#include "oracle/sim/server.h"
#include "support/ocistandin.h"

#include <gtest/gtest.h>
#include <string>

namespace testsupport {

enum class Through { Sim, Oci };

// The connect string a test logs on with.
inline QString connectStringFor(Through t)
{
    return t == Through::Sim ? QStringLiteral("sim:memory") : QStringLiteral("ORCL");
}

// Holds the server behind the connect string open, as a shared_ptr to a simulated server
// does, and gives its test hooks; made while a session of it is open.
class ServerHold {
public:
    explicit ServerHold(Through t) : through_(t)
    {
        if (t == Through::Oci) {
            hooks_ = ociStandinHooks(connectStringFor(t));
        } else {
            server_ = sim::Server::find(connectStringFor(t));
            hooks_ = server_ ? &server_->hooks() : nullptr;
        }
    }
    ~ServerHold()
    {
        if (through_ == Through::Oci && hooks_)
            releaseOciStandinServer(connectStringFor(through_));
    }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

    sim::ServerHooks* hooks() const { return hooks_; }
    // The simulated server reached directly; null through OCI.
    const std::shared_ptr<sim::Server>& server() const { return server_; }

private:
    Through through_;
    std::shared_ptr<sim::Server> server_;
    sim::ServerHooks* hooks_ = nullptr;
};

// Names the instances of a parameterised suite "Sim" and "Oci".
inline std::string throughName(const ::testing::TestParamInfo<Through>& info)
{
    return info.param == Through::Sim ? "Sim" : "Oci";
}

}  // namespace testsupport
