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

// The test hooks of the server behind the connect string, while a session of it is open.
inline sim::ServerHooks* hooksFor(Through t)
{
    if (t == Through::Oci)
        return ociStandinHooks(connectStringFor(t));
    const std::shared_ptr<sim::Server> server = sim::Server::find(connectStringFor(t));
    return server ? &server->hooks() : nullptr;
}

// Names the instances of a parameterised suite "Sim" and "Oci".
inline std::string throughName(const ::testing::TestParamInfo<Through>& info)
{
    return info.param == Through::Sim ? "Sim" : "Oci";
}

}  // namespace testsupport
