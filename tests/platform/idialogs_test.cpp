/*
 * Tests the message dialogs: mulDiv's rounding, then messageLayout's arithmetic from character
 * size, text size, icon and button count, then the forms that createMessageForm builds (button
 * order, default and Escape button, modal results, captions by language, icons, layout on the real
 * screen). It ends with modal display through messageDialog and the ScriptedMessages seam, which
 * answers dialogs from a queue and records each one. Language is global state, which the fixture
 * resets after every test.
 */
#include "platform/idialogs.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/qtprint.h"
#include "support/scriptedmessages.h"

using namespace platform;
using testsupport::RealDialogs;
using testsupport::ScriptedMessages;
using testsupport::whenModalShown;

namespace {

class MessageDialog : public ::testing::Test {
protected:
    // Setting the language back to ANG keeps one test's language from changing the captions of
    // later tests.
    void TearDown() override { setMessageLanguage("ANG"); }

    // Returns the buttons' object names from left to right by x position, which makes the shown
    // order comparable to a list.
    static QStringList buttonNames(const TMessageForm& form)
    {
        QStringList names;
        QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (auto* b : buttons)
            names << b->objectName();
        return names;
    }
};

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    // The cases show a*b/c rounded half away from zero: 70/4 = 17.5 gives 18, -70/4 gives -18, and
    // 1/3 gives 0. A zero divisor gives -1.
    struct Case { int a, b, c, result; } cases[] = {
        {8, 6, 4, 12}, {10, 7, 4, 18}, {10, 13, 8, 16}, {14, 13, 8, 23}, {5, 1, 2, 3}, {7, 1, 2, 4},
        {-10, 7, 4, -18}, {10, -7, 4, -18}, {-10, -7, 4, 18}, {10, 7, -4, -18}, {1, 1, 3, 0}, {3, 4, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(MessageLayoutArithmetic, DialogUnitsAndPlacement)
{
    const QSize screen(800, 600);
    // One word, no icon, two buttons: as wide as the button row plus the margins.
    MessageLayout l = messageLayout(QSize(6, 13), QSize(30, 13), false, 2, screen);
    EXPECT_EQ(QList<int>({l.hMargin, l.vMargin, l.hSpacing, l.vSpacing, l.buttonWidth, l.buttonHeight,
                          l.buttonSpacing}),
              QList<int>({12, 13, 15, 16, 75, 23, 6}));
    // Width is two 75-wide buttons, a 6 gap and two 12 margins, so 180. Height is 13 + 23 + 16 +
    // 26, so 78. Centring gives 400 - 90 and 300 - 39.
    EXPECT_EQ(l.client, QSize(2 * 75 + 6 + 2 * 12, 13 + 23 + 16 + 2 * 13));
    EXPECT_EQ(l.position, QPoint(400 - 90, 300 - 39));
    EXPECT_TRUE(l.icon.isNull());
    EXPECT_EQ(l.text, QRect(12, 13, 30, 13));
    // The row starts at y 13 + 13 + 16 = 42, and the second button starts at 12 + 75 + 6 = 93.
    EXPECT_EQ(l.buttons, QList<QRect>({QRect(12, 42, 75, 23), QRect(93, 42, 75, 23)}));

    // An icon widens the text block, makes it at least 32 high and shifts the text.
    l = messageLayout(QSize(6, 13), QSize(30, 13), true, 2, screen);
    EXPECT_EQ(l.icon, QRect(12, 13, 32, 32));
    // The text moves right to 12 + 32 + 15 = 59. The block is 32 high, so the buttons start at 32
    // + 13 + 16 = 61.
    EXPECT_EQ(l.text, QRect(30 + 32 + 15 - 30 + 12, 13, 30, 13));
    EXPECT_EQ(l.client, QSize(180, 32 + 23 + 16 + 26));
    EXPECT_EQ(l.buttons.first().top(), 32 + 13 + 16);

    // Text wider than the row decides the width; the row is centred below it.
    l = messageLayout(QSize(7, 15), QSize(400, 60), false, 1, screen);
    EXPECT_EQ(QList<int>({l.hMargin, l.hSpacing, l.vSpacing, l.buttonWidth, l.buttonHeight}),
              QList<int>({14, 18, 19, 88, 26}));
    EXPECT_EQ(l.client.width(), 400 + 28);
    // The client is 400 + 2 * 14 = 428 wide, and the single 88-wide button is centred at (428 -
    // 88) / 2 = 170.
    EXPECT_EQ(l.buttons.first().left(), (428 - 88) / 2);

    // No buttons: an empty row.
    l = messageLayout(QSize(6, 13), QSize(30, 13), false, 0, screen);
    // With no buttons, the width is the text plus the two 12 margins: 30 + 24 = 54.
    EXPECT_EQ(l.client.width(), 30 + 24);
    EXPECT_TRUE(l.buttons.isEmpty());
}

// One expected outcome of a button set. escape is compared with the form's result after Esc is
// pressed.
struct ButtonSetCase {
    Buttons buttons;
    QStringList order;
    const char* defaultButton;  // "" for none
    int escape;                 // result of Esc, -1 when Esc presses nothing
};

TEST_F(MessageDialog, ButtonSetsChooseDefaultAndEscape)
{
    const Buttons all = Buttons::fromBits(0x3FF);
    // Order is fixed whatever the flags are, so Popravi always follows Retry. The default is OK,
    // else Yes, else Retry. Esc answers Cancel, else No, else Ignore, and a lone OK answers OK.
    const ButtonSetCase cases[] = {
        {Btn::Yes | Btn::No, {"Yes", "No"}, "Yes", mr::No},
        {Btn::Yes, {"Yes"}, "Yes", -1},
        {Btn::Yes | Btn::No | Btn::Cancel, {"Yes", "No", "Cancel"}, "Yes", mr::Cancel},
        {Btn::Abort | Btn::Retry | Btn::Ignore, {"Abort", "Retry", "Ignore"}, "Retry", mr::Ignore},
        {Btn::OK | Btn::Cancel, {"OK", "Cancel"}, "OK", mr::Cancel},
        {Btn::OK, {"OK"}, "OK", mr::OK},
        {Btn::Popravi | Btn::Retry, {"Retry", "Popravi"}, "Retry", -1},
        {Btn::Help | Btn::All, {"All", "Help"}, "", -1},
        {Buttons(), {}, "", -1},
        {all, {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "Help", "Popravi"}, "OK", mr::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order.join(",").toStdString());
        auto form = createMessageForm("Question?", DialogType::Confirmation, c.buttons);
        EXPECT_EQ(buttonNames(*form), c.order);
        EXPECT_EQ(form->defaultButton() ? form->defaultButton()->objectName() : QString(), c.defaultButton);
        for (auto* b : form->findChildren<QPushButton*>())
            EXPECT_EQ(b->isDefault(), b == form->defaultButton());
        form->show();
        QTest::keyClick(form.get(), Qt::Key_Escape);
        if (c.escape < 0) {
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->result(), 0);
            // The close box stands in when Esc did nothing, so the form is closed in every case.
            form->close();  // the close box
        } else {
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(form->result(), c.escape);
            form->show();
            form->close();
        }
        EXPECT_FALSE(form->isVisible());
        // Closing the form answers Cancel in every case, even after Esc set another result.
        EXPECT_EQ(form->result(), mr::Cancel);
    }
}

TEST_F(MessageDialog, ButtonsAnswerTheirModalResultsAndHelpStaysOpen)
{
    const Buttons all = Buttons::fromBits(0x3FF);
    // Each button closes the form with its result number. Popravi answers 4, the same as Retry.
    const struct { Btn kind; int result; } cases[] = {
        {Btn::Yes, 6}, {Btn::No, 7}, {Btn::OK, 1}, {Btn::Cancel, 2}, {Btn::Abort, 3},
        {Btn::Retry, 4}, {Btn::Ignore, 5}, {Btn::All, 8}, {Btn::Popravi, 4},
    };
    for (const auto& c : cases) {
        auto form = createMessageForm("x", DialogType::Custom, all);
        form->show();
        form->button(c.kind)->click();
        EXPECT_FALSE(form->isVisible()) << buttonKind(c.kind).name;
        EXPECT_EQ(form->result(), c.result) << buttonKind(c.kind).name;
    }
    auto form = createMessageForm("x", DialogType::Custom, Btn::Help | Btn::OK);
    form->show();
    // Help neither closes the form nor sets a result. OK still works afterwards.
    form->button(Btn::Help)->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->result(), 0);
    form->button(Btn::OK)->click();
    EXPECT_EQ(form->result(), mr::OK);
}

TEST_F(MessageDialog, CaptionsFollowTheLanguageOnlyForExactlySlo)
{
    const Buttons all = Buttons::fromBits(0x3FF);
    const QStringList english = {"&Yes", "&No", "&OK", "&Cancel", "&Abort", "&Repeat", "&Ignore", "A&ll", "&Help", "&Edit"};
    const QStringList slovenian = QString::fromUtf8("&Da,&Ne,&OK,&Prekliči,Pre&kini,Po&novi,Prez&ri,&Vse,Po&moč,&Popravi")
                                      .split(",");
    // Only the exact string "SLO" gives Slovenian captions. Lower case, "SL", a trailing space and
    // the empty string all give English.
    const struct { const char* language; const QStringList& captions; } cases[] = {
        {"SLO", slovenian}, {"slo", english}, {"SL", english}, {"ANG", english}, {"", english}, {"SLO ", english},
    };
    for (const auto& c : cases) {
        setMessageLanguage(c.language);
        EXPECT_EQ(buttonCaptions(all), c.captions) << c.language;
        auto form = createMessageForm("x", DialogType::Custom, all);
        QStringList shown;
        for (const QString& name : buttonNames(*form))
            shown << form->findChild<QPushButton*>(name)->text();
        EXPECT_EQ(shown, c.captions) << c.language;
    }
}

TEST_F(MessageDialog, IconsByType)
{
    const struct { DialogType type; bool icon; } cases[] = {
        {DialogType::Warning, true}, {DialogType::Error, true}, {DialogType::Notice, true},
        {DialogType::Confirmation, true}, {DialogType::Custom, false},
    };
    for (const auto& c : cases) {
        auto form = createMessageForm("x", c.type, Btn::OK);
        // Every type except Custom gets a 32x32 icon with a pixmap.
        ASSERT_EQ(form->image() != nullptr, c.icon) << int(c.type);
        if (c.icon) {
            EXPECT_EQ(form->image()->geometry().size(), QSize(32, 32));
            EXPECT_FALSE(form->image()->pixmap().isNull());
        }
    }
}

TEST_F(MessageDialog, LayoutOfShortAndLongTexts)
{
    // The real primary screen is used here, not the fixed size of the arithmetic test.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // One word: the window is the button row plus equal margins.
    auto form = createMessageForm("Ok", DialogType::Custom, Btn::Yes | Btn::No);
    QPushButton* yes = form->button(Btn::Yes);
    QPushButton* no = form->button(Btn::No);
    EXPECT_EQ(yes->y(), no->y());
    // The right margin equals the left margin, and the message starts at that margin too.
    EXPECT_EQ(form->width() - (no->geometry().right() + 1), yes->x());
    EXPECT_EQ(form->message()->x(), yes->x());  // the left margin
    EXPECT_LT(form->message()->width(), no->geometry().right() - yes->x());
    EXPECT_EQ(form->pos(), QPoint(screen.width() / 2 - form->width() / 2, screen.height() / 2 - form->height() / 2));
    EXPECT_EQ(form->windowTitle(), "test_platform");
    EXPECT_EQ(form->message()->text(), "Ok");

    // A long text wraps within half the screen width; the icon shifts it right.
    QString text;
    // About a thousand characters force the label to wrap.
    for (int i = 0; i < 200; ++i)
        text += "word ";
    form = createMessageForm(text, DialogType::Confirmation, Btn::Yes);
    QLabel* label = form->message();
    QLabel* image = form->image();
    EXPECT_LE(label->width(), screen.width() / 2);
    // The wrapped label's width ends within 60 pixels below half the screen width, at most at
    // half.
    EXPECT_GT(label->width(), screen.width() / 2 - 60);
    EXPECT_GT(label->height(), 5 * QFontMetrics(form->font()).height());
    EXPECT_GT(label->x(), image->geometry().right() + 1);
    EXPECT_EQ(label->y(), image->y());
    EXPECT_EQ(form->width(), label->geometry().right() + 1 + image->x());
    EXPECT_GT(form->button(Btn::Yes)->y(), label->geometry().bottom());

    // Text that looks like markup is shown as it is.
    form = createMessageForm("a<b>c</b>", DialogType::Custom, Btn::OK);
    // Markup-like text is shown as plain text, with no rich-text interpretation.
    EXPECT_EQ(form->message()->textFormat(), Qt::PlainText);
}

TEST_F(MessageDialog, ShownModallyAnswersThePressedButton)
{
    // RealDialogs lets real forms be shown. whenModalShown runs its callback on each form once it
    // is shown modally.
    RealDialogs real;
    int seen = 0;
    whenModalShown([&](QWidget* w) {
        auto* form = qobject_cast<TMessageForm*>(w);
        ASSERT_TRUE(form);
        ++seen;
        EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(form->pos().x(), 10);
        EXPECT_NE(form->pos().y(), 10);
        QTest::keyClick(form, Qt::Key_Escape);  // No
    });
    // The form keeps the x given, 10, and stays on top. The test checks only that the y, given as
    // -1, does not become 10.
    EXPECT_EQ(messageDialogAt("Save?", DialogType::Confirmation, Btn::Yes | Btn::No, 0, 10, -1), mr::No);
    EXPECT_EQ(seen, 1);
    // Return presses the default button, Yes.
    whenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });  // the default button
    EXPECT_EQ(messageDialog("Save?", DialogType::Confirmation, Btn::Yes | Btn::No | Btn::Cancel, 0), mr::Yes);
    whenModalShown([](QWidget* w) { w->close(); });
    // A form with no buttons, closed, answers Cancel.
    EXPECT_EQ(messageDialog("Note", DialogType::Notice, Buttons(), 0), mr::Cancel);
}

