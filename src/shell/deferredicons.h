#pragma once
// The application's style with the extension buttons' pictures made when they are first
// drawn or measured instead of when the button is created.
//
// Each menu bar and toolbar creates a hidden extension button (the ">>" shown when its
// items do not fit) and asks the style for its picture at once. The style reads it from
// an image file, and the first image file a program reads makes Qt load and ask every
// image format plugin it has (GIF, ICO, JPEG ...): work that the first sight of the
// main window does not need, as its extension buttons are hidden until the window is
// too narrow. The pictures are the base style's own: each is asked of it (with a copy
// of the option's common part, and the widget while it exists) the first time the
// picture is painted or its pixels or sizes are needed.
#include <QProxyStyle>

namespace shell {

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over the style `base` (owned), or over the default style when none is given.
    explicit DeferredIconStyle(QStyle* base = nullptr);

    // SP_ToolBarHorizontalExtensionButton and SP_ToolBarVerticalExtensionButton are
    // made when first used; every other picture is the base style's at once.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes the application's style a DeferredIconStyle over the style it has, once (and
// not under a style sheet set for the whole application). Called before the main
// window's widgets are created.
void deferExtensionIcons();

}  // namespace shell
