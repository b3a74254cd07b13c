#pragma once
// The application's host: what a program's main calls. It reads the host's
// options (UIHostOptions), creates the application delegate by class name
// through the runtime class registry (the class derives from
// foundation::NSObject and uikit::UIApplicationDelegate and is registered
// before the call), launches it through the application driver and runs the
// main run loop. Commands come from the script, or from standard input, whose
// lines a reader thread posts to the main queue; end of input quits cleanly.
//
// Standard output shows the screen and nothing else: the system's log lines
// (the system log, UIKit's notes, the layout resolver's reports) go to
// <home>/Library/Logs/<program>.log, and to standard error as well under
// --verbose.
//
// Answers the exit status: 0, 1 when a script's expectation failed or it named
// an unknown command, or when --audit found anything on a screen, 2 for bad
// options, a missing delegate class or an unreadable script. Main thread only.

#include <optional>
#include <string>

namespace uikithost {

int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName);

}  // namespace uikithost