TEST_F(MessageDialog, TheSeamRecordsAndAnswersInOrder)
{
    setMessageLanguage("SLO");
    // Answers are used in queue order. Each message is recorded with its text, caption, type,
    // buttons and the captions of the current language.
    ScriptedMessages answers{mr::Yes, mr::No};
    EXPECT_EQ(messageDialog("Prvo?", DialogType::Confirmation, Btn::Yes | Btn::No, 0), mr::Yes);
    EXPECT_EQ(messageDialog("Drugo?", DialogType::Notice, Btn::Yes | Btn::No | Btn::Cancel, 0), mr::No);
    ASSERT_EQ(answers.shown().size(), 2u);
    const ShownMessage& first = answers.shown()[0];
    EXPECT_EQ(first.kind, MessageKind::OwnDialog);
    EXPECT_EQ(first.text, "Prvo?");
    EXPECT_EQ(first.caption, "test_platform");
    EXPECT_EQ(first.type, DialogType::Confirmation);
    EXPECT_EQ(first.buttons, Btn::Yes | Btn::No);
    EXPECT_EQ(first.buttonCaptions, QStringList({"&Da", "&Ne"}));
    EXPECT_EQ(answers.texts(), QStringList({"Prvo?", "Drugo?"}));
}

TEST_F(MessageDialog, AnEmptyQueueFailsTheTestWithoutBlocking)
{
    // An empty queue records a nonfatal failure and returns mr::None instead of blocking on a
    // dialog.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages none;
            EXPECT_EQ(messageDialog("Unexpected?", DialogType::Confirmation, Btn::Yes | Btn::No, 0), mr::None);
        },
        "no scripted answer left for the own dialog \"Unexpected?\"");
    // Answers still queued when the ScriptedMessages is destroyed fail the test.
    EXPECT_NONFATAL_FAILURE({ ScriptedMessages unused{mr::Yes}; }, "1 scripted answer(s) were not asked for");
    // A dialog shown with no ScriptedMessages in place also fails the test.
    EXPECT_NONFATAL_FAILURE(messageDialog("Nobody scripted me", DialogType::Notice, Btn::Yes, 0),
                            "unexpected own dialog \"Nobody scripted me\"");
}

}  // namespace
