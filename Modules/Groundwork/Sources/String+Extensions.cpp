/*
 * Joins two path texts in place, looking only at the characters that meet at the seam.
 */
#include "Modules/Groundwork/Sources/String+Extensions.hpp"

namespace groundwork {

void appendPath(std::string& text, std::string_view part) {
    const bool endsWithSlash = !text.empty() && text.back() == '/';
    const bool startsWithSlash = !part.empty() && part.front() == '/';
    if (endsWithSlash) {
        text.append(startsWithSlash ? part.substr(1) : part);
    } else {
        // An empty part still gets the slash: "a" and "" give "a/".
        if (!startsWithSlash) text.push_back('/');
        text.append(part);
    }
}

}  // namespace groundwork
