// The macro file: its parse into the main window's tables, the insertion of a macro with
// the clipboard's text, the settings dialog's macro grids, and the menu items every
// editor gets.
#include "shell/macros.h"
#include "shell/maincontext.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"

namespace {

using shell::MacroPages;
using Grid = shell::MacroPages::Grid;

QStringList numbered(const QString& head, int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << head + QString::number(i % 10) << QStringLiteral("body %1").arg(i);
    return lines;
}

TEST(Macros, ParseTablesOfTheFile)
{
    struct Case {
        const char* name;
        QStringList lines;
        QString keys;
        QStringList shortcuts;
        QStringList captions;
        QStringList popups;
    };
    const QString longCaption = QStringLiteral("/") + QString(50, u'c') + QStringLiteral("TAIL");
    const Case cases[] = {
        {"bodies joined by CR LF, empty lines kept, no break after the last",
         {"#s", "select *", "", "from dual", "/Loop", "for r in c loop", "end loop;"},
         "s",
         {"select *\r\n\r\nfrom dual"},
         {"Loop"},
         {"for r in c loop\r\nend loop;"}},
        {"only the key character counts on a # line", {"#kIGNORED", "x"}, "k", {"x"}, {}, {}},
        {"a header without body lines has an empty body", {"#a", "#b", "y"}, "ab", {"", "y"}, {}, {}},
        {"no pop-up macros", {"#a", "x"}, "a", {"x"}, {}, {}},
        {"lines before the first header belong to no macro",
         {"stray", "", "#a", "x"},
         "a",
         {"x"},
         {},
         {}},
        {"a # line without a key takes no slot, nor do its lines",
         {"#a", "1", "#", "lost", "#b", "2"},
         "ab",
         {"1", "2"},
         {},
         {}},
        {"a caption longer than 50 characters is cut", {longCaption, "b"}, "", {}, {QString(50, u'c')}, {"b"}},
        {"shortcut and pop-up macros interleaved",
         {"/P1", "p1", "#x", "x1", "/P2", "p2"},
         "x",
         {"x1"},
         {"P1", "P2"},
         {"p1", "p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const shell::ParsedMacros m = shell::parseMacros(c.lines);
        EXPECT_EQ(m.keys, c.keys);
        EXPECT_EQ(m.shortcuts, c.shortcuts);
        EXPECT_EQ(m.captions, c.captions);
        EXPECT_EQ(m.popups, c.popups);
        EXPECT_EQ(m.ignored, 0);
    }
}

TEST(Macros, MacrosBeyondTheTablesAreIgnoredAndCounted)
{
    QStringList lines = numbered(QStringLiteral("#"), 53) + numbered(QStringLiteral("/Cap"), 27);
    lines << QStringLiteral("trailing line of the dropped pop-up");
    const shell::ParsedMacros m = shell::parseMacros(lines);
    EXPECT_EQ(m.keys.size(), shell::kMaxShortcutMacros);
    EXPECT_EQ(m.shortcuts.size(), shell::kMaxShortcutMacros);
    EXPECT_EQ(m.shortcuts.last(), "body 50");
    EXPECT_EQ(m.popups.size(), shell::kMaxPopupMacros);
    EXPECT_EQ(m.popups.last(), "body 25");
    EXPECT_EQ(m.ignored, 3 + 2);

    MainState state;
    shell::storeMacros(state, m);
    EXPECT_EQ(state.mcUkaz, 50);
    EXPECT_EQ(state.nrMacros, 25);
    EXPECT_EQ(state.mcMacro.size(), 50);
    EXPECT_EQ(state.stMacro.size(), 25);
    EXPECT_EQ(state.mcMacroHeader[24], "Cap5");
}

TEST(Macros, AKeyNamesItsOwnMacro)
{
    MainState state;
    shell::storeMacros(state, shell::parseMacros({"#a", "alpha", "#", "keyless", "#b", "beta", "#a", "second a"}));
    EXPECT_EQ(shell::shortcutMacro(state, u'a'), "alpha");
    EXPECT_EQ(shell::shortcutMacro(state, u'b'), "beta");
    EXPECT_EQ(shell::shortcutMacro(state, u'B'), std::nullopt);  // letter case counts
    EXPECT_EQ(shell::shortcutMacro(state, u'z'), std::nullopt);
}

TEST(Macros, PlaceholderTakesTheClipboardText)
{
    struct Case {
        const char* body;
        const char* clipboard;
        bool newline;
        const char* expected;
    };
    const Case cases[] = {
        {"select * from :?", "abc", false, "select * from abc"},
        {"x.:?", "abc", false, "x.Abc"},
        {":? first", "abc", false, "Abc first"},
        {"a :? b:?", "", false, "a ? b?"},
        {"a :? b:?", "12345678901", false, "a ? b?"},  // 11 characters
        {":?:?", "ab", false, "AbAb"},
        {"a :?", "Zed", false, "a Zed"},
        {"no placeholder", "abc", true, "\rno placeholder\r"},
        {"end :", "abc", false, "end :"},
        // A clipboard text holding the placeholder is put in once and not searched again.
        {"x :? y :?", ":?", false, "x :? y :?"},
        {"x.:?", "a:?", false, "x.A:?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(shell::prepareInsertTemplate(c.newline, QString::fromUtf8(c.body), QString::fromUtf8(c.clipboard),
                                               QStringLiteral("\r")),
                  QString::fromUtf8(c.expected));
    }
}

TEST(Macros, LongBodiesAreNotCut)
{
    const QString tail(30000, u'x');
    EXPECT_EQ(shell::expandPlaceholders(QStringLiteral(":?") + tail + QStringLiteral(" :?"), QStringLiteral("ab")),
              QStringLiteral("Ab") + tail + QStringLiteral(" ab"));
}

TEST(Macros, ClipboardLongerThanTenCharactersIsNotTaken)
{
    EXPECT_EQ(shell::clipboardForMacros(QStringLiteral("0123456789")), "0123456789");
    EXPECT_EQ(shell::clipboardForMacros(QStringLiteral("0123456789A")), "");
}

// --- The settings dialog's grids --------------------------------------------------------------

TEST(Macros, DialogReadAndSaveGiveTheSameFile)
{
    const QStringList file = {"#s", "select *", "", "from dual", "#", "", "/Loop", "for r in c loop", "end loop;",
                              "/Empty", ""};
    MacroPages pages;
    pages.read(file);
    EXPECT_EQ(pages.shortcuts,
              (QList<shell::ShortcutRow>{{"s", "select *\r\n\r\nfrom dual"}, {"", ""}}));
    EXPECT_EQ(pages.popups, (QList<shell::PopupRow>{{"Loop", "for r in c loop\r\nend loop;"}, {"Empty", ""}}));
    EXPECT_EQ(pages.fileLines(), file);
}

TEST(Macros, EveryBodyLineSurvivesTheFile)
{
    // Lines that begin like a header, or like such a line behind its backslash.
    const QString body = QStringList{"begin",     "/* the header */", "/",  "#x",     "#", "\\#not",
                                     "\\/", "\\\\",            "\\x", "\\", "end;"}
                             .join("\r\n");
    MacroPages pages;
    pages.shortcuts = {{"b", body}};
    pages.popups = {{"Block", body}, {"Second", "2"}};
    const QStringList file = pages.fileLines();
    EXPECT_EQ(file.mid(1, 11), (QStringList{"begin", "\\/* the header */", "\\/", "\\#x", "\\#", "\\\\#not",
                                            "\\\\/", "\\\\\\", "\\x", "\\", "end;"}));

    const shell::ParsedMacros parsed = shell::parseMacros(file);
    EXPECT_EQ(parsed.keys, "b");
    EXPECT_EQ(parsed.shortcuts, QStringList{body});
    EXPECT_EQ(parsed.captions, (QStringList{"Block", "Second"}));
    EXPECT_EQ(parsed.popups, (QStringList{body, "2"}));
    MacroPages again;
    again.read(file);
    EXPECT_EQ(again.shortcuts, pages.shortcuts);
    EXPECT_EQ(again.popups, pages.popups);

    // A file written before: a backslash that escapes nothing stays.
    EXPECT_EQ(shell::parseMacros({"/Old", "\\n", "c:\\dir"}).popups, QStringList{"\\n\r\nc:\\dir"});
}

TEST(Macros, DialogGridWithoutMacroWritesAnEmptyHeader)
{
    const MacroPages pages;
    EXPECT_EQ(pages.fileLines(), (QStringList{"#", "", "/", ""}));
}

TEST(Macros, DialogReadOverwritesRowsAndKeepsAGridTheFileDoesNotName)
{
    MacroPages pages;
    pages.read({"#a", "1", "#b", "2", "#c", "3", "/P", "p"});
    pages.read({"stray line", "#x", "9"});
    EXPECT_EQ(pages.shortcuts, (QList<shell::ShortcutRow>{{"x", "9"}}));
    EXPECT_EQ(pages.popups, (QList<shell::PopupRow>{{"P", "p"}}));
}

TEST(Macros, DialogRowsMoveWithTheirBodies)
{
    MacroPages pages;
    pages.read({"/One", "1", "/Two", "2", "/Three", "3"});
    pages.moveRow(Grid::Popups, 2, 0);
    EXPECT_EQ(pages.popups, (QList<shell::PopupRow>{{"Three", "3"}, {"One", "1"}, {"Two", "2"}}));

    EXPECT_TRUE(pages.removeRow(Grid::Popups, 1));
    EXPECT_EQ(pages.popups, (QList<shell::PopupRow>{{"Three", "3"}, {"Two", "2"}}));
    EXPECT_EQ(pages.addRow(Grid::Popups), 2);
    EXPECT_EQ(pages.popups.last(), shell::PopupRow());

    // The last data row of a grid stays.
    EXPECT_FALSE(pages.removeRow(Grid::Shortcuts, 0));
    EXPECT_EQ(pages.rowCount(Grid::Shortcuts), 1);
}

// --- The menu items of the editors -------------------------------------------------------------

TEST(Macros, EveryEditorGetsTheSameItemsAndTheFileIsParsedOnce)
{
    MainContext main;
    main.currMacros = {"#a", "alpha", "/First", "one", "/Second", "two"};
    std::vector<int> clicked;
    QWidget editor1, editor2;
    QMenu menu1, menu2;
    main.preberiMacroTipke(&editor1, &menu1, [&](int i) { clicked.push_back(i); });
    // A changed macro text reaches the editors at the next start only.
    main.currMacros = {"/Other", "x"};
    main.preberiMacroTipke(&editor2, &menu2, [&](int i) { clicked.push_back(10 + i); });

    for (QMenu* menu : {&menu1, &menu2}) {
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->objectName(), "Macro1");
        EXPECT_EQ(menu->actions()[0]->text(), "First");
        EXPECT_EQ(menu->actions()[1]->objectName(), "Macro2");
        EXPECT_EQ(menu->actions()[1]->text(), "Second");
    }
    EXPECT_EQ(menu2.actions()[0]->parent(), &editor2);
    menu1.actions()[1]->trigger();
    menu2.actions()[0]->trigger();
    EXPECT_EQ(clicked, (std::vector<int>{1, 10}));
    EXPECT_EQ(main.stMacro[1], "two");
    EXPECT_EQ(main.mcKeys, "a");
}

TEST(Macros, AFileWithTooManyMacrosSaysSoOnce)
{
    MainContext main;
    main.currMacros = numbered(QStringLiteral("#"), 51);
    testsupport::ScriptedMessages answers{platform::mr::OK};
    QWidget editor;
    QMenu menu;
    main.preberiMacroTipke(&editor, &menu, {});
    main.preberiMacroTipke(&editor, &menu, {});
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_TRUE(answers.shown()[0].text.contains(QStringLiteral("1 of them are ignored")));
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_EQ(main.mcUkaz, 50);
}

TEST(Macros, InsertedTextTakesTheClipboard)
{
    MainContext main;
    QGuiApplication::clipboard()->setText(QStringLiteral("emp"));
    EXPECT_EQ(main.prepareInsertTemplate(true, QStringLiteral("select * from :?")), "\rselect * from emp\r");
    QGuiApplication::clipboard()->setText(QStringLiteral("much too long text"));
    EXPECT_EQ(main.prepareInsertTemplate(false, QStringLiteral("x.:?")), "x.?");
}

}  // namespace
