#pragma once
// A window that shows a script of the script registry chosen by its name (the script
// window). Another window that opens it through the registry (MainContext::showToolWindow)
// asks it for the script through this interface, not by a method's name.
#include <QString>

namespace shell {

class ScriptChoice {
public:
    virtual ~ScriptChoice() = default;
    // The script of that name becomes the chosen one, as when the user picks it in the
    // window's list of scripts.
    virtual void chooseScript(const QString& name) = 0;
};

}  // namespace shell
