/*
 * Turns the host's argument strings into UIHostOptions and holds the usage text that describes
 * them. The parser makes one pass from left to right over a UIHostOptions filled with defaults:
 * flags set a bool, while the other options take the next argument as their value and check it
 * before storing it. The first problem ends the pass with an error, so a caller gets either
 * complete options or a message. A repeated option overwrites its earlier value.
 */
#include "Platform/UIKitHost/UIHostOptions.hpp"

#include <algorithm>
#include <array>

namespace uikithost {

namespace {

constexpr std::string_view kHostOptionsErrorDomain = "UIKitHostOptions";

// The code is 1 for each of these errors, so the message alone tells one from another.
foundation::ErrorPtr hostOptionError(std::string message) {
    return foundation::NSError::make(std::string(kHostOptionsErrorDomain), 1,
                                     {{foundation::NSLocalizedDescriptionKey, std::move(message)}});
}

// Checks the form alone, two ASCII letters in either case: "ch" passes, "CHE" and "C1" do not. No
// list of countries is consulted, so "XX" passes too.
bool isHostRegionCode(std::string_view text) {
    return text.size() == 2 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

std::string hostUppercased(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

}  // namespace

// Written by hand, apart from the parser: a new option or language has to be added in both places.
std::string_view hostUsage() {
    return "options: --script FILE  --screenshots DIR  --manual-clock  --device phone|pad\n"
           "         --language en|de|fr|it  --dark\n"
           "         --region CC          the device's region (default CH: the language's Swiss locale, de_CH)\n"
           "         --system-version V   the operating-system version the device reports (default 17.0)\n"
           "         --fresh    start from an empty state folder (QUELMO_HOME, else $XDG_DATA_HOME/quelmo,\n"
           "                    else ~/.local/share/quelmo)\n"
           "         --audit    audit every screen printed; a finding prints as \"audit: ...\" and fails\n"
           "                    the script (and the exit status)\n"
           "         --verbose  the system's log lines also on standard error (they always go to\n"
           "                    <home>/Library/Logs/<program>.log; standard output shows the screen alone)";
}

foundation::Result<UIHostOptions> parseHostOptions(const std::vector<std::string>& arguments) {
    UIHostOptions options;
    constexpr std::array<std::string_view, 4> languages{"en", "de", "fr", "it"};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& option = arguments[i];
        // Moves i on to the value, so that the loop's own ++i then steps past it; calling it twice
        // for one option would swallow the following argument. The next argument counts as the
        // value whatever it looks like: "--script --dark" names a script "--dark".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (option == "--manual-clock") {
            options.manualClock = true;
        } else if (option == "--dark") {
            options.dark = true;
        } else if (option == "--audit") {
            options.audit = true;
        } else if (option == "--verbose") {
            options.verbose = true;
        } else if (option == "--fresh") {
            options.fresh = true;
        } else if (option == "--script" || option == "--screenshots" || option == "--device" ||
                   option == "--language" || option == "--region" || option == "--system-version") {
            auto given = value();
            // An empty value is refused like a missing one, so an empty region in the result means
            // that --region was not given.
            if (!given || given->empty()) return hostOptionError(option + " needs a value");
            if (option == "--script") {
                options.script = *given;
            } else if (option == "--screenshots") {
                options.screenshotsDirectory = *given;
            } else if (option == "--device") {
                if (*given == "phone") {
                    options.device = UIHostDevice::phone;
                } else if (*given == "pad") {
                    options.device = UIHostDevice::pad;
                } else {
                    return hostOptionError("--device is phone or pad, not " + *given);
                }
            } else if (option == "--region") {
                if (!isHostRegionCode(*given)) return hostOptionError("--region is a country code as CH or DE, not " + *given);
                options.region = hostUppercased(*given);
            } else if (option == "--system-version") {
                auto version = foundation::operatingSystemVersionFromString(*given);
                // Text that does not parse and a major version of 0 get the same message.
                if (!version || version->majorVersion == 0)
                    return hostOptionError("--system-version is a version as 17.0 or 15.4.1, not " + *given);
                options.systemVersion = *version;
            } else {
                // Reached by --language alone, the last of the six names tested above. The match
                // is exact, so "DE" is refused, unlike a region, which may be in lower case.
                if (std::find(languages.begin(), languages.end(), *given) == languages.end())
                    return hostOptionError("--language is en, de, fr or it, not " + *given);
                options.language = *given;
            }
        } else {
            return hostOptionError("unknown option " + option);
        }
    }
    return options;
}

}  // namespace uikithost
