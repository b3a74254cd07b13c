// The image host: the pictures, plans and logos that the listing documents
// name and the avatars of the accounts, drawn on request and kept in a 64 MB
// LRU cache.
//
//   image/upload/[<named>/]listing/<id>/<n>.jpg[//<step>...]   1600x960 JPEG
//   image/upload/[<named>/]plans/<id>/<n>.png[//<step>...]     1200x900 PNG
//   image/upload/[<named>/]logos/<agency>.png[//<step>...]     400x200 PNG
//   image/upload/[<named>/]avatars/<person>.png[//<step>...]   400x400 PNG
//   <named>/listing/...  (the named transformation first, without the marker)
//
// Named transformations: t_ios_{small,medium,large}_<s> give 375s x 225s,
// 750s x 450s or 1125s x 675s; t_ios_original_<s> keeps the base size. Steps,
// applied to the pixels in order: tn/W/H covers W x H (scaled, the centre cut
// out), s/W/H fits inside W x H, c/W/H cuts out the centre W x H (at most the
// picture), sc/W/H/CW/CH stretches to W x H and cuts out CW x CH. A side
// beyond 4,000 is an empty 400, an unknown picture an empty 404: clients
// cache any body they get as the image. More than 4 steps, or a step side
// beyond 3,375, get a 400 that says so: the client never asks for them.

#include <httplib.h>

#include <array>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <variant>

#include "tools/listing-service/Accounts.hpp"
#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingImages.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

constexpr int maximumSide = 4000;
constexpr std::size_t cacheBytes = 64u << 20;

struct Picture {
    enum class Kind { listing, plan, logo, avatar } kind = Kind::listing;
    std::string owner;  // listing id, agency key or person identifier
    int number = 0;
    // The size it is drawn at (the base or the named size), then the steps in order.
    int width = 0;
    int height = 0;
    std::vector<PictureStep> steps;
    std::string stepsText;
};

struct Refusal {
    int status;
    /// Why, for refusals a client never meets; the others stay empty.
    std::string reason{};
};

std::vector<std::string_view> splitPath(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto slash = text.find('/');
        parts.push_back(text.substr(0, slash));
        if (slash == std::string_view::npos) break;
        text.remove_prefix(slash + 1);
    }
    return parts;
}

