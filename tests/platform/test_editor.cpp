#include "platform/editor.h"

#include <QFile>
#include <Qsci/qscilexersql.h>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "support/testenv.h"

using platform::Editor;

namespace {

TEST(Editor, LinesAsALineListSeesThem)
{
    Editor e;
    const struct { const char* text; QStringList lines; } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"\n", {""}},
    };
    for (const auto& c : cases) {
        e.setText(c.text);
        EXPECT_EQ(e.lines(), c.lines) << c.text;
        EXPECT_EQ(e.lineCount(), c.lines.size()) << c.text;
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(e.line(i), c.lines[i]) << c.text << " line " << i;
        EXPECT_EQ(e.line(int(c.lines.size())), "") << c.text;
        EXPECT_EQ(e.line(-1), "");
    }
}

TEST(Editor, ChangingLines)
{
    Editor e;
    e.addLine("select *");
    e.addLine("from dual");
    EXPECT_EQ(e.textLf(), "select *\nfrom dual");
    e.setLine(1, "  from vlmr.tabela");
    e.setLine(5, "ignored");
    EXPECT_EQ(e.lines(), QStringList({"select *", "  from vlmr.tabela"}));
    e.setText("a\n");
    e.addLine("b");
    EXPECT_EQ(e.textLf(), "a\nb");
    e.setLines({"x", "", "š"});
    EXPECT_EQ(e.textLf(), QString::fromUtf8("x\n\nš"));
    EXPECT_EQ(e.textCrLf(), QString::fromUtf8("x\r\n\r\nš\r\n"));
    e.clear();
    EXPECT_EQ(e.lineCount(), 0);
    EXPECT_EQ(e.textCrLf(), "");
}

TEST(Editor, CaretByLineColumnAndOffset)
{
    Editor e;
    e.setText(QString::fromUtf8("čšž\r\nab\r\n\r\nlast"));
    // offsets: "čšž" 0..2, break 3, "ab" 4..5, break 6, "" , break 7, "last" 8..11
    const struct { int line, column, offset; QChar at; } cases[] = {
        {0, 0, 0, QChar(0x10D)}, {0, 2, 2, QChar(0x17E)}, {0, 3, 3, QChar(u'\n')}, {1, 1, 5, QChar(u'b')},
        {2, 0, 7, QChar(u'\n')}, {3, 4, 12, QChar()},
    };
    for (const auto& c : cases) {
        e.setCaret(c.line, c.column);
        EXPECT_EQ(e.caretLine(), c.line);
        EXPECT_EQ(e.caretColumn(), c.column);
        EXPECT_EQ(e.caretOffset(), c.offset);
        EXPECT_EQ(e.charAtCaret(), c.at) << c.offset;
        e.setCaretOffset(0);
        e.setCaretOffset(c.offset);
        EXPECT_EQ(e.caretLine(), c.line) << c.offset;
        EXPECT_EQ(e.caretColumn(), c.column) << c.offset;
    }
    e.setCaret(1, 99);  // beyond the line end: its end
    EXPECT_EQ(e.caretOffset(), 6);
    e.setCaretOffset(1000);
    EXPECT_EQ(e.caretOffset(), 12);
}

TEST(Editor, SelectionAndInsertion)
{
    Editor e;
    e.setText(QString::fromUtf8("begin\r\n  null; -- čž\r\nend;"));
    e.setCaretOffset(3);
    EXPECT_EQ(e.selectionStart(), 3);
    EXPECT_EQ(e.selectionLength(), 0);
    e.selectRange(8, 5);
    EXPECT_EQ(e.selectionStart(), 8);
    EXPECT_EQ(e.selectionLength(), 5);
    EXPECT_EQ(e.selectedText(), "null;");
    EXPECT_EQ(e.caretOffset(), 13);
    e.selectRange(17, 2);
    EXPECT_EQ(e.selectedText(), QString::fromUtf8("čž"));
    e.insertAtCaret("x\r\ny");  // replaces the selection, caret after it
    EXPECT_EQ(e.textLf(), "begin\n  null; -- x\ny\nend;");
    EXPECT_EQ(e.caretOffset(), 20);
    e.insertAtCaret("1");
    EXPECT_EQ(e.line(2), "y1");
    EXPECT_EQ(e.caretLine(), 2);
    EXPECT_EQ(e.caretColumn(), 2);
}

using EditorFiles = testsupport::TempFolders;

TEST_F(EditorFiles, LoadAndSaveRoundTrip)
{
    const QByteArray original = "create or replace procedure p is\r\nbegin\r\n  null; -- \xC5\xA1\r\nend;\r\n/\r\n";
    const QString path = writeConfigFile("p.sql", original);
    Editor e;
    ASSERT_TRUE(e.loadFile(path));
    EXPECT_EQ(e.lineCount(), 5);
    EXPECT_EQ(e.line(2), QString::fromUtf8("  null; -- š"));
    ASSERT_TRUE(e.saveFile("C:\\Out\\p.sql"));
    QFile saved(dataDir() + "/drives/c/Out/p.sql");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), original);

    const QString cp1250 = writeConfigFile("old.sql", "-- \x9A\x9E\xE8\r\nselect 1 from dual");
    ASSERT_TRUE(e.loadFile(cp1250));
    EXPECT_EQ(e.lines(), QStringList({QString::fromUtf8("-- šžč"), "select 1 from dual"}));
    ASSERT_TRUE(e.saveFile(cp1250, platform::LineEnd::Lf));
    QFile lf(cp1250);
    ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
    EXPECT_EQ(lf.readAll(), QByteArray("-- \xC5\xA1\xC5\xBE\xC4\x8D\nselect 1 from dual\n"));

    EXPECT_FALSE(e.loadFile(configDir() + "/missing.sql"));
    EXPECT_EQ(e.lineCount(), 2);  // unchanged
}

TEST(Editor, CodeAndCommentsAreInAFixedWidthFont)
{
    platform::Editor e;
    // Every character as wide as every other, in each style (comments were in a serif face).
    for (const int style : {QsciLexerSQL::Default, QsciLexerSQL::Keyword, QsciLexerSQL::Comment,
                            QsciLexerSQL::CommentLine, QsciLexerSQL::SingleQuotedString}) {
        const QFontMetrics metrics(e.sqlLexer()->font(style));
        EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W')) << style;
    }
    EXPECT_EQ(e.sqlLexer()->font(QsciLexerSQL::Comment).family(), e.fontName());
}

TEST(Editor, FontNameChangesTheFamilyOfEveryStyle)
{
    Editor e;
    e.setFontName("DejaVu Sans Mono");
    EXPECT_EQ(e.fontName(), "DejaVu Sans Mono");
    EXPECT_EQ(e.sqlLexer()->font(QsciLexerSQL::Keyword).family(), "DejaVu Sans Mono");
    EXPECT_EQ(e.sqlLexer()->font(QsciLexerSQL::Comment).family(), "DejaVu Sans Mono");
}

}  // namespace
