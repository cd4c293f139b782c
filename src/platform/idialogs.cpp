/*
 * Builds and runs the program's own message dialog. The text is measured with the form's font,
 * messageLayout() turns the average letter size into margins, spacings and button rectangles, and
 * createMessageForm() places an icon, a wrapped label and one button per chosen kind in the fixed
 * kind order. Each button's result closes the form; one button becomes the default and one answers
 * Escape. messageDialogAt() passes platform::ask() a description of the message and a callback
 * that builds and runs the form, and returns the answer's result.
 */
#include "platform/idialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

using platform::Btn;
using platform::Buttons;
using platform::DialogType;

namespace {

// Read by buttonCaptions(): only "SLO" selects the Slovenian captions; any other value, this one
// included, gives English.
QString currentLanguage = QStringLiteral("ANG");

// Indexed by the Btn value, so the rows follow the enum's order. Each row holds the object name,
// the English and the Slovenian caption (& marks the mnemonic), and the result a click returns.
// The Help row's mr::None leaves the form open.
constexpr platform::ButtonKindInfo kinds[platform::buttonKindCount] = {
    {"Yes", "&Yes", "&Da", platform::mr::Yes},
    {"No", "&No", "&Ne", platform::mr::No},
    {"OK", "&OK", "&OK", platform::mr::OK},
    {"Cancel", "&Cancel", "&Prekliči", platform::mr::Cancel},
    {"Abort", "&Abort", "Pre&kini", platform::mr::Abort},
    {"Retry", "&Repeat", "Po&novi", platform::mr::Retry},
    {"Ignore", "&Ignore", "Prez&ri", platform::mr::Ignore},
    {"All", "A&ll", "&Vse", platform::mr::All},
    {"Help", "&Help", "Po&moč", platform::mr::None},
    {"Popravi", "&Edit", "&Popravi", platform::mr::Retry},
};

// The message label draws its text with the very rule that measured it, so the
// wrapped lines are the ones the layout counted.
class MessageLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
    }
};

QStyle::StandardPixmap iconOf(DialogType type)
{
    switch (type) {
    case DialogType::Warning: return QStyle::SP_MessageBoxWarning;
    case DialogType::Error: return QStyle::SP_MessageBoxCritical;
    case DialogType::Notice: return QStyle::SP_MessageBoxInformation;
    case DialogType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case DialogType::Custom: break;
    }
    // Custom has no icon here, and createMessageForm() shows none for it.
    return QStyle::SP_CustomBase;
}

QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 1024 x 768 is used when there is no primary screen.
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

Btn defaultKind(Buttons b)
{
    // With neither OK nor Yes, Retry is chosen, and a default button is then set only if Retry is
    // among the buttons.
    return b.has(Btn::OK) ? Btn::OK : b.has(Btn::Yes) ? Btn::Yes : Btn::Retry;
}

Btn cancelKind(Buttons b)
{
    return b.has(Btn::Cancel) ? Btn::Cancel : b.has(Btn::No) ? Btn::No : b.has(Btn::Ignore) ? Btn::Ignore : Btn::OK;
}

}  // namespace

namespace platform {

// Computes a * b / c in 64 bits, rounding halves away from zero; c == 0 gives -1. Example: 10 * 7
// / 4 = 17 remainder 2, and 2 * 2 >= 4 gives 18; -5 * 1 / 2 = -2 remainder -1, and the signs
// differ, giving -3.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 n = qint64(a) * b;
    qint64 q = n / c;
    const qint64 r = n % c;
    if (2 * qAbs(r) >= qAbs(qint64(c)))
        q += ((n < 0) == (c < 0)) ? 1 : -1;
    return int(q);
}

const ButtonKindInfo& buttonKind(Btn kind) { return kinds[int(kind)]; }

QStringList buttonCaptions(Buttons buttons)
{
    const bool slovenian = currentLanguage == QLatin1String("SLO");
    QStringList captions;
    for (int i = 0; i < buttonKindCount; ++i)
        if (buttons.has(Btn(i)))
            captions << QString::fromUtf8(slovenian ? kinds[i].slovenian : kinds[i].english);
    return captions;
}

MessageLayout messageLayout(QSize average, QSize text, bool icon, int buttonCount, QSize screen)
{
    MessageLayout l;
    const int w = average.width(), h = average.height();
    // Horizontal sizes are quarters of the average letter width and vertical sizes eighths of its
    // height: with 7 x 16 the margins are 14 and 16, a button is 88 x 28, and buttons are 7 apart.
    l.hMargin = mulDiv(8, w, 4);
    l.vMargin = mulDiv(8, h, 8);
    l.hSpacing = mulDiv(10, w, 4);
    l.vSpacing = mulDiv(10, h, 8);
    l.buttonWidth = mulDiv(50, w, 4);
    l.buttonHeight = mulDiv(14, h, 8);
    l.buttonSpacing = mulDiv(4, w, 4);
    int blockWidth = text.width(), blockHeight = text.height();
    if (icon) {
        // The 32-pixel icon and one spacing stand before the text, and the block is at least as
        // tall as the icon.
        blockWidth += 32 + l.hSpacing;
        blockHeight = qMax(blockHeight, 32);
    }
    // Two buttons of 88 spaced 7 make a row 183 wide; the client is as wide as the wider of the
    // block and this row.
    const int rowWidth = buttonCount > 0 ? buttonCount * l.buttonWidth + (buttonCount - 1) * l.buttonSpacing : 0;
    l.client = QSize(qMax(blockWidth, rowWidth) + 2 * l.hMargin,
                     blockHeight + l.buttonHeight + l.vSpacing + 2 * l.vMargin);
    // Centers the form on the screen.
    l.position = QPoint(screen.width() / 2 - l.client.width() / 2, screen.height() / 2 - l.client.height() / 2);
    if (icon)
        l.icon = QRect(l.hMargin, l.vMargin, 32, 32);
    // The text starts after the icon and its spacing when there is an icon, else at the margin.
    l.text = QRect(blockWidth - text.width() + l.hMargin, l.vMargin, text.width(), text.height());
    // The button row is centered under the block.
    int x = (l.client.width() - rowWidth) / 2;
    for (int i = 0; i < buttonCount; ++i) {
        l.buttons << QRect(x, blockHeight + l.vMargin + l.vSpacing, l.buttonWidth, l.buttonHeight);
        x += l.buttonWidth + l.buttonSpacing;
    }
    return l;
}

}  // namespace platform

