// Test programs that log on to the simulated server link this object: its "sim:..."
// connect strings (and DEMO) reach the simulated server, as in the program.
#include "oracle/backends.h"
#include "oracle/sim/simbackend.h"

namespace {

const bool registered = [] {
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    return true;
}();

}  // namespace
