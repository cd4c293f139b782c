#include "shell/toolwindows.h"

#include "shell/byname.h"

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

QWidget* createWindow(const QString& className, const WindowRequest& request)
{
    const WindowFactory create = factories().get(className);
    return create ? create(request) : nullptr;
}

}  // namespace shell
