/*
 * Checks the tokenizer on its own: token types and texts, the reserved flag and original spelling,
 * source positions, and the error raised for bad input. A local helper flattens each token to a
 * type letter plus its text, so a whole token list compares in one expectation. The position test
 * traces line, column, offset and end through a tab, a CRLF break and a non-ASCII letter. The
 * error tests check the code, line and column carried by the thrown error.
 */
#include <QStringList>

#include "oracle/sim/sql/lexer.h"
#include "sqltest.h"

using namespace sqltest;

namespace {

// Tokens as "type:text" ("I" identifier, "Q" quoted identifier, "S" string, "N" national
// string, "9" number, "B" bind, "O" operator, "H" hint), without the End token.
QStringList lex(const QString& text)
{
    // The End token is skipped by the continue, which also skips the append, so each list holds
    // only the real tokens.
    QStringList out;
    for (const Token& t : tokenize(text)) {
        QString type;
        switch (t.type) {
        case TokenType::Identifier: type = t.quoted ? "Q" : "I"; break;
        case TokenType::String: type = "S"; break;
        case TokenType::NString: type = "N"; break;
        case TokenType::Number: type = "9"; break;
        case TokenType::Bind: type = "B"; break;
        case TokenType::Operator: type = "O"; break;
        case TokenType::Hint: type = "H"; break;
        case TokenType::End: continue;
        }
        out << type + ":" + t.text;
    }
    return out;
}

}  // namespace

