// The worksheet's texts without a window: stripping, classification, the describe and
// compile-error queries, the error page with its marker and the elapsed time.
#include "sqltools/workshetlogic.h"

#include <gtest/gtest.h>

#include "support/qtprint.h"

using namespace worksheet;

namespace {

TEST(StripLeadingComments, RemovesBlankAndCommentLinesAndCountsThem)
{
    // Each case gives the text, the text left to send, the count of leading lines removed and the
    // count of blanks cut from the front of the first kept line.
    const struct {
        const char* text;
        const char* sent;
        int lines;
        int columns;
    } cases[] = {
        {"select 1 from dual\r\n", "select 1 from dual\r\n", 0, 0},
        {"  \r\n\r\n  select 1\r\n", "select 1\r\n", 2, 2},
        {"-- first\r\nselect 1\r\n", "select 1\r\n", 1, 0},
        {"  -- a\r\n\r\n--b\r\n   select 1 -- stays\r\n", "select 1 -- stays\r\n", 3, 3},
        {"-- only\r\n  \r\n-- comments\r\n", "", 3, 0},
        {"-- no line end", "", 0, 0},
        // Tabs and lone line feeds are no blanks here; a single hyphen is no comment.
        {"\tselect 1", "\tselect 1", 0, 0},
        {"\nselect 1", "\nselect 1", 0, 0},
        {"-1", "-1", 0, 0},
        // A CR takes the character after it along, whatever it is.
        {"\rXselect 1", "select 1", 1, 0},
    };
    // Leading lines are removed only when they end in CR LF; "-- no line end" gives empty text but
    // still counts 0 lines. In the fourth case, three lines ("  -- a", "" and "--b") are dropped,
    // and the three leading blanks of "   select 1" are cut.
    for (const auto& c : cases) {
        const StrippedText s = stripLeadingComments(QString::fromLatin1(c.text));
        EXPECT_EQ(s.text, QString::fromLatin1(c.sent)) << c.text;
        EXPECT_EQ(s.linesRemoved, c.lines) << c.text;
        EXPECT_EQ(s.columnsRemoved, c.columns) << c.text;
    }
}

TEST(ClassifyStatement, TellsDescribeSelectAndOtherStatements)
{
    const struct {
        const char* text;
        StatementKind kind;
        bool select, update, del, insert, editable;
    } cases[] = {
        {"select * from dual", StatementKind::Select, true, false, false, false, false},
        {"SeLeCt t.rowid, t.* from emp t", StatementKind::Select, true, false, false, false, true},
        {"select x.* from emp x where id = 1 --rowid", StatementKind::Select, true, false, false, false, true},
        {"update emp set x = 1", StatementKind::Other, false, true, false, false, false},
        {"DELETE from emp", StatementKind::Other, false, false, true, false, false},
        {"insert into emp values (1)", StatementKind::Other, false, false, false, true, false},
        {"with q as (select 1 from dual) select * from q", StatementKind::Other, false, false, false, false, false},
        {"(select 1 from dual)", StatementKind::Other, false, false, false, false, false},
        {"begin null; end;", StatementKind::Other, false, false, false, false, false},
        {"desc emp", StatementKind::Describe, false, false, false, false, false},
    };
    // In these cases Select is chosen only when the text begins with select in any case, so WITH
    // and a parenthesis give Other. The update, delete and insert flags follow the first word.
    // Editable follows whether the text holds rowid, even inside a trailing comment.
    for (const auto& c : cases) {
        const Statement st = classifyStatement(QString::fromLatin1(c.text));
        EXPECT_EQ(st.kind, c.kind) << c.text;
        EXPECT_EQ(st.lSelect, c.select) << c.text;
        EXPECT_EQ(st.lUpdate, c.update) << c.text;
        EXPECT_EQ(st.lDelete, c.del) << c.text;
        EXPECT_EQ(st.lInsert, c.insert) << c.text;
        EXPECT_EQ(st.editable, c.editable) << c.text;
        // A describe statement's sql is replaced by the dictionary query, while every other kind
        // keeps its text unchanged.
        if (c.kind != StatementKind::Describe) {
            EXPECT_EQ(st.sql, QString::fromLatin1(c.text));
        }
    }
}

TEST(ClassifyStatement, DescribeReadsTheNameAfterDescAndOneBlank)
{
    // The name after desc and its blanks is upper-cased and ends at a blank, a line end or a
    // semicolon. It is split at its first full stop into owner and table, so "a.b.c" gives table
    // 'B.C'. Without a full stop the owner is user, and quotes in the table name are doubled.
    const struct {
        const char* text;
        const char* name;
        const char* condition;
    } cases[] = {
        {"desc vlmr.emp", "VLMR.EMP", "owner='VLMR' and table_name='EMP'"},
        {"DESC   Emp\r\nmore text\r\n", "EMP", "owner=user and table_name='EMP'"},
        {"Desc emp ;", "EMP", "owner=user and table_name='EMP'"},
        {"desc a.b.c", "A.B.C", "owner='A' and table_name='B.C'"},
        {"desc o'x", "O'X", "owner=user and table_name='O''X'"},
    };
    for (const auto& c : cases) {
        const Statement st = classifyStatement(QString::fromLatin1(c.text));
        ASSERT_EQ(st.kind, StatementKind::Describe) << c.text;
        EXPECT_EQ(st.describedName, QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(st.sql, describeSql(QString::fromLatin1(c.condition)).join(QStringLiteral("\r\n"))) << c.text;
    }
    // The condition is placed as it stands between "where " and the column_id ordering on the last
    // of three lines.
    EXPECT_EQ(describeSql(QStringLiteral("owner=user and table_name='EMP'")),
              (QStringList{"select substr(column_name,1,20) column_name,substr(data_type,1,20) data_type,"
                           "decode(data_type,'NUMBER',data_precision,data_length) data_length,"
                           "decode(data_type,'NUMBER',data_scale,null) data_precision,nullable,data_default ",
                           " from all_tab_columns ",
                           "where owner=user and table_name='EMP' order by column_id"}));
}

TEST(CompileErrorSql, FollowsTheServerVersion)
{
    // The test expects version "11" to give the same query as "8", and empty text the same first
    // line as "7".
    const QStringList current = compileErrorSql(QStringLiteral("8"));
    EXPECT_EQ(current, (QStringList{"select  o.name object, e.line line,e.position# position,e.text text",
                                    " from sys.obj$ o, sys.error$ e", " where o.obj#=e.obj#",
                                    " and  o.type# in (4,7,8,9,11,12)", " and o.owner#=userenv('SCHEMAID')",
                                    " and o.mtime >= :trenCas", " order by o.name,line"}));
    EXPECT_EQ(compileErrorSql(QStringLiteral("11")), current);
    // The old query differs in the two columns it reads, position against position# and type
    // against type#; from index 4 on, both queries are the same.
    const QStringList old = compileErrorSql(QStringLiteral("7"));
    EXPECT_EQ(old[0], "select  o.name object, e.line line,e.position position,e.text text");
    EXPECT_EQ(old[3], " and  o.type in (4,7,8,9,11,12)");
    EXPECT_EQ(old.mid(4), current.mid(4));
    EXPECT_EQ(compileErrorSql(QString())[0], old[0]);
}

TEST(ErrorPage, EchoesTheEditorWithAMarkerUnderTheErrorAndSplitsTheMessage)
{
    const QStringList editor{"SELECT *", "FROM DUA X"};
    EXPECT_EQ(errorPageLines(editor, stripLeadingComments("SELECT *\r\nFROM DUA X\r\n"), 2, 6,
                             "ORA-00942: table or view does not exist"),
              (QStringList{"SELECT *", "FROM DUA X", "     ***", "", "", "ORA-00942: table or view does not exist"}));

    // Stripped comment lines and blanks: the marker stays under the line and column sent.
    const QStringList commented{"-- the table", "", "  SELECT * FROM DUA X"};
    EXPECT_EQ(errorPageLines(commented, stripLeadingComments(commented.join("\r\n") + "\r\n"), 1, 15, "ORA-00942"),
              (QStringList{"-- the table", "", "  SELECT * FROM DUA X", "                ***", "", "", "ORA-00942"}));

    // No place: no echo. Line feeds split the message; its last part follows an empty line.
    EXPECT_EQ(errorPageLines(editor, {}, 0, 0, "ORA-06550: line 1\nORA-06512: at line 3"),
              (QStringList{"ORA-06550: line 1", "", "ORA-06512: at line 3"}));
    // A message ending in a line feed leaves an empty last part, and only that part follows the
    // empty line.
    EXPECT_EQ(errorPageLines(editor, {}, 0, 0, "ORA-01013: cancel\n"), (QStringList{"ORA-01013: cancel", ""}));
    // A line past the text: the echo without a marker.
    EXPECT_EQ(errorPageLines(editor, {}, 5, 1, "E"), (QStringList{"SELECT *", "FROM DUA X", "", "", "E"}));
}

TEST(ErrorPage, MarkerCoversTheWordAtTheColumn)
{
    // Each case gives the editor line, the error column counted from 1 and the expected marker.
    const struct {
        const char* line;
        int position;
        const char* marker;
    } cases[] = {
        {"FROM DUA X", 6, "     ***"},
        {"FROM DUA", 6, "     ***"},                          // to the end of the line
        {"a,b", 2, " "},                                      // the rest begins with a delimiter
        {"x", 3, "  "},                                       // nothing left of the line
        {"f(a+b)", 1, "*"},                                   // "(" ends the word
        {"abcdefghijklmnopqrstuvwxyz", 1, "*******************"},  // at most 19
        {"select x", 0, "******"},                            // no column: from the start
    };
    // The marker has one blank for each column before the error, then one star for each character
    // of the word there, up to a delimiter and at most 19. A column past the line's end gives only
    // blanks.
    for (const auto& c : cases)
        EXPECT_EQ(errorMarker(QString::fromLatin1(c.line), c.position), QString::fromLatin1(c.marker))
            << c.line << " @" << c.position;
}

TEST(ElapsedText, HoursAndMinutesOnlyWhenThereAreAnyAndMillisecondsAtTheEnd)
{
    // Each case gives the elapsed milliseconds, the final flag and the expected text.
    const struct {
        qint64 ms;
        bool final;
        const char* text;
    } cases[] = {
        {75500, true, "01:15:500"},
        {75500, false, "01:15"},
        {3725007, true, "01:02:05:07"},
        {3725007, false, "01:02:05"},
        {3000, true, "03:00"},
        {999, false, "00"},
        {60000, true, "01:00:00"},
        {36000000, false, "10:00:00"},
    };
    // Minutes and hours appear only when they are not zero, and the final flag adds milliseconds
    // as a last part. So 3725007 ms is 1 h 2 min 5 s 7 ms, shown as "01:02:05:07", while 999 ms
    // not final shows just seconds: "00".
    for (const auto& c : cases)
        EXPECT_EQ(elapsedText(c.ms, c.final), QString::fromLatin1(c.text)) << c.ms;
}

TEST(ConvertStringConstant, TakesThePiecesBetweenTheQuotes)
{
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"'select *'#$D#$A'from t'", {"select *", "from t"}},
        {"'select *'#$D#$A'from t'#$A'where x = 1'  ", {"select *", "from t", "where x = 1"}},
        {"'a'#$A'b'#$D#$A'c'", {"a", "b", "c"}},  // a #$A before the first #$D#$A comes first
        {"'select *'#$D#$A", {"select *", ""}},
        {"'only'#$D#$Aplain", {"only", "plain"}},  // no quote: the last piece stays whole
    };
    // A separator begins a new line; text between quotes loses its quotes, trailing blanks are
    // dropped, and a last piece without quotes is kept whole.
    for (const auto& c : cases)
        EXPECT_EQ(convertStringConstant(QString::fromLatin1(c.text)), c.lines) << c.text;
    // Without #$D#$A it is no such constant (a #$A alone is not enough).
    EXPECT_EQ(convertStringConstant("'a'#$A'b'"), std::nullopt);
    EXPECT_EQ(convertStringConstant("select * from t"), std::nullopt);
    // No piece is cut, however long.
    const QString longPiece(30000, QLatin1Char('x'));
    EXPECT_EQ(convertStringConstant("'a'#$D#$A'" + longPiece + "'"), (QStringList{"a", longPiece}));
}

