/*
 * Exercises platform::Editor as a line list, as a caret and offset model in which every line break
 * counts as one character whatever its form, and as a selection that insertion replaces. It also
 * covers round trips through files (encoding detection, CRLF or LF on save), the fixed-width fonts
 * of the SQL lexer, and search and replace both through the editor's own methods and through its
 * Find and Replace dialogs. Expected dialog messages are answered by ScriptedMessages, so no
 * dialog blocks a test.
 */
#include "platform/editor.h"

#include <QFile>
#include <Qsci/qscilexersql.h>
#include <QFontMetrics>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/finddialog.h"
#include "platform/replacedialog.h"
#include "support/scriptedmessages.h"
#include "support/testenv.h"

using platform::Editor;

namespace {

// CR, LF and CRLF each end a line. A final line break adds no empty last line, so "\n" alone is a
// single empty line and "" has no lines at all.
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
        // Indexes past the end or below zero give an empty string instead of failing.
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
    // setLine with an index past the last line changes nothing and adds no lines.
    e.setLine(5, "ignored");
    EXPECT_EQ(e.lines(), QStringList({"select *", "  from vlmr.tabela"}));
    // A text ending in a line break takes the next added line directly after it, with no empty
    // line between.
    e.setText("a\n");
    e.addLine("b");
    EXPECT_EQ(e.textLf(), "a\nb");
    e.setLines({"x", "", "š"});
    EXPECT_EQ(e.textLf(), QString::fromUtf8("x\n\nš"));
    // textLf joins the lines with LF and adds no final break, while textCrLf ends every line with
    // CRLF, the last one included.
    EXPECT_EQ(e.textCrLf(), QString::fromUtf8("x\r\n\r\nš\r\n"));
    e.clear();
    EXPECT_EQ(e.lineCount(), 0);
    EXPECT_EQ(e.textCrLf(), "");
}

TEST(Editor, CaretByLineColumnAndOffset)
{
    Editor e;
    // Character offsets count each CRLF as one character. At a line break charAtCaret gives '\n',
    // and at the very end it gives a null QChar.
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
        // The caret is first moved to 0, so setting the offset has to move it there and cannot
        // leave it in place.
        e.setCaretOffset(0);
        e.setCaretOffset(c.offset);
        EXPECT_EQ(e.caretLine(), c.line) << c.offset;
        EXPECT_EQ(e.caretColumn(), c.column) << c.offset;
    }
    e.setCaret(1, 99);  // beyond the line end: its end
    EXPECT_EQ(e.caretOffset(), 6);
    // An offset beyond the text is clamped to 12, the end of the text.
    e.setCaretOffset(1000);
    EXPECT_EQ(e.caretOffset(), 12);
}

TEST(Editor, SelectionAndInsertion)
{
    Editor e;
    // Offsets: "begin" is 0..4 and the break is 5. The next line starts at 6, so "null;" is 8..12
    // and the "čž" after "-- " starts at 17.
    e.setText(QString::fromUtf8("begin\r\n  null; -- čž\r\nend;"));
    e.setCaretOffset(3);
    EXPECT_EQ(e.selectionStart(), 3);
    EXPECT_EQ(e.selectionLength(), 0);
    e.selectRange(8, 5);
    EXPECT_EQ(e.selectionStart(), 8);
    EXPECT_EQ(e.selectionLength(), 5);
    EXPECT_EQ(e.selectedText(), "null;");
    // After selectRange the caret sits at the end of the selection, 8 + 5 = 13.
    EXPECT_EQ(e.caretOffset(), 13);
    e.selectRange(17, 2);
    EXPECT_EQ(e.selectedText(), QString::fromUtf8("čž"));
    e.insertAtCaret("x\r\ny");  // replaces the selection, caret after it
    EXPECT_EQ(e.textLf(), "begin\n  null; -- x\ny\nend;");
    // The caret lands at 17 + "x" + one break + "y" = 20, because the inserted CRLF also counts as
    // one character.
    EXPECT_EQ(e.caretOffset(), 20);
    e.insertAtCaret("1");
    EXPECT_EQ(e.line(2), "y1");
    EXPECT_EQ(e.caretLine(), 2);
    EXPECT_EQ(e.caretColumn(), 2);
}

using EditorFiles = testsupport::TempFolders;

