// The script sheet's statement boundaries and result texts without a window.
#include "sqltools/partsqllogic.h"

#include <gtest/gtest.h>

#include "support/qtprint.h"

using namespace scriptsheet;

namespace {

// The statement at the caret as text.
QString at(const QString& text, int caret)
{
    const Range r = statementAt(text, caret);
    return text.mid(r.start, r.length);
}

}  // namespace

TEST(StatementAt, FindsTheStatementBetweenSeparatorLines)
{
    const QString three = "select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual";
    const int second = int(three.indexOf("select 2"));
    const int firstSlash = int(three.indexOf('/'));
    struct Case {
        QString text;
        int caret;
        QString expected;
    };
    const Case cases[] = {
        {three, 0, "select 1 from dual\n"},                      // caret at the start
        {three, second + 3, "\nselect 2 from dual\n"},           // inside the second
        {three, firstSlash, "select 1 from dual\n"},             // at the start of a "/" line
        {three, firstSlash + 1, "\nselect 2 from dual\n"},       // just after the "/"
        {three, int(three.size()), "\nselect 3 from dual"},      // at the end; no "/" after the last
        {"/ first\nselect 1 from dual", 3, "/ first\nselect 1 from dual"},  // a "/" on the first line
        {"a\n /\nb", 0, "a\n /\nb"},                             // an indented "/" is none
        {"a\n/ rest\nb", 7, " rest\nb"},                         // the rest of the "/" line goes on
        {"a\n/\n\n", 4, "\n\n"},                                 // the blank tail
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.text, c.caret), c.expected) << c.text.toStdString() << " @" << c.caret;
}

TEST(StatementAt, PreviousAndNextMoveToTheNeighbours)
{
    const QString three = "select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual";
    const int second = int(three.indexOf("select 2")) + 3;
    EXPECT_EQ(runnableText(at(three, previousCaret(three, second))), "select 1 from dual\n");
    EXPECT_EQ(runnableText(at(three, nextCaret(three, second))), "select 3 from dual");
    // At the ends: the start of the text and its end.
    EXPECT_EQ(previousCaret(three, 2), 0);
    EXPECT_EQ(nextCaret(three, int(three.size()) - 2), int(three.size()));
    // Walking forward visits every statement once and ends at the end of the text.
    QStringList seen;
    int caret = 0;
    for (int guard = 0; guard < 10 && caret < int(three.size()); ++guard) {
        seen << runnableText(at(three, caret)).trimmed();
        caret = nextCaret(three, caret);
    }
    EXPECT_EQ(seen, (QStringList{"select 1 from dual", "select 2 from dual", "select 3 from dual"}));
}

TEST(RunnableText, DropsLeadingBlanksAndLineBreaks)
{
    EXPECT_EQ(runnableText("\n  \tselect 1\nfrom dual\n"), "select 1\nfrom dual\n");
    EXPECT_EQ(runnableText(" \n\n "), "");
    EXPECT_EQ(runnableText(""), "");
}

TEST(ResultTexts, EntryErrorBlockAndResultAsText)
{
    const QString hashes(80, '#'), lines(80, '_'), dashes(53, '-'), rule(80, '-');
    EXPECT_EQ(entryLines("select 1\nfrom dual\n"), (QStringList{hashes, "select 1", "from dual", lines}));
    EXPECT_EQ(errorBlock("ORA-00942: table or view does not exist", "select * from nix"),
              (QStringList{"ERROR:", dashes, "ORA-00942: table or view does not exist", "", "STATEMENT:", dashes,
                           "select * from nix"}));
    EXPECT_EQ(resultHeading({"A", "BB"}), (QStringList{"A   BB   ", rule}));
    EXPECT_EQ(resultHeading({}), (QStringList{"", rule}));
    EXPECT_EQ(rowLine({"1", "x", ""}, "\t"), "1\tx\t");
    EXPECT_EQ(rowLine({"only"}, ";"), "only");
}
