// The statements that create a stored object again from what the dictionary keeps of it,
// and the one that compiles it.
#include "shell/objectddl.h"

#include <gtest/gtest.h>

#include "support/qtprint.h"

namespace {

TEST(ObjectDdl, CreationTexts)
{
    const struct {
        QString made;
        QString expected;
    } cases[] = {
        // Source lines as the dictionary keeps them (with their line ends) and without.
        {shell::unitCreation({"PACKAGE BODY PCK IS\n", "  x number;\n", "END;"}),
         "CREATE OR REPLACE PACKAGE BODY PCK IS\r\n  x number;\r\nEND;\r\n"},
        {shell::unitCreation({"procedure p is begin null; end;"}),
         "CREATE OR REPLACE procedure p is begin null; end;\r\n"},
        {shell::unitCreation({}), ""},
        // A trigger without a condition: the header as kept, CR LF, the body.
        {shell::triggerCreation("TRG before insert on T\nfor each row\n", "", "begin null; end;"),
         "CREATE OR REPLACE TRIGGER TRG before insert on T\nfor each row\n\r\nbegin null; end;"},
        // With one, the condition follows the header, so that the trigger fires as before.
        {shell::triggerCreation("TRG before insert on T\nfor each row\n", "new.a > 0", "begin null; end;"),
         "CREATE OR REPLACE TRIGGER TRG before insert on T\nfor each row\r\nWHEN (new.a > 0)\r\nbegin null; end;"},
        {shell::viewCreation("V_A", {}, "select a from t"), "CREATE OR REPLACE VIEW V_A AS select a from t"},
        {shell::viewCreation("V_A", {"X", "low case"}, "select a, b from t"),
         "CREATE OR REPLACE VIEW V_A (X, \"low case\") AS select a, b from t"},
        // Owner and name as a statement writes them, the kind as listed.
        {shell::compileStatement("PROCEDURE", "APP", "P_OK"), "ALTER PROCEDURE APP.P_OK COMPILE "},
        {shell::compileStatement("PACKAGE BODY", "Q T", "pck"), "ALTER PACKAGE \"Q T\".\"pck\" COMPILE BODY"},
        {shell::compileStatement("FUNCTION", "APP", "F--X"), "ALTER FUNCTION APP.\"F--X\" COMPILE "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

}  // namespace
