// quelmo-demo [name] [language]: asks the listing service at "apiBaseUrl" for
// the locations matching a typed name and prints them with their kind and
// canton, as the location field's suggestions would show them.

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/Value.hpp"

using namespace foundation;

namespace {

struct Loaded {
    std::optional<Value> json;
    std::string failure;
};

// One GET through the session, waited for; the decoded JSON or what went wrong.
Loaded load(const std::shared_ptr<URLSession>& session, const std::string& base, const std::string& path,
            std::vector<URLQueryItem> query) {
    auto components = URLComponents::create(base);
    if (!components) return {std::nullopt, "apiBaseUrl is not a URL: " + base};
    components->setPath("/" + path);
    components->setQueryItems(std::move(query));
    auto url = components->url();
    if (!url) return {std::nullopt, "cannot build the URL of " + path};

    std::promise<Loaded> done;
    auto answer = done.get_future();
    auto task = session->dataTask(URLRequest(url), [&done](std::optional<Data> data,
                                                           std::shared_ptr<const URLResponse> response,
                                                           ErrorPtr error) {
        if (error) return done.set_value({std::nullopt, error->localizedDescription()});
        auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
        if (!http || http->statusCode() != 200) {
            return done.set_value(
                {std::nullopt, "the service answered " + std::to_string(http ? http->statusCode() : 0)});
        }
        auto json = JSONSerialization::jsonObject(data.value_or(Data()));
        if (!json)
            return done.set_value({std::nullopt, "the answer is not JSON: " + json.error()->localizedDescription()});
        done.set_value({std::move(json).value(), {}});
    });
    task->resume();
    return answer.get();
}

// The display name: the language's names without repeats, the first one
// followed by the others in parentheses.
std::string displayName(const Value& location, const std::string& language) {
    std::vector<std::string> names;
    if (const auto* list = location["names"][language].asArray()) {
        for (const auto& name : *list) {
            if (const auto* text = name.asString();
                text && std::find(names.begin(), names.end(), *text) == names.end()) {
                names.push_back(*text);
            }
        }
    }
    if (names.empty()) return {};
    std::string shown = names.front();
    for (std::size_t i = 1; i < names.size(); ++i) shown += (i == 1 ? " (" : ", ") + names[i];
    return names.size() > 1 ? shown + ")" : shown;
}

// The canton an area lies in (a canton is its own), from the ids of its parents.
std::string cantonId(const Value& location) {
    const auto* id = location["id"].asString();
    if (id && id->starts_with("geo-canton-")) return *id;
    if (const auto* paths = location["parentPaths"].asArray(); paths && !paths->empty()) {
        std::string path = (*paths)[0].stringOr("");
        for (std::size_t start = 0; start < path.size();) {
            auto end = path.find('/', start);
            auto segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (segment.starts_with("geo-canton-")) return segment;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return {};
}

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
    auto base = ProcessInfo::processInfo().environmentValue("apiBaseUrl");
    if (!base) {
        std::fprintf(stderr, "quelmo-demo: apiBaseUrl is not set; start the listing service first\n");
        return 2;
    }
    auto session = URLSession::create(URLSessionConfiguration::defaultConfiguration());
    auto found = load(session, *base, "geo/locations", {{"lang", language}, {"name", typed}});
    if (!found.json) {
        std::fprintf(stderr, "quelmo-demo: the location search failed: %s\n", found.failure.c_str());
        session->invalidateAndCancel();
        return 1;
    }
    const auto& answer = *found.json;
    std::vector<const Value*> locations;
    std::set<std::string> cantons;
    if (const auto* results = answer["results"].asArray()) {
        for (const auto& result : *results) {
            locations.push_back(&result["geoLocation"]);
            if (auto canton = cantonId(result["geoLocation"]); !canton.empty()) cantons.insert(canton);
        }
    }

    std::map<std::string, std::string> cantonNames;
    if (!cantons.empty()) {
        std::string ids;
        for (const auto& id : cantons) ids += (ids.empty() ? "" : ",") + id;
        auto byId = load(session, *base, "geo/locations-by-id", {{"ids", ids}});
        if (byId.json) {
            for (const auto& id : cantons) cantonNames[id] = (*byId.json)[id]["names"][language][0].stringOr("");
        }
    }
    session->finishTasksAndInvalidate();

    std::printf("Locations for \"%s\" (%lld found, %zu shown):\n", typed.c_str(),
                static_cast<long long>(answer["total"].asInt64().value_or(0)), locations.size());
    if (locations.empty()) std::printf("  (none)\n");
    for (const auto* location : locations) {
        auto kind = (*location)["type"].stringOr("");
        auto canton = kind == "canton" ? std::string() : cantonNames[cantonId(*location)];
        auto line = "  " + padded(displayName(*location, language), 34) + padded(kind, 14) +
                    (canton.empty() ? "" : "canton " + canton);
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