TEST(ResultsAsText, TitlesHyphensAndRowsJoinedByTheSeparator)
{
    const QStringList head{">>>", "ID   NAME   ", QString(80, QLatin1Char('-'))};
    // Every result starts with ">>>", a titles line and 80 hyphens, even with no rows.
    EXPECT_EQ(resultsAsText({"ID", "NAME"}, {}, "\t"), head);
    EXPECT_EQ(resultsAsText({"ID", "NAME"}, {{"1", "one"}, {"2", ""}}, "\t"), (head + QStringList{"1\tone", "2\t"}));
    EXPECT_EQ(resultsAsText({"ID", "NAME"}, {{"1", "one"}}, ";"), (head + QStringList{"1;one"}));
    // Values holding the separator, a line break or a quote are quoted.
    EXPECT_EQ(resultsAsText({"ID", "NAME"}, {{"1", "a;b"}, {"2", "two\nlines"}, {"3", "say \"x\""}}, ";"),
              (head + QStringList{"1;\"a;b\"", "2;\"two\nlines\"", "3;\"say \"\"x\"\"\""}));
}

TEST(FileText, Utf16LeIsWrittenWithoutAMarkAndReadBack)
{
    const QString text = QStringLiteral("select 'čšž' from dual\r\n");
    const QByteArray bytes = encodeUtf16Le(text);
    // Two bytes for each character and "s\0" at the very start show that no byte order mark is
    // written.
    EXPECT_EQ(bytes.size(), text.size() * 2);
    EXPECT_EQ(bytes.left(4), QByteArray("s\0e\0", 4));
    // The mode read back tells which encoding the bytes were read in; UTF-8 bytes come back as
    // Plain.
    const FileText back = decodeFileText(bytes);
    EXPECT_EQ(back.text, text);
    EXPECT_EQ(back.mode, TextMode::Utf16Le);

    const FileText plain = decodeFileText(QStringLiteral("select 'č' from dual").toUtf8());
    EXPECT_EQ(plain.text, "select 'č' from dual");
    EXPECT_EQ(plain.mode, TextMode::Plain);
}

TEST(ExplainStatement, KeepsTheLinesSoThatACommentEndsAtItsLine)
{
    // The lines are joined with CR LF, so "-- first" ends at its own line and does not turn the
    // whole statement after the prefix into a comment.
    EXPECT_EQ(explainStatement({"-- first", "select * from t -- all", "where a = 1"}),
              "EXPLAIN PLAN INTO ZAQI_UTIL.ZAQI_PLAN_TABLE FOR -- first\r\nselect * from t -- all\r\nwhere a = 1");
    EXPECT_EQ(explainStatement({"select 1 from dual"}), "EXPLAIN PLAN INTO ZAQI_UTIL.ZAQI_PLAN_TABLE FOR select 1 from dual");
}

}  // namespace
