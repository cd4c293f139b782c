#pragma once
// The tool window classes of the program, registered by class name (shell/toolwindows.h)
// for the main window's menu and toolbar, the batch commands and the windows that open
// other windows.
namespace app {

void registerToolWindows();

}  // namespace app