std::optional<int> wholeNumber(std::string_view text) {
    auto value = wholeNumberTextWithin(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A named transformation: the size it gives from a base size, or none for another segment.
std::optional<std::pair<int, int>> namedSize(std::string_view name, int baseWidth, int baseHeight, bool& malformed) {
    constexpr std::string_view prefix = "t_ios_";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    name.remove_prefix(prefix.size());
    auto underscore = name.rfind('_');
    auto scale = underscore == std::string_view::npos ? std::nullopt : wholeNumber(name.substr(underscore + 1));
    if (!scale || *scale < 1 || *scale > 4) {
        malformed = true;
        return std::nullopt;
    }
    auto size = name.substr(0, underscore);
    if (size == "small") return std::pair{375 * *scale, 225 * *scale};
    if (size == "medium") return std::pair{750 * *scale, 450 * *scale};
    if (size == "large") return std::pair{1125 * *scale, 675 * *scale};
    if (size == "original") return std::pair{baseWidth, baseHeight};
    malformed = true;
    return std::nullopt;
}

// The picture a path names, or the status that refuses it.
std::variant<Picture, Refusal> parsePicture(std::string_view path, const ListingData& data) {
    std::string_view steps;
    if (auto doubleSlash = path.find("//"); doubleSlash != std::string_view::npos) {
        steps = path.substr(doubleSlash + 2);
        path = path.substr(0, doubleSlash);
    }
    auto parts = splitPath(path);
    std::string_view named;
    if (!parts.empty() && parts.front().substr(0, 2) == "t_") {
        named = parts.front();
        parts.erase(parts.begin());
    }
    Picture picture;
    int baseWidth = 0, baseHeight = 0;
    if (parts.size() == 3 && (parts[0] == "listing" || parts[0] == "plans")) {
        bool isListing = parts[0] == "listing";
        auto extension = isListing ? std::string_view(".jpg") : std::string_view(".png");
        if (!endsWith(parts[2], extension)) return Refusal{404};
        auto number = wholeNumber(parts[2].substr(0, parts[2].size() - extension.size()));
        const auto* record = data.find(parts[1]);
        int count = record ? (isListing ? record->index.pictures : record->index.plans) : 0;
        if (!number || *number < 1 || *number > count) return Refusal{404};
        picture.kind = isListing ? Picture::Kind::listing : Picture::Kind::plan;
        picture.owner = std::string(parts[1]);
        picture.number = *number;
        baseWidth = isListing ? 1600 : 1200;
        baseHeight = isListing ? 960 : 900;
    } else if (parts.size() == 2 && parts[0] == "logos" && endsWith(parts[1], ".png")) {
        auto key = parts[1].substr(0, parts[1].size() - 4);
        if (!data.hasLogo(key)) return Refusal{404};
        picture.kind = Picture::Kind::logo;
        picture.owner = std::string(key);
        baseWidth = 400;
        baseHeight = 200;
    } else if (parts.size() == 2 && parts[0] == "avatars" && endsWith(parts[1], ".png")) {
        // Only the people the account store knows have a face; a removed account's is gone.
        auto person = std::string(parts[1].substr(0, parts[1].size() - 4));
        if (person.empty() || !AccountStore::shared().account(person)) return Refusal{404};
        picture.kind = Picture::Kind::avatar;
        picture.owner = std::move(person);
        baseWidth = 400;
        baseHeight = 400;
    } else {
        return Refusal{404};
    }

    picture.width = baseWidth;
    picture.height = baseHeight;
    if (!named.empty()) {
        bool malformed = false;
        auto size = namedSize(named, baseWidth, baseHeight, malformed);
        if (!size) return Refusal{malformed ? 400 : 404};
        std::tie(picture.width, picture.height) = *size;
    }
    if (!steps.empty()) {
        auto items = splitPath(steps);
        for (std::size_t i = 0; i < items.size();) {
            auto step = items[i];
            std::size_t arity = step == "sc" ? 4 : (step == "tn" || step == "s" || step == "c") ? 2 : 0;
            if (arity == 0 || i + arity >= items.size()) return Refusal{400};
            // Each step redraws the picture: their number and sizes bound the work of one request.
            if (picture.steps.size() == limits::imageSteps)
                return Refusal{400, "at most " + std::to_string(limits::imageSteps) + " steps"};
            std::array<int, 4> values{};
            for (std::size_t k = 0; k < arity; ++k) {
                auto value = wholeNumber(items[i + 1 + k]);
                if (!value || *value < 1 || *value > maximumSide) return Refusal{400};
                if (*value > limits::imageStepSide)
                    return Refusal{400, "a step's sides are at most " + std::to_string(limits::imageStepSide)};
                values[k] = *value;
            }
            PictureStep parsed;
            parsed.kind = step == "tn"  ? PictureStep::Kind::cover
                          : step == "s" ? PictureStep::Kind::fit
                          : step == "c" ? PictureStep::Kind::crop
                                        : PictureStep::Kind::scaleAndCrop;
            parsed.width = values[0];
            parsed.height = values[1];
            parsed.cropWidth = values[2];
            parsed.cropHeight = values[3];
            picture.steps.push_back(parsed);
            picture.stepsText += "/" + std::string(step);
            for (std::size_t k = 0; k < arity; ++k) picture.stepsText += "/" + std::to_string(values[k]);
            i += arity + 1;
        }
    }
    auto [finalWidth, finalHeight] = transformedPictureSize(picture.width, picture.height, picture.steps);
    if (picture.width > maximumSide || picture.height > maximumSide || finalWidth > maximumSide ||
        finalHeight > maximumSide || finalWidth < 1 || finalHeight < 1) {
        return Refusal{400};
    }
    return picture;
}

class PictureCache {
public:
    std::optional<std::string> find(const std::string& key) {
        std::unique_lock lock(mutex_);
        auto found = entries_.find(key);
        if (found == entries_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, found->second.position);
        return found->second.bytes;
    }

    void insert(const std::string& key, std::string bytes) {
        std::unique_lock lock(mutex_);
        if (entries_.count(key) || bytes.size() > cacheBytes) return;
        order_.push_front(key);
        held_ += bytes.size();
        entries_.emplace(key, Entry{std::move(bytes), order_.begin()});
        while (held_ > cacheBytes) {
            auto oldest = entries_.find(order_.back());
            held_ -= oldest->second.bytes.size();
            entries_.erase(oldest);
            order_.pop_back();
        }
    }

private:
    struct Entry {
        std::string bytes;
        std::list<std::string>::iterator position;
    };
    std::shared_mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> order_;
    std::size_t held_ = 0;
};

void refuse(httplib::Response& response, const Refusal& refusal) {
    response.status = refusal.status;
    response.body.clear();
    if (!refusal.reason.empty()) return sendError(response, refusal.status, refusal.reason);
    // An empty body, but typed, so the service's fallback text for unknown routes stays out.
    response.set_header("Content-Type", "image/jpeg");
}

void servePicture(std::string_view path, const ListingData& data, PictureCache& cache, httplib::Response& response) {
    auto parsed = parsePicture(path, data);
    if (auto* refusal = std::get_if<Refusal>(&parsed)) return refuse(response, *refusal);
    const auto& picture = std::get<Picture>(parsed);
    bool jpeg = picture.kind == Picture::Kind::listing;
    std::string key = std::to_string(static_cast<int>(picture.kind)) + "/" + picture.owner + "/" +
                      std::to_string(picture.number) + "/" + std::to_string(picture.width) + "x" +
                      std::to_string(picture.height) + picture.stepsText;
    auto bytes = cache.find(key);
    if (!bytes) {
        PictureDrawing drawing;
        drawing.seed = pictureSeed(picture.owner + "#" + std::to_string(picture.number) + "#" +
                                   std::to_string(static_cast<int>(picture.kind)));
        drawing.width = picture.width;
        drawing.height = picture.height;
        drawing.label = picture.owner;
        drawing.steps = picture.steps;
        bytes = jpeg ? renderJPEG(drawing) : renderPNG(drawing);
        cache.insert(key, *bytes);
    }
    response.status = 200;
    response.set_content(std::move(*bytes), jpeg ? "image/jpeg" : "image/png");
}

}  // namespace

void registerImageRoutes(Router& router, const ListingData& data) {
    auto cache = std::make_shared<PictureCache>();
    router.get("image/upload/(.+)", [&data, cache](const httplib::Request& request, httplib::Response& response) {
        servePicture(std::string_view(request.path).substr(std::string_view("/image/upload/").size()), data, *cache,
                     response);
    });
    router.get("(t_[a-z0-9_]+/(?:listing|plans|logos|avatars)/.+)",
               [&data, cache](const httplib::Request& request, httplib::Response& response) {
                   servePicture(std::string_view(request.path).substr(1), data, *cache, response);
               });
}

}  // namespace listingservice
