// The statements of the invalid-objects window, without a window.
#include "sqltools/errorslogic.h"

#include <gtest/gtest.h>

#include "support/qtprint.h"

namespace {

using namespace invalidobjects;

TEST(ErrorsLogic, CompileAndDropStatements)
{
    const struct {
        const char* type;  // as listed
        const char* name;
        const char* compile;
        const char* drop;
    } cases[] = {
        {"PACKAGE     ", "PCK", "ALTER PACKAGE VLMR.PCK COMPILE PACKAGE", "DROP PACKAGE VLMR.PCK"},
        {"PACKAGE BODY     ", "PCK", "ALTER PACKAGE VLMR.PCK COMPILE BODY", "DROP PACKAGE BODY VLMR.PCK"},
        {"VIEW", "V_A", "ALTER VIEW VLMR.V_A COMPILE ", "DROP VIEW VLMR.V_A"},
        {"TRIGGER", "T#1", "ALTER TRIGGER VLMR.T#1 COMPILE ", "DROP TRIGGER VLMR.T#1"},
        {"FUNCTION", "F$", "ALTER FUNCTION VLMR.F$ COMPILE ", "DROP FUNCTION VLMR.F$"},
        {"PROCEDURE", "P1", "ALTER PROCEDURE VLMR.P1 COMPILE ", "DROP PROCEDURE VLMR.P1"},
        // A name that is no ordinary identifier reaches the server quoted.
        {"PROCEDURE", "Mixed Case", "ALTER PROCEDURE VLMR.\"Mixed Case\" COMPILE ",
         "DROP PROCEDURE VLMR.\"Mixed Case\""},
        {"VIEW", "A\"B", "ALTER VIEW VLMR.\"A\"\"B\" COMPILE ", "DROP VIEW VLMR.\"A\"\"B\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compileStatement(c.type, "VLMR", c.name), c.compile);
        EXPECT_EQ(dropStatement(c.type, "VLMR", c.name), c.drop);
    }
    EXPECT_EQ(compileStatement("VIEW", "vlmr x", "V"), "ALTER VIEW \"vlmr x\".V COMPILE ");
}


}  // namespace
