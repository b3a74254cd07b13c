// quelmo-demo [name] [language]: asks the geo-area suggestion service for the
// areas matching a typed name, against the listing service at "apiBaseUrl",
// and prints them as the location field of the search shows them: the name in
// the app language and the kind of area.

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoAreaService.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Modules/QMUtils/Sources/QMUtils/String+Additions.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"

using qmservices::GeoLocation;
using qmservices::GeoServiceResponse;

namespace {

// The answer's locations, in the order of the answer.
struct LocationsMapper {
    using JSONResponseType = GeoServiceResponse;
    using EntityType = GeoLocation;
    foundation::Result<std::vector<GeoLocation>> convert(std::optional<GeoServiceResponse> response,
                                                         std::optional<foundation::URL> /*url*/) const {
        std::vector<GeoLocation> locations;
        if (response) {
            for (auto& result : response->results) locations.push_back(std::move(result.geoLocation));
        }
        return locations;
    }
};

// Pads to `width` characters as shown, not bytes, so accented names line up.
std::string padded(const std::string& text, std::size_t width) {
    std::size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return shown >= width ? text + " " : text + std::string(width - shown, ' ');
}

}  // namespace

int main(int argc, char** argv) {
    std::string typed = argc > 1 ? argv[1] : "Bel";
    std::string language = argc > 2 ? argv[2] : "en";
    if (!foundation::ProcessInfo::processInfo().environmentValue("apiBaseUrl")) {
        std::fprintf(stderr, "quelmo-demo: apiBaseUrl is not set; start the listing service first\n");
        return 2;
    }
    // The device language decides the query's language, the names and the kinds shown.
    foundation::Locale::setCurrent(foundation::Locale(language));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});

    auto service = qmservices::GeoAreaService<LocationsMapper>::create(LocationsMapper{},
                                                                       qmnetwork::URLSessionQMSession::shared());
    std::atomic<bool> failed{false};
    service->setLogger([&failed](const std::string& line) {
        failed = true;
        std::fprintf(stderr, "quelmo-demo: %s\n", line.c_str());
    });

    std::optional<std::vector<GeoLocation>> suggestions;
    service->loadAreaSuggestionsWithName(
        typed, [&suggestions](std::vector<GeoLocation> found, std::string) { suggestions = std::move(found); });
    if (!foundation::RunLoop::main().runUntil([&] { return suggestions.has_value(); }, 60)) {
        std::fprintf(stderr, "quelmo-demo: no answer from the listing service\n");
        return 1;
    }
    if (failed) return 1;

    std::printf("Suggestions for \"%s\" (%zu):\n", typed.c_str(), suggestions->size());
    if (suggestions->empty()) std::printf("  (none)\n");
    for (const auto& location : *suggestions) {
        auto kind = qmutils::capitalizedFirstLetter(qmservices::description(location.type));
        std::printf("  %s%s\n", padded(location.name(), 46).c_str(), kind.c_str());
    }
    return 0;
}
