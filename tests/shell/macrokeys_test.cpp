// The long-press macro keys driven with a clock of their own.
#include "shell/macrokeys.h"

#include <QStringList>

#include <functional>
#include <gtest/gtest.h>

namespace {

using shell::MacroKeys;

// What the editor ends up with: characters typed, characters and macros inserted.
struct Editor {
    MacroKeys keys;
    QString text;
    const QString macroKeys = "qw";
    const QStringList macros = {"<Q>", "<W>"};

    void press(QChar c, qint64 ms)
    {
        const MacroKeys::Press p = keys.press(c, macroKeys, ms);
        text += p.typeFirst;
        if (p.macro >= 0)
            text += macros[p.macro];
        if (!p.swallow)
            text += c;
    }
    void release(bool altOrCtrlAlone = false) { text += keys.release(altOrCtrlAlone, macroKeys); }
};

TEST(MacroKeys, ShortPressTypesOnReleaseAndHoldingInsertsTheMacroOnce)
{
    const struct {
        const char* name;
        std::function<void(Editor&)> keys;
        QString text;
    } cases[] = {
        {"short press", [](Editor& e) { e.press('q', 0); e.release(); }, "q"},
        {"repeat before the hold time", [](Editor& e) { e.press('q', 0); e.press('q', 200); e.release(); }, "q"},
        {"held past the hold time",
         [](Editor& e) { e.press('q', 0); e.press('q', 300); e.press('q', 330); e.press('q', 5000); e.release(); },
         "<Q>"},
        {"another macro key while the first is down",
         [](Editor& e) { e.press('q', 0); e.press('w', 50); e.release(); }, "qw"},
        {"the second key held at once brings its macro",
         [](Editor& e) { e.press('q', 0); e.press('w', 50); e.press('w', 80); e.release(); }, "q<W>"},
        {"typing on while a macro key is down", [](Editor& e) { e.press('q', 0); e.press('a', 10); e.release(); }, "qa"},
        {"plain keys", [](Editor& e) { e.press('a', 0); e.release(); e.press('b', 5); e.release(); }, "ab"},
        {"release with Ctrl alone types nothing", [](Editor& e) { e.press('q', 0); e.release(true); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        c.keys(e);
        EXPECT_EQ(e.text, c.text);
        EXPECT_FALSE(e.keys.pending());
    }
}

}  // namespace