TEST(Lexer, TokensOfSqlAndPlsql)
{
    struct Case {
        const char* text;
        QStringList tokens;
    };
    // Note that '1..10' lexes as number, range operator, number rather than as a decimal, and
    // 'c(+1)' is no outer-join mark because more than + sits inside the parentheses. Hint text
    // loses its markers and surrounding blanks but keeps its case, and only a comment directly
    // after the first keyword can be a hint, so one after a plain comment is dropped.
    const Case cases[] = {
        // Unquoted names are upper-cased; quoted ones kept; $ and # after the first letter.
        {"select v$session.user# \"Mixed Case\"", {"I:SELECT", "I:V$SESSION", "O:.", "I:USER#", "Q:Mixed Case"}},
        {"čas", {"I:ČAS"}},
        // Strings: '' doubling, national strings, q-quoting with pairs and any delimiter.
        {"'it''s' N'x' n'y' q'[a'b]' Q'{c}' q'!d'!' nq'<e>'", {"S:it's", "N:x", "N:y", "S:a'b", "S:c", "S:d'", "N:e"}},
        {"''", {"S:"}},
        // Numbers, and a range that is not a decimal point.
        {"1 1.5 .5 1e10 1.5E-3 2E+2 10d 10F 1..10", {"9:1", "9:1.5", "9:.5", "9:1e10", "9:1.5E-3", "9:2E+2", "9:10d", "9:10F", "9:1", "O:..", "9:10"}},
        {"1from", {"9:1", "I:FROM"}},
        // Binds, including trigger correlation names.
        {":name :1 :\"Quoted\" :new.col", {"B:NAME", "B:1", "B:Quoted", "B:NEW", "O:.", "I:COL"}},
        {"x:=1", {"I:X", "O::=", "9:1"}},
        // Operators, longest first; the outer-join mark with blanks inside.
        {"a||b != c ^= d <> e ~= f <= g >= h => i ** j @ k % l ; , ( ) . + - * / = < >",
         {"I:A", "O:||", "I:B", "O:!=", "I:C", "O:^=", "I:D", "O:<>", "I:E", "O:~=", "I:F", "O:<=", "I:G",
          "O:>=", "I:H", "O:=>", "I:I", "O:**", "I:J", "O:@", "I:K", "O:%", "I:L", "O:;", "O:,", "O:(",
          "O:)", "O:.", "O:+", "O:-", "O:*", "O:/", "O:=", "O:<", "O:>"}},
        {"a(+) b( + ) c(+1)", {"I:A", "O:(+)", "I:B", "O:(+)", "I:C", "O:(", "O:+", "9:1", "O:)"}},
        {"<<lbl>> x", {"O:<<", "I:LBL", "O:>>", "I:X"}},
        // Comments are skipped; a /*+ or --+ comment right after the first keyword is a hint.
        {"select /*+ INDEX(t i) */ -- c\n a /* b */ from t", {"I:SELECT", "H:INDEX(t i)", "I:A", "I:FROM", "I:T"}},
        {"delete --+ FULL(t)\nt", {"I:DELETE", "H:FULL(t)", "I:T"}},
        {"select a /*+ not a hint */ from t", {"I:SELECT", "I:A", "I:FROM", "I:T"}},
        {"select /* first */ /*+ too late */ a", {"I:SELECT", "I:A"}},
        {"update /*+ x */ t", {"I:UPDATE", "H:x", "I:T"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

TEST(Lexer, ReservedWordsAndOriginalSpelling)
{
    // Reserved is decided per word: rowId is reserved and Nextval is not, a quoted SELECT is a
    // name and not reserved, while an unquoted reserved word is not a name; original keeps the
    // spelling as typed.
    std::vector<Token> t = tokenize("Select rowId Nextval \"SELECT\"");
    EXPECT_TRUE(t[0].reserved);
    EXPECT_EQ(t[0].original, "Select");
    EXPECT_TRUE(t[1].reserved);
    EXPECT_FALSE(t[2].reserved);
    EXPECT_EQ(t[2].original, "Nextval");
    EXPECT_FALSE(t[3].reserved);  // quoted
    EXPECT_TRUE(t[3].isName());
    EXPECT_FALSE(t[0].isName());
    EXPECT_TRUE(isReservedWord("VARCHAR2"));
    EXPECT_FALSE(isReservedWord("VARCHAR3"));
}

TEST(Lexer, PositionsCountCharactersOfTheLine)
{
    // A TAB is one column; lines count from 1; offsets are indexes into the text.
    std::vector<Token> t = tokenize("select\ta,\n  'x'\r\n\tčas :b");
    struct Expect {
        const char* text;
        int line, column, offset, end;
    };
    const Expect expected[] = {
        {"SELECT", 1, 1, 0, 6}, {"A", 1, 8, 7, 8}, {",", 1, 9, 8, 9}, {"x", 2, 3, 12, 15},
        {"ČAS", 3, 2, 18, 21},  {"B", 3, 6, 22, 24},
    };
    // One extra token for End, whose offset of 24 equals the length of the text.
    ASSERT_EQ(t.size(), std::size(expected) + 1);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(t[i].text, expected[i].text);
        EXPECT_EQ(t[i].pos.line, expected[i].line) << i;
        EXPECT_EQ(t[i].pos.column, expected[i].column) << i;
        EXPECT_EQ(t[i].pos.offset, expected[i].offset) << i;
        EXPECT_EQ(t[i].end, expected[i].end) << i;
    }
    EXPECT_TRUE(t.back().is(TokenType::End));
    EXPECT_EQ(t.back().pos.offset, 24);
}

TEST(Lexer, ErrorsStandWhereTheBadTextStarts)
{
    struct Case {
        const char* text;
        int code;
        int line, column;
        const char* message;
    };
    const Case cases[] = {
        {"select ? from dual", 911, 1, 8, "ORA-00911: invalid character"},
        {"select a\n from t where b = &x", 911, 2, 19, nullptr},
        {"select $a", 911, 1, 8, nullptr},
        {"select _a", 911, 1, 8, nullptr},
        {"select a ! b", 911, 1, 10, nullptr},
        {"select : from dual", 911, 1, 8, nullptr},
        {"select 'abc from dual", 1756, 1, 8, "ORA-01756: quoted string not properly terminated"},
        {"select q'[abc] from dual", 1756, 1, 8, nullptr},
        {"select \"abc from dual", 1740, 1, 8, "ORA-01740: missing double quote in identifier"},
        {"select \"\" from dual", 1741, 1, 8, "ORA-01741: illegal zero-length identifier"},
        {"select a /* b", 1742, 1, 10, "ORA-01742: comment not properly terminated"},
        {"select abcdefghij_abcdefghij_abcdefghij from dual", 972, 1, 8, "ORA-00972: identifier is too long"},
        {"select \"abcdefghij abcdefghij abcdefghij\" from dual", 972, 1, 8, nullptr},
        {"select :abcdefghij_abcdefghij_abcdefghij from dual", 972, 1, 8, nullptr},
    };
    for (const Case& c : cases) {
        try {
            tokenize(c.text);
            // Reached only if tokenize returned normally; the case is marked failed and the loop
            // goes on to the next one.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ora::OracleError& e) {
            EXPECT_EQ(e.code(), c.code) << c.text;
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_EQ(e.position(), c.column) << c.text;
            // A null message skips the text check, so for those cases only the code and the
            // position are compared.
            if (c.message) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
    // Thirty characters are allowed.
    EXPECT_NO_THROW(tokenize("abcdefghij_abcdefghij_abcdefgh"));
}
