#pragma once
// Functions kept by name: the window classes of the window registry, the batch commands.
#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>

namespace shell {

template <class Function>
class FunctionsByName {
public:
    // Keeps (or replaces, or with an empty function removes) the function of a name.
    void set(const QString& name, Function f)
    {
        if (f)
            all_.insert(name, std::move(f));
        else
            all_.remove(name);
    }
    bool has(const QString& name) const { return all_.contains(name); }
    // A copy, so that the function may change the list while it runs; empty for an
    // unknown name.
    Function get(const QString& name) const { return all_.value(name); }
    // The names that have a function, sorted.
    QStringList names() const
    {
        QStringList list = all_.keys();
        list.sort();
        return list;
    }

private:
    QHash<QString, Function> all_;
};

}  // namespace shell
