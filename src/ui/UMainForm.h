// The main window and the window system's start: a Qt application whose
// event dispatch hands escaping exceptions to the program's handler, and the
// error report window. RunMainWindow returns when the main window closes.
#pragma once

#include <functional>
#include <string>

using TExceptionHook = std::function<void(const std::string& message)>;

// Shows the main window titled `title` and runs the message loop. When the
// environment variable BRINDLEMOOR_QUIT_AFTER_MS is set (automated checks of
// the window path), the window closes itself after that many milliseconds.
int RunMainWindow(const std::string& title, TExceptionHook onException);
