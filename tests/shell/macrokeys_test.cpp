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
    // A release that waits, and its settling when the editor's timer runs out.
    void releaseLater(QChar c, qint64 ms) { keys.releaseLater(c, false, ms); }
    void settle() { text += keys.settle(macroKeys); }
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

TEST(MacroKeys, ARepeatThatDoesNotSayItIsOneIsStillARepeat)
{
    // As an X server sends a held key: the first repeat marked, the others a plain
    // release with the press a millisecond later.
    const auto held = [](Editor& e, QChar c, qint64 from, qint64 to) {
        e.press(c, from);
        e.press(c, from + 660);
        for (qint64 ms = from + 700; ms < to; ms += 40) {
            e.releaseLater(c, ms);
            e.press(c, ms + 1);
        }
        e.releaseLater(c, to);
    };
    const struct {
        const char* name;
        std::function<void(Editor&)> keys;
        QString text;
    } cases[] = {
        {"held long", [&](Editor& e) { held(e, 'q', 0, 2000); e.settle(); }, "<Q>"},
        {"a short press types its character when the release settles",
         [](Editor& e) { e.press('q', 0); e.releaseLater('q', 80); e.settle(); }, "q"},
        {"typing on before the release settles", [](Editor& e) {
             e.press('q', 0);
             e.releaseLater('q', 80);
             e.press('a', 85);
             e.releaseLater('a', 150);
             e.settle();
         }, "qa"},
        {"the same key again, by hand", [](Editor& e) {
             e.press('q', 0);
             e.releaseLater('q', 80);
             e.press('q', 160);
             e.releaseLater('q', 240);
             e.settle();
         }, "qq"},
        {"a held key, then another", [&](Editor& e) { held(e, 'q', 0, 1000); e.press('w', 1010); e.releaseLater('w', 1080); e.settle(); },
         "<Q>w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        c.keys(e);
        EXPECT_EQ(e.text, c.text);
        EXPECT_FALSE(e.keys.pending());
        EXPECT_FALSE(e.keys.releaseWaiting());
    }
}

}  // namespace