TMessageForm::TMessageForm(QWidget* parent) : QDialog(parent) {}

QPushButton* TMessageForm::button(Btn kind) const
{
    // Found by the object name createMessageForm() gave the button.
    return findChild<QPushButton*>(QString::fromLatin1(platform::buttonKind(kind).name),
                                   Qt::FindDirectChildrenOnly);
}

QLabel* TMessageForm::image() const { return findChild<QLabel*>("Image", Qt::FindDirectChildrenOnly); }

QLabel* TMessageForm::message() const { return findChild<QLabel*>("Message", Qt::FindDirectChildrenOnly); }

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape clicks the cancel button, so it answers with that button's result; it is accepted
        // even without one, so QDialog's own Escape handling does not run.
        if (cancel_)
            cancel_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing the window answers mr::Cancel.
void TMessageForm::reject() { done(platform::mr::Cancel); }

std::unique_ptr<TMessageForm> createMessageForm(const QString& text, DialogType dialogType, Buttons buttons)
{
    auto form = std::make_unique<TMessageForm>();
    form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    const QFontMetrics fm(form->font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average letter width is the width of the 52 letters divided by 52.
    const QSize average(fm.horizontalAdvance(letters) / 52, fm.height());
    const QSize screen = screenSize();
    // Wrapped at half the screen's width with the flags MessageLabel paints with, so the measured
    // lines are the drawn ones.
    const QRect textRect = fm.boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    const bool hasIcon = dialogType != DialogType::Custom;
    const platform::MessageLayout l =
        platform::messageLayout(average, textRect.size(), hasIcon, buttons.count(), screen);

    form->setWindowTitle(platform::applicationTitle());
    form->resize(l.client);
    form->move(l.position);
    if (hasIcon) {
        auto* image = new QLabel(form.get());
        image->setObjectName("Image");
        image->setGeometry(l.icon);
        image->setPixmap(form->style()->standardIcon(iconOf(dialogType), nullptr, form.get()).pixmap(32, 32));
    }
    auto* label = new MessageLabel(form.get());
    label->setObjectName("Message");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setGeometry(l.text);

    const Btn defaultChoice = defaultKind(buttons), cancelChoice = cancelKind(buttons);
    const QStringList captions = platform::buttonCaptions(buttons);
    int placed = 0;
    for (int i = 0; i < platform::buttonKindCount; ++i) {
        const Btn kind = Btn(i);
        if (!buttons.has(kind))
            continue;
        // captions[placed] matches the button, because buttonCaptions() walks the kinds in this
        // same order.
        auto* b = new QPushButton(captions[placed], form.get());
        b->setObjectName(QString::fromLatin1(platform::buttonKind(kind).name));
        b->setGeometry(l.buttons[placed++]);
        const int result = platform::buttonKind(kind).result;
        b->setProperty("modalResult", result);
        b->setAutoDefault(false);
        TMessageForm* f = form.get();
        QObject::connect(b, &QPushButton::clicked, f, [f, result] {
            if (result != platform::mr::None)
                f->done(result);
        });
        if (kind == defaultChoice) {
            b->setDefault(true);
            form->default_ = b;
        }
        if (kind == cancelChoice)
            form->cancel_ = b;
    }
    return form;
}

int messageDialogAt(const QString& text, DialogType dialogType, Buttons buttons, int helpContext, int left, int top)
{
    platform::ShownMessage shown;
    shown.kind = platform::MessageKind::OwnDialog;
    shown.caption = platform::applicationTitle();
    shown.text = text;
    shown.type = dialogType;
    shown.buttons = buttons;
    shown.buttonCaptions = platform::buttonCaptions(buttons);
    return platform::ask(shown, [&]() -> platform::Answer {
               std::unique_ptr<TMessageForm> form = createMessageForm(text, dialogType, buttons);
               QPalette palette = form->palette();
               // The form's background takes the button color.
               palette.setColor(QPalette::Window, palette.color(QPalette::Button));
               form->setPalette(palette);
               form->setAutoFillBackground(true);
               // Replaces the flags set in createMessageForm() with those of a tool window that
               // stays on top.
               form->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                    Qt::WindowCloseButtonHint);
               form->setHelpContext(helpContext);
               QPoint at = form->pos();
               // A negative left or top keeps the centered position on that axis.
               if (left >= 0)
                   at.setX(left);
               if (top >= 0)
                   at.setY(top);
               form->move(at);
               return form->exec();
           })
        .result;
}

int messageDialog(const QString& text, DialogType dialogType, Buttons buttons, int helpContext)
{
    return messageDialogAt(text, dialogType, buttons, helpContext, -1, -1);
}

bool messageDialogYes(const QString& text, DialogType dialogType)
{
    // Only Yes gives true; Escape clicks No and closing the window gives mr::Cancel, both false.
    return messageDialog(text, dialogType, Btn::Yes | Btn::No, 0) == platform::mr::Yes;
}

void setMessageLanguage(const QString& language) { currentLanguage = language; }

QString messageLanguage() { return currentLanguage; }
