#pragma once
// The catalogue's results on disk: each entry's drawing and what was found on
// it, and the one index page that shows them all, grouped by screen and
// state, to look through in a browser.

#include <optional>
#include <string>
#include <vector>

#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

/// One entry drawn in one variant.
struct ScreenShot {
    std::string screen;
    std::string state;
    std::string summary;
    ScreenVariant variant;
    /// Relative to the output folder ("search-mask/rent-empty-phone-light-en.png"); empty without a drawing.
    std::string image;
    /// Relative to the output folder; empty when the run wrote nothing to it.
    std::string log;
    /// The audit's findings, one line each.
    std::vector<std::string> findings;
    /// Why the state could not be built, or how its process ended.
    std::vector<std::string> failures;
};

/// "<screen>/<state>-<variant>" without an extension: the stem of a shot's files.
std::string screenShotStem(const std::string& screen, const std::string& state, const ScreenVariant& variant);

/// Writes a shot's findings and failures beside its drawing ("<stem>.txt").
bool writeScreenShotReport(const std::string& path, const std::vector<uikit::UIScreenAuditFinding>& findings,
                           const std::vector<std::string>& failures);
/// Reads them back into `shot`; false when the file is missing.
bool readScreenShotReport(const std::string& path, ScreenShot& shot);

/// The index page of the shots, in their order.
std::string screenIndexPage(const std::vector<ScreenShot>& shots);

}  // namespace quelmoscreens
