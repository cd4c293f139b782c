#pragma once
// The own message dialog: a modal box built at run time from its arguments alone:
// the text, an icon chosen by the dialog type and a row of buttons whose captions
// follow the language of the main window (English, Slovenian when the language is
// exactly "SLO"). The answer is the modal result of the pressed button (Yes 6, as
// on the platform's box). Every call passes through the message seam
// (messages.h), so a test answers it.
//
// Layout (createMessageForm), in whole numbers, a*b/c rounded (mulDiv):
//   w = width of "A".."Z" "a".."z" in the dialog's font div 52, h = its height;
//   margins 8w/4 and 8h/8, spacing 10w/4 and 10h/8, buttons 50w/4 by 14h/8 with
//   4w/4 between them; the text wraps at words within half the screen width; an
//   icon (32 by 32) widens the text block by 32 + spacing and makes it at least 32
//   high; the window is as wide as the wider of text block and button row plus the
//   margins, centred on the screen, the buttons centred below the text.
// Default button: OK, else Yes, else Retry; Esc presses Cancel, else No, else
// Ignore, else OK (a kind absent from the set gives no such button; then Esc does
// nothing). The close box answers 2. Help answers nothing and leaves the box open.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <memory>

#include "platform/messages.h"

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    int helpContext() const { return helpContext_; }
    void setHelpContext(int context) { helpContext_ = context; }

    // The button of a kind (named as its kind: "Yes", "No", ..., "Popravi"), or
    // nullptr when the set has none.
    QPushButton* button(platform::Btn kind) const;
    QPushButton* defaultButton() const { return default_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* image() const;    // "Image", nullptr for the custom type
    QLabel* message() const;  // "Message"

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;  // the close box: answers 2

private:
    friend std::unique_ptr<TMessageForm> createMessageForm(const QString&, platform::DialogType,
                                                           platform::Buttons);
    int helpContext_ = 0;
    QPushButton* default_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Builds the laid-out box, not shown.
std::unique_ptr<TMessageForm> createMessageForm(const QString& text, platform::DialogType dialogType,
                                                platform::Buttons buttons);
// Shows the box centred on the screen and returns the modal result.
int messageDialog(const QString& text, platform::DialogType dialogType, platform::Buttons buttons,
                  int helpContext);
// The own box with Yes and No, centred: true for Yes.
bool messageDialogYes(const QString& text, platform::DialogType dialogType);
// The same at a position: a left or top of 0 or more replaces the centred one.
int messageDialogAt(const QString& text, platform::DialogType dialogType, platform::Buttons buttons,
                    int helpContext, int left, int top);

// The language of the button captions; the main window sets its currLanguage
// here. Default "ANG" (English); only "SLO" gives Slovenian.
void setMessageLanguage(const QString& language);
QString messageLanguage();

namespace platform {

// a*b/c rounded half away from zero.
int mulDiv(int a, int b, int c);

// The component name, English and Slovenian caption and modal result of a kind.
struct ButtonKindInfo {
    const char* name;
    const char* english;
    const char* slovenian;
    int result;
};
const ButtonKindInfo& buttonKind(Btn kind);
// The captions of a set, left to right, in the current language.
QStringList buttonCaptions(Buttons buttons);

// The geometry of the box for given measures (see above); `average` is the
// average character (w, h), `text` the size of the wrapped text.
struct MessageLayout {
    int hMargin, vMargin, hSpacing, vSpacing, buttonWidth, buttonHeight, buttonSpacing;
    QSize client;
    QPoint position;      // top left on the screen
    QRect icon;           // empty when there is no icon
    QRect text;
    QList<QRect> buttons; // one per button, left to right
};
MessageLayout messageLayout(QSize average, QSize text, bool icon, int buttonCount, QSize screen);

}  // namespace platform
