#pragma once
// The host's command line: where commands come from, where screenshots go,
// which clock runs, the device, language and appearance the application
// starts with, whether each printed screen is audited, and whether the
// system's log lines also reach the terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.hpp"

namespace uikithost {

enum class UIHostDevice { phone, pad };

struct UIHostOptions {
    /// Commands are read from this file instead of standard input.
    std::optional<std::string> script;
    /// Where `screenshot` without a file name writes (the working directory otherwise).
    std::optional<std::string> screenshotsDirectory;
    /// Time moves only through `wait` and settling.
    bool manualClock = false;
    UIHostDevice device = UIHostDevice::phone;
    std::string language = "en";
    bool dark = false;
    /// Every printed screen is audited; a finding fails the session.
    bool audit = false;
    /// The system's log lines go to standard error as well as to the log file.
    bool verbose = false;
};

/// Gives the process the device the options name, as the host launches it:
/// the main screen's size and scale, the idiom, the preferred language and the
/// appearance.
void prepareHostDevice(const UIHostOptions& options);

/// The usage text of the options.
std::string_view hostUsage();

/// Parses the arguments after the program name; an unknown option, a missing
/// or unsupported value is an error naming it.
foundation::Result<UIHostOptions> parseHostOptions(const std::vector<std::string>& arguments);

}  // namespace uikithost
