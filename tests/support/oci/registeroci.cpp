// Test programs that run the access layer through the OCI back end link this object: it
// becomes the back end of every connect string no other back end serves, over the
// stand-in client library (unless PLSQLED_OCI_LIBRARY names another).
#include "oracle/backends.h"
#include "oracle/oci/ocibackend.h"
#include "support/ocistandin.h"

namespace {

const bool registered = [] {
    if (qEnvironmentVariableIsEmpty("PLSQLED_OCI_LIBRARY"))
        testsupport::useOciStandin();
    oracle::registerDefaultBackend(oci::backend());
    return true;
}();

}  // namespace
