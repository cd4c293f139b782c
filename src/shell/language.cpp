#include "shell/language.h"

#include <QMetaProperty>
#include <QTabWidget>
#include <QWidget>

namespace shell {

namespace {

// The tab widget whose page the object is, with the page's index.
std::pair<QTabWidget*, int> tabOf(QObject* object)
{
    auto* page = qobject_cast<QWidget*>(object);
    for (QObject* up = object ? object->parent() : nullptr; page && up; up = up->parent())
        if (auto* tabs = qobject_cast<QTabWidget*>(up))
            if (const int index = tabs->indexOf(page); index >= 0)
                return {tabs, index};
    return {nullptr, -1};
}

void setCaption(QObject* object, const QString& caption)
{
    if (const auto [tabs, index] = tabOf(object); tabs) {
        tabs->setTabText(index, caption);
        return;
    }
    for (const char* property : {"text", "title"})
        if (object->metaObject()->indexOfProperty(property) >= 0) {
            object->setProperty(property, caption);
            return;
        }
    if (auto* widget = qobject_cast<QWidget*>(object))
        widget->setWindowTitle(caption);
}

}  // namespace

void applySlovenian(QObject* form, std::span<const SlovenianText> texts)
{
    for (const SlovenianText& t : texts) {
        const QString name = QString::fromLatin1(t.name);
        QObject* object = name.isEmpty() || name == form->objectName() ? form : form->findChild<QObject*>(name);
        if (!object)
            qFatal("The window %s has no component %s", form->metaObject()->className(), t.name);
        if (t.caption) {
            if (auto* window = qobject_cast<QWidget*>(form); object == form && window)
                window->setWindowTitle(QString::fromUtf8(t.caption));
            else
                setCaption(object, QString::fromUtf8(t.caption));
        }
        if (t.hint)
            object->setProperty("toolTip", QString::fromUtf8(t.hint));
    }
}

}  // namespace shell
