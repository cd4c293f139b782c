#include "shell/deferredicons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <optional>

namespace shell {

namespace {

// A picture of a style, asked of the style the first time it is painted, drawn or
// measured; from then on every answer is that picture's.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget)
        : style_(style), which_(which), widget_(widget)
    {
        if (option)
            option_ = *option;
    }

    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The picture fills the rectangle (QIcon has fitted it to actualSize()), in the
        // pixels of the device painted on, as the style's own pictures are painted.
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // QIcon answers in the pixels of the screen where they are finer than the
        // picture's; the picture's own size for `size` is the size of its pixmap then.
        if (qApp->devicePixelRatio() > 1.0)
            return icon().pixmap(size, 1.0, mode, state).size();
        return icon().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels; QIcon asks the picture for `size` again when given
        // the size in units of `scale`.
        if (!(scale > 1.0))
            return pixmap(size, mode, state);
        return icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

    QString iconName() override { return icon().name(); }

    // Not made yet, the picture is taken to be there: the extension buttons' pictures
    // always are, and asking would make it.
    bool isNull() override { return icon_ && icon_->isNull(); }

private:
    const QIcon& icon()
    {
        if (!icon_) {
            // The style that made this engine may have gone (the application's style was
            // replaced): the application's style makes the picture then.
            const QStyle* style = style_ ? style_.data() : QApplication::style();
            icon_ = style->standardIcon(which_, option_ ? &*option_ : nullptr, widget_.data());
        }
        return *icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QStyleOption> option_;
    QPointer<const QWidget> widget_;
    std::optional<QIcon> icon_;
};

}  // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    return QIcon(new DeferredIconEngine(baseStyle(), standardIcon, option, widget));
}

void deferExtensionIcons()
{
    // Once, while it stays the application's style. Under a style sheet given to the
    // application (-stylesheet) the application's style is the style sheet's own, which a
    // proxy must not wrap: the pictures are made at once then.
    static QPointer<DeferredIconStyle> installed;
    if (installed || !qApp->styleSheet().isEmpty())
        return;
    // The proxy takes the application's style as its base (and owns it from now on).
    installed = new DeferredIconStyle(QApplication::style());
    QApplication::setStyle(installed);
}

}  // namespace shell
