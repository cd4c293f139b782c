// The application's style with the extension buttons' pictures made when first used.
#include "shell/deferredicons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// A style that counts the pictures it is asked for.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle(std::map<StandardPixmap, int>& asked) : QProxyStyle(QStyleFactory::create("Fusion")), asked_(asked) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        ++asked_[which];
        return QProxyStyle::standardIcon(which, option, widget);
    }

private:
    std::map<StandardPixmap, int>& asked_;
};

// What an icon paints into a rectangle of a transparent picture.
QImage painted(const QIcon& icon, const QRect& rect, QIcon::Mode mode)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, rect, Qt::AlignCenter, mode);
    return image;
}

TEST(DeferredIconStyle, TheExtensionPicturesAreAskedOfTheBaseStyleWhenFirstUsed)
{
    std::map<QStyle::StandardPixmap, int> asked;
    shell::DeferredIconStyle style(new CountingStyle(asked));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style.standardIcon(which);
        // A button holding it lays itself out with a picture.
        EXPECT_FALSE(icon.isNull()) << which;
        EXPECT_EQ(asked[which], 0) << which;
        EXPECT_FALSE(icon.pixmap(16).isNull()) << which;
        EXPECT_EQ(asked[which], 1) << which;
        // Made once, also for the copies of the icon.
        const QIcon copy = icon;
        painted(copy, QRect(0, 0, 16, 16), QIcon::Normal);
        icon.availableSizes();
        EXPECT_EQ(asked[which], 1) << which;
    }
    // Every other picture is the base style's at once.
    style.standardIcon(QStyle::SP_DirIcon);
    EXPECT_EQ(asked[QStyle::SP_DirIcon], 1);
}

TEST(DeferredIconStyle, ThePicturesAreTheBaseStylesOwn)
{
    std::unique_ptr<QStyle> reference(QStyleFactory::create("Fusion"));
    shell::DeferredIconStyle style(QStyleFactory::create("Fusion"));
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const struct {
        QStyle::StandardPixmap which;
        const QStyleOption* option;
    } cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, nullptr},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft},
        {QStyle::SP_ToolBarVerticalExtensionButton, nullptr},
    };
    for (const auto& c : cases) {
        const QIcon expected = reference->standardIcon(c.which, c.option);
        const QIcon icon = style.standardIcon(c.which, c.option);
        const std::string at = std::to_string(c.which) + (c.option ? " right to left" : "");
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            EXPECT_EQ(icon.availableSizes(mode), expected.availableSizes(mode)) << at;
            for (const int extent : {8, 12, 16, 24, 32}) {
                const QSize size(extent, extent);
                EXPECT_EQ(icon.actualSize(size, mode), expected.actualSize(size, mode)) << at << " " << extent;
                EXPECT_EQ(icon.pixmap(size, mode).toImage(), expected.pixmap(size, mode).toImage())
                    << at << " " << extent;
                // On a screen of finer pixels.
                const QPixmap fine = icon.pixmap(size, 2.0, mode);
                const QPixmap expectedFine = expected.pixmap(size, 2.0, mode);
                EXPECT_EQ(fine.toImage(), expectedFine.toImage()) << at << " " << extent;
                EXPECT_EQ(fine.devicePixelRatio(), expectedFine.devicePixelRatio()) << at << " " << extent;
                const QRect rect(3, 5, extent + 3, extent);
                EXPECT_EQ(painted(icon, rect, mode), painted(expected, rect, mode)) << at << " " << extent;
            }
        }
    }
}

// Under a style sheet of the whole application the style stays the style sheet's.
TEST(DeferredIconStyle, AnApplicationStyleSheetKeepsItsStyle)
{
    qApp->setStyleSheet("QMenuBar { color: red; }");
    const QStyle* before = QApplication::style();
    shell::deferExtensionIcons();
    EXPECT_EQ(QApplication::style(), before);
    qApp->setStyleSheet(QString());
}

}  // namespace
