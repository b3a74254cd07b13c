#pragma once
// Where the platform's own log lines go: the system log's lines, UIKit's notes
// about a caller's mistakes, the layout resolver's reports, the SDK stand-ins'
// console output. Programs and tests get them on standard error, as the
// platform's console would show them; a program that owns the terminal (the
// application host) sends them to a file instead, and to standard error only
// when asked, so its terminal shows what it prints and nothing else. Fatal
// errors are no log lines: they always reach standard error.
//
// Thread-safe. Each line is one write to each destination, so the lines of
// several threads never interleave.

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

struct LogDestination {
    /// Lines are appended to this file, made with its folders on the first line; none writes no file.
    std::optional<std::string> filePath;
    bool standardError = true;
};

/// Routes every later line; the default is standard error alone.
void setLogDestination(LogDestination destination);
LogDestination logDestination();

/// Writes `line` and a newline to the destinations. A file that cannot be
/// written loses the line; later lines try again.
void writeLogLine(std::string_view line);

}  // namespace foundation
