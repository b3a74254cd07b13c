/*
 * Keeps what was found on each drawing in a small text report and builds the HTML page that shows
 * the shots together. The report writer puts each finding and failure on a prefixed line of its
 * own, and the reader sorts the lines back into the shot's two lists by those prefixes. The page
 * builder goes through the shots twice, first for the totals and the links at the top, then for
 * the sections. It starts a section where a shot's screen or state differs from the one before, so
 * callers must keep shots of one screen and state next to each other.
 */
#include "tools/screens/ScreenIndexPage.hpp"

#include <fstream>
#include <sstream>

namespace quelmoscreens {

namespace {

// The writer and the reader share both prefixes; after a change to one, reports already on disk
// read back without those entries.
constexpr std::string_view findingPrefix = "finding: ";
constexpr std::string_view failurePrefix = "failure: ";

// Goes over the input once, so the ampersand of an entity just written is not escaped again: "a<b"
// becomes "a&lt;b". Double quotes are replaced because the results also go into double-quoted
// attributes.
std::string escapedForPage(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

/// Findings and failures are one line each in the report.
std::string singleLine(std::string text) {
    // A line break left in the text would put the rest on a line without a prefix, which the
    // reader skips.
    for (auto& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

constexpr std::string_view pageStyle = R"(
body { font-family: sans-serif; margin: 16px; background: #f4f4f4; color: #222; }
h2 { margin-top: 40px; border-bottom: 2px solid #888; }
h3 { margin: 24px 0 4px; }
p.summary { margin: 0 0 8px; color: #555; }
nav a { margin-right: 12px; }
div.shots { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
div.shot { background: #fff; border: 1px solid #ccc; padding: 6px; width: 420px; }
div.shot.faulty { border-color: #c00; }
div.shot img { max-width: 200px; max-height: 440px; border: 1px solid #ddd; float: left; margin-right: 8px; }
div.shot .variant { font-weight: bold; }
div.shot ul { margin: 4px 0; padding-left: 16px; font-size: 12px; overflow-wrap: anywhere; }
li.failure { color: #c00; }
span.clean { color: #070; font-size: 12px; }
div.clear { clear: both; }
)";

}  // namespace

std::string screenShotStem(const std::string& screen, const std::string& state, const ScreenVariant& variant) {
    return screen + "/" + state + "-" + variant.name();
}

bool writeScreenShotReport(const std::string& path, const std::vector<uikit::UIScreenAuditFinding>& findings,
                           const std::vector<std::string>& failures) {
    // An earlier report at this path is replaced. The folder must exist already, since opening a
    // stream creates none.
    std::ofstream out(path, std::ios::trunc);
    if (!out) return false;
    for (const auto& finding : findings) out << findingPrefix << singleLine(finding.description()) << "\n";
    for (const auto& failure : failures) out << failurePrefix << singleLine(failure) << "\n";
    // Flushing first lets a failed write of buffered text show in the result. With nothing to
    // report the file is empty but present, so it still reads back as true.
    return static_cast<bool>(out.flush());
}

bool readScreenShotReport(const std::string& path, ScreenShot& shot) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    // Entries are appended to what the shot already holds, so reading a report twice into one shot
    // doubles them.
    while (std::getline(in, line)) {
        if (line.starts_with(findingPrefix)) {
            shot.findings.push_back(line.substr(findingPrefix.size()));
        } else if (line.starts_with(failurePrefix)) {
            shot.failures.push_back(line.substr(failurePrefix.size()));
        }
    }
    return true;
}

std::string screenIndexPage(const std::vector<ScreenShot>& shots) {
    std::ostringstream page;
    std::size_t faulty = 0;
    std::vector<std::string> screens;
    for (const auto& shot : shots) {
        if (!shot.findings.empty() || !shot.failures.empty()) ++faulty;
        // Compares with the last name only: shots of screens a, a, b give the links a and b, but
        // a, b, a would link a twice.
        if (screens.empty() || screens.back() != shot.screen) screens.push_back(shot.screen);
    }
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Screen catalogue</title>\n<style>"
         << pageStyle << "</style></head><body>\n<h1>Screen catalogue</h1>\n<p>" << shots.size() << " drawings, "
         << faulty << " with findings or failures.</p>\n<nav>";
    for (const auto& screen : screens)
        page << "<a href=\"#" << escapedForPage(screen) << "\">" << escapedForPage(screen) << "</a>";
    page << "</nav>\n";

    std::string screen, state;
    bool open = false;
    for (const auto& shot : shots) {
        if (shot.screen != screen) {
            if (open) page << "</div>\n";
            // Keeps the state check below from closing the same container a second time.
            open = false;
            screen = shot.screen;
            // The new screen may begin with a state named like the previous screen's last one;
            // without this its heading and container would be left out.
            state.clear();
            page << "<h2 id=\"" << escapedForPage(screen) << "\">" << escapedForPage(screen) << "</h2>\n";
        }
        if (shot.state != state) {
            if (open) page << "</div>\n";
            state = shot.state;
            // The id joins both names because two screens may have states of the same name.
            page << "<h3 id=\"" << escapedForPage(screen + "/" + state) << "\">" << escapedForPage(state) << "</h3>\n";
            // The summary comes from the first shot of the state; those of its other variants are
            // not shown.
            if (!shot.summary.empty()) page << "<p class=\"summary\">" << escapedForPage(shot.summary) << "</p>\n";
            page << "<div class=\"shots\">\n";
            open = true;
        }
        const bool clean = shot.findings.empty() && shot.failures.empty();
        page << "<div class=\"shot" << (clean ? "" : " faulty") << "\">";
        if (!shot.image.empty()) {
            page << "<a href=\"" << escapedForPage(shot.image) << "\"><img loading=\"lazy\" src=\""
                 << escapedForPage(shot.image) << "\" alt=\"" << escapedForPage(state + " " + shot.variant.name())
                 << "\"></a>";
        }
        page << "<div class=\"variant\">" << escapedForPage(shot.variant.name()) << "</div>";
        if (clean) {
            page << "<span class=\"clean\">no findings</span>";
        } else {
            page << "<ul>";
            for (const auto& failure : shot.failures)
                page << "<li class=\"failure\">" << escapedForPage(failure) << "</li>";
            for (const auto& finding : shot.findings) page << "<li>" << escapedForPage(finding) << "</li>";
            page << "</ul>";
        }
        if (!shot.log.empty()) page << "<a href=\"" << escapedForPage(shot.log) << "\">log</a>";
        // The image floats to the left, so this clearing element makes the box reach down to the
        // image's lower edge.
        page << "<div class=\"clear\"></div></div>\n";
    }
    // Closes the last state's container; without shots none was opened.
    if (open) page << "</div>\n";
    page << "</body></html>\n";
    return page.str();
}

}  // namespace quelmoscreens
