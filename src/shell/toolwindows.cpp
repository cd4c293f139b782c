#include "shell/toolwindows.h"

#include "shell/byname.h"

#include <QMetaProperty>
#include <QObject>
#include <QWidget>

namespace shell {

namespace {

FunctionsByName<WindowFactory>& factories()
{
    static FunctionsByName<WindowFactory> all;
    return all;
}

}  // namespace

void registerWindowClass(const QString& className, WindowFactory create)
{
    factories().set(className, std::move(create));
}

bool hasWindowClass(const QString& className) { return factories().has(className); }

QStringList windowClasses() { return factories().names(); }

QWidget* createWindow(const QString& className, MainContext& context, const WindowRequest& request)
{
    const WindowFactory create = factories().get(className);
    QWidget* w = create ? create(context, request) : nullptr;
    if (w)
        for (auto field = request.fields.cbegin(); field != request.fields.cend(); ++field)
            setWindowField(w, field.key(), field.value());
    return w;
}

bool setWindowField(QObject* window, const QString& name, const QVariant& value)
{
    const QByteArray key = name.toLatin1();
    const QMetaObject* meta = window->metaObject();
    if (meta->indexOfProperty(key.constData()) >= 0)
        return window->setProperty(key.constData(), value);
    if (QObject* component = window->findChild<QObject*>(name)) {
        const QMetaProperty user = component->metaObject()->userProperty();
        if (user.isValid() && user.isWritable())
            return user.write(component, value);
    }
    qWarning("The window %s has no field %s", meta->className(), key.constData());
    window->setProperty(key.constData(), value);
    return false;
}

}  // namespace shell