TEST_F(EditorFiles, LoadAndSaveRoundTrip)
{
    // CRLF line ends and a two-byte UTF-8 character. Loading and saving must give back the same
    // bytes.
    const QByteArray original = "create or replace procedure p is\r\nbegin\r\n  null; -- \xC5\xA1\r\nend;\r\n/\r\n";
    const QString path = writeConfigFile("p.sql", original);
    Editor e;
    ASSERT_TRUE(e.loadFile(path));
    EXPECT_EQ(e.lineCount(), 5);
    EXPECT_EQ(e.line(2), QString::fromUtf8("  null; -- š"));
    // The drive-letter path is saved under drives/c in the test's data folder, and that is where
    // the file is read back.
    ASSERT_TRUE(e.saveFile("C:\\Out\\p.sql"));
    QFile saved(dataDir() + "/drives/c/Out/p.sql");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), original);

    // These bytes are not valid UTF-8, so loadFile decodes them in another 8-bit encoding. Saving
    // with LF then writes UTF-8 with an LF after every line, the last one included.
    const QString cp1250 = writeConfigFile("old.sql", "-- \x9A\x9E\xE8\r\nselect 1 from dual");
    ASSERT_TRUE(e.loadFile(cp1250));
    EXPECT_EQ(e.lines(), QStringList({QString::fromUtf8("-- šžč"), "select 1 from dual"}));
    ASSERT_TRUE(e.saveFile(cp1250, platform::LineEnd::Lf));
    QFile lf(cp1250);
    ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
    EXPECT_EQ(lf.readAll(), QByteArray("-- \xC5\xA1\xC5\xBE\xC4\x8D\nselect 1 from dual\n"));

    // A load that fails returns false and keeps the text that was already loaded.
    EXPECT_FALSE(e.loadFile(configDir() + "/missing.sql"));
    EXPECT_EQ(e.lineCount(), 2);  // unchanged
}

