#pragma once
// The host's command line: where commands come from, where screenshots go,
// which clock runs, the device (size, language, region, appearance, system
// version) the application starts on, whether it starts from an empty state
// folder, whether each printed screen is audited, and whether the system's
// log lines also reach the terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"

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
    /// The device's region (ISO country code); empty: the listing service's country, CH, so
    /// amounts group alike in every language.
    std::string region;
    bool dark = false;
    /// What the device reports as its operating-system version.
    foundation::OperatingSystemVersion systemVersion = foundation::defaultOperatingSystemVersion;
    /// The state folder is emptied before the application launches.
    bool fresh = false;
    /// Every printed screen is audited; a finding fails the session.
    bool audit = false;
    /// The system's log lines go to standard error as well as to the log file.
    bool verbose = false;
};

/// The region a language's device has unless --region names another.
inline constexpr std::string_view hostDefaultRegion = "CH";

/// Gives the process the device the options name, as the host launches it:
/// the main screen's size and scale, the idiom, the preferred language, the
/// locale (language and region: "de_CH"), the appearance and the system version.
void prepareHostDevice(const UIHostOptions& options);

/// Everything the host does before it creates the application's delegate: the
/// device, the faces the main bundle's Info.plist lists under "UIAppFonts", and
/// the geocoding source over the listing service of a loopback "apiBaseUrl".
/// Whatever draws the application's screens outside the host (the catalogue)
/// prepares its process through this too, so it shows what the host shows.
void prepareHostLaunch(const UIHostOptions& options);

/// Empties the state folder (the sandbox's home) for --fresh: removes the sandbox's own folders in
/// it, and refuses, touching nothing, when the folder holds anything else.
foundation::Result<void> emptyHostStateFolder();

/// The usage text of the options.
std::string_view hostUsage();

/// Parses the arguments after the program name; an unknown option, a missing
/// or unsupported value is an error naming it.
foundation::Result<UIHostOptions> parseHostOptions(const std::vector<std::string>& arguments);

}  // namespace uikithost
