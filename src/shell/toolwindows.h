#pragma once
// The tool windows the main window opens, by class name. The windows live in the
// subsystems above the shell, so the program registers a function that creates each
// class it has ("TfmWorkSheet", "TfmScript", "TFmSetup", ...) when it starts
// (src/app/windows.cpp); the main window's menu and toolbar handlers, the batch
// commands and windows that open other windows create their windows through it and open
// nothing for a class that has none.
//
// What the caller asks of the new window is a WindowRequest: the values of the window's
// fields, set after creation and before the window shows. A field is a property the
// window declares (Q_PROPERTY(bool pAuto MEMBER pAuto): its automatic flag, its file
// name, WorkStevec ...) or a component of the window named so, whose user property
// takes the value (the text of an edit field or a combo box, the check of a check box
// or a radio button). A window the menu opens starts with its automatic flags off. The
// caller then names it where the menu says so (worksheets: "WorkSheet_" and their
// number) and shows it: in the MDI area, or modally (TfmMain::showModalWindow).
#include <QString>
#include <QStringList>
#include <QObject>
#include <QVariantMap>
#include <functional>

class MainContext;
class QObject;
class QWidget;

namespace shell {

struct WindowRequest {
    QVariantMap fields;  // field or component name -> value
};

using WindowFactory = std::function<QWidget*(MainContext& context, const WindowRequest& request)>;

// Registers (or replaces, or with an empty function removes) the function of a class.
void registerWindowClass(const QString& className, WindowFactory create);
// Registers a window class W, under its own class name, whose constructor takes the
// context: W(MainContext&).
template <class W>
void registerWindowClass()
{
    static_assert(QtPrivate::HasQ_OBJECT_Macro<W>::Value, "a window class declares Q_OBJECT, so that it has its own name");
    registerWindowClass(QLatin1String(W::staticMetaObject.className()),
                        [](MainContext& context, const WindowRequest&) -> QWidget* { return new W(context); });
}
bool hasWindowClass(const QString& className);
// The registered class names, sorted.
QStringList windowClasses();

// A new window of the class with the request's fields set, not shown; nullptr when the
// class has none.
QWidget* createWindow(const QString& className, MainContext& context, const WindowRequest& request = {});

// Sets one field of a window (see above). False (with a warning, and the value kept as a
// dynamic property) when the window has no such field.
bool setWindowField(QObject* window, const QString& name, const QVariant& value);

}  // namespace shell