TEST(Editor, CodeAndCommentsAreInAFixedWidthFont)
{
    platform::Editor e;
    // Every character as wide as every other, in each style (comments were in a serif face).
    for (const int style : {QsciLexerSQL::Default, QsciLexerSQL::Keyword, QsciLexerSQL::Comment,
                            QsciLexerSQL::CommentLine, QsciLexerSQL::SingleQuotedString}) {
        // Checks that the font is fixed-width by comparing the advance of a narrow letter with a
        // wide one in each lexer style.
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

namespace {

using platform::SearchOptions;
using testsupport::ScriptedMessages;

// Finds a dialog child by object name. A missing one records a nonfatal failure and yields null.
template <class T>
T* part(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(EditorSearch, FindNextSelectsAndStepsThroughTheMatches)
{
    Editor e;
    // "-- čž" plus its break takes offsets 0..5, and "select x " takes 9 more, so the first "from"
    // starts at 15. By default the search ignores case, so "FROM" matches it.
    e.setText(QString::fromUtf8("-- čž\r\nselect x from t;\r\nselect y from u;"));
    e.setCaretOffset(0);
    const SearchOptions from{"FROM"};
    ASSERT_TRUE(e.findNext(from));
    EXPECT_EQ(e.selectionStart(), 15);  // after the non-ASCII line
    EXPECT_EQ(e.selectedText(), "from");
    ASSERT_TRUE(e.findNext(from));
    EXPECT_EQ(e.caretLine(), 2);
    ASSERT_TRUE(e.findNext(from));  // wraps round
    EXPECT_EQ(e.selectionStart(), 15);
    e.setCaretOffset(3);
    // With the second option set, "frOm" no longer matches "from". A failed search leaves the
    // caret and the selection where they were.
    EXPECT_FALSE(e.findNext({"frOm", true}));
    EXPECT_EQ(e.caretOffset(), 3);  // nothing found: nothing changed
}

TEST(EditorSearch, ReplaceReplacesOnlyAMatchAndReplaceAllIsOneUndoStep)
{
    Editor e;
    e.setText("a := a + b;\nb := a;");
    e.setCaretOffset(0);
    // The third option keeps "a" from matching inside "alpha", as the replaceAll results show.
    const SearchOptions a{"a", false, true};
    // The caret is no match: Replace only finds the first one.
    Editor::ReplaceOutcome r = e.replace(a, "alpha");
    // The first replace finds and selects a match but replaces nothing. Only a replace made while
    // a match is selected writes the text.
    EXPECT_FALSE(r.replaced);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(e.selectionStart(), 0);
    r = e.replace(a, "alpha");
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(e.textLf(), "alpha := a + b;\nb := a;");
    // "alpha := " is 9 characters long, so the next "a" is selected at 9.
    EXPECT_EQ(e.selectionStart(), 9);  // the next match is selected
    EXPECT_EQ(e.replaceAll(a, "alpha"), 2);
    EXPECT_EQ(e.textLf(), "alpha := alpha + b;\nb := alpha;");
    EXPECT_EQ(e.replaceAll(a, "x"), 0);
    // One undo reverses the whole replaceAll, which brings back the text as it stood after the
    // single replace.
    e.undo();
    EXPECT_EQ(e.textLf(), "alpha := a + b;\nb := a;");
}

TEST(EditorSearch, TheFindDialogSearchesTheEditorAndSaysWhenNothingIsFound)
{
    QWidget window;
    window.resize(600, 400);
    auto* e = new Editor(&window);
    e->setGeometry(0, 0, 600, 400);
    window.show();
    // "null" lies at 8 on the second line. The fourth line starts at 19, so its "null" is at 25.
    e->setText("begin\n  null;\nend;\nbegin null; end;");
    e->selectRange(8, 4);  // "null" selected: the dialog proposes it
    platform::FindDialog* find = platform::showFindDialog(e);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    EXPECT_EQ(part<QLineEdit>(find, "edFind")->text(), "null");
    // A second call returns the dialog already open for this editor instead of making a new one.
    EXPECT_EQ(find, platform::showFindDialog(e));  // one per editor
    const QRect editorRect(e->mapToGlobal(QPoint(0, 0)), e->size());
    EXPECT_TRUE(editorRect.intersects(find->frameGeometry())) << "opens over the editor's corner";

    QTest::mouseClick(part<QPushButton>(find, "btFindNext"), Qt::LeftButton);
    EXPECT_EQ(e->selectionStart(), 25);
    // Searching upward from the match at 25 finds the earlier one at 8.
    part<QRadioButton>(find, "rbUp")->setChecked(true);
    QTest::mouseClick(part<QPushButton>(find, "btFindNext"), Qt::LeftButton);
    EXPECT_EQ(e->selectionStart(), 8);

    part<QLineEdit>(find, "edFind")->setText("loop");
    // The not-found notice is answered with OK and recorded, so the click does not block.
    ScriptedMessages answers{platform::mr::OK};
    QTest::mouseClick(part<QPushButton>(find, "btFindNext"), Qt::LeftButton);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "Cannot find \"loop\".");
    EXPECT_EQ(answers.shown()[0].type, platform::DialogType::Notice);
    part<QLineEdit>(find, "edFind")->clear();
    // With an empty search text, Find Next is disabled.
    EXPECT_FALSE(part<QPushButton>(find, "btFindNext")->isEnabled());
}

TEST(EditorSearch, TheReplaceDialogReplacesOneOrAll)
{
    Editor e;
    e.setText("x := 1; y := x; xx := x;");
    e.setCaretOffset(0);
    platform::ReplaceDialog* dialog = platform::showReplaceDialog(&e);
    // With no selection the dialog proposes no text, and Replace All stays disabled until there is
    // something to find.
    EXPECT_EQ(part<QLineEdit>(dialog, "edFind")->text(), "");
    EXPECT_FALSE(part<QPushButton>(dialog, "btReplaceAll")->isEnabled());
    part<QLineEdit>(dialog, "edFind")->setText("x");
    part<QLineEdit>(dialog, "edReplace")->setText("v_x");
    part<QCheckBox>(dialog, "cbWholeWord")->setChecked(true);
    QTest::mouseClick(part<QPushButton>(dialog, "btReplace"), Qt::LeftButton);  // finds the first
    QTest::mouseClick(part<QPushButton>(dialog, "btReplace"), Qt::LeftButton);  // replaces it, finds the next
    EXPECT_EQ(e.textLf(), "v_x := 1; y := x; xx := x;");
    // With whole word on, the next "x" is at 15 ("v_x := 1; y := "). The x's in "xx" are not
    // matched.
    EXPECT_EQ(e.selectionStart(), 15);
    QTest::mouseClick(part<QPushButton>(dialog, "btReplaceAll"), Qt::LeftButton);
    EXPECT_EQ(e.textLf(), "v_x := 1; y := v_x; xx := v_x;");
    EXPECT_EQ(part<QLabel>(dialog, "laResult")->text(), "2 replaced.");

    ScriptedMessages answers{platform::mr::OK};
    part<QLineEdit>(dialog, "edFind")->setText("z");
    QTest::mouseClick(part<QPushButton>(dialog, "btReplaceAll"), Qt::LeftButton);
    EXPECT_EQ(answers.texts(), QStringList({"Cannot find \"z\"."}));
    // When nothing is found, the result label is cleared and a notice is shown.
    EXPECT_EQ(part<QLabel>(dialog, "laResult")->text(), "");
}

}  // namespace
