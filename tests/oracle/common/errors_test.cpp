/*
 * Tests the error catalogue: errorMessage writes "ORA-" with the code padded to five digits, then
 * the catalogue text with the arguments filled in order; raiseError throws an OracleError carrying
 * the code and the same message; errorText returns the text with its places left as %s. Some codes
 * choose their form by the number of arguments, user codes such as 20001 and 20999 show the
 * caller's text, and a code outside the catalogue yields a fixed "not found" message.
 */
#include "oracle/common/errors.h"

#include <gtest/gtest.h>

using namespace ora;

TEST(ErrorCatalogue, MessagesAreOraclesTexts)
{
    struct Case {
        int code;
        QStringList args;
        const char* message;
    };
    // Code 600 fills eight bracketed slots, leaving those without an argument empty; the 6502
    // argument brings its own leading ": ", so it is appended with no further separator.
    const Case cases[] = {
        {1, {"SCOTT", "PK_EMP"}, "ORA-00001: unique constraint (SCOTT.PK_EMP) violated"},
        {54, {}, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"},
        {904, {"\"FOO\""}, "ORA-00904: \"FOO\": invalid identifier"},
        {942, {}, "ORA-00942: table or view does not exist"},
        {1400, {"\"SCOTT\".\"EMP\".\"EMPNO\""}, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"EMPNO\")"},
        {1722, {}, "ORA-01722: invalid number"},
        {1918, {"BLAKE"}, "ORA-01918: user 'BLAKE' does not exist"},
        {2291, {"SCOTT", "FK_DEPT"}, "ORA-02291: integrity constraint (SCOTT.FK_DEPT) violated - parent key not found"},
        {2292, {"SCOTT", "FK_DEPT"}, "ORA-02292: integrity constraint (SCOTT.FK_DEPT) violated - child record found"},
        {12899, {"\"SCOTT\".\"EMP\".\"ENAME\"", "12", "10"},
         "ORA-12899: value too large for column \"SCOTT\".\"EMP\".\"ENAME\" (actual: 12, maximum: 10)"},
        {6550, {"2", "7", "PLS-00201: identifier 'X' must be declared"},
         "ORA-06550: line 2, column 7:\nPLS-00201: identifier 'X' must be declared"},
        {12154, {}, "ORA-12154: TNS:could not resolve the connect identifier specified"},
        // Forms chosen by the number of arguments.
        {6512, {"4"}, "ORA-06512: at line 4"},
        {6512, {"SCOTT", "PROC", "12"}, "ORA-06512: at \"SCOTT.PROC\", line 12"},
        {6508, {}, "ORA-06508: PL/SQL: could not find program unit being called"},
        {6508, {"SCOTT.PKG"}, "ORA-06508: PL/SQL: could not find program unit being called: \"SCOTT.PKG\""},
        {6502, {": character string buffer too small"},
         "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
        {6502, {}, "ORA-06502: PL/SQL: numeric or value error"},
        {4068, {}, "ORA-04068: existing state of packages has been discarded"},
        {600, {"sqlite", "disk I/O error"},
         "ORA-00600: internal error code, arguments: [sqlite], [disk I/O error], [], [], [], [], [], []"},
        // User errors carry the caller's text.
        {20001, {"Nothing to do"}, "ORA-20001: Nothing to do"},
        {20999, {"x"}, "ORA-20999: x"},
        // Not in the catalogue.
        {99999, {}, "ORA-99999: Message 99999 not found;  product=RDBMS; facility=ORA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorMessage(c.code, c.args), QString::fromUtf8(c.message)) << c.code;
}

TEST(ErrorCatalogue, RaiseThrowsCodeAndMessage)
{
    try {
        // raiseError is expected to throw, so reaching FAIL means it returned normally.
        raiseError(1476);
        FAIL() << "no exception";
    } catch (const OracleError& e) {
        EXPECT_EQ(e.code(), 1476);
        EXPECT_EQ(e.message(), "ORA-01476: divisor is equal to zero");
        // what() yields the same text as message(), including the ORA prefix.
        EXPECT_STREQ(e.what(), "ORA-01476: divisor is equal to zero");
    }
}

TEST(ErrorCatalogue, TextWithoutArgumentsKeepsPlaces)
{
    // Without arguments the places stay as %s.
    EXPECT_EQ(errorText(904), "%s: invalid identifier");
    EXPECT_EQ(errorText(6512), "at line %s");
    // A missing argument fills as empty text.
    EXPECT_EQ(errorText(1, {"SCOTT"}), "unique constraint (SCOTT.) violated");
}
