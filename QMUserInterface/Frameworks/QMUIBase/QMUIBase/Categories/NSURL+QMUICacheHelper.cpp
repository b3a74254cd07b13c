/*
 * Builds image URLs that carry a transformation or size step, and the local cache file URLs that
 * belong to them. Remote URLs are edited as text or through their parsed parts, and the remove
 * functions rebuild the same step text that the append functions add. Cache names join an optional
 * size or transformation prefix, a shortened hash of the whole URL and the escaped last component.
 * A recogniser at the end parses that same layout, so a change to the naming has to be made on
 * both sides. Zero sizes mean "no step", and a missing cache directory gives no cache URL.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/NSURL+QMUICacheHelper.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "QMCore/Classes/QMCNetwork/QMCCHash.hpp"

namespace qmuibase {

namespace {

constexpr std::string_view namedTransformationMarker = "image/upload";
// Room for the prefixes and the hash within the 255 bytes a file name may have.
constexpr std::size_t maximumEscapedComponentLength = 120;
// Shared by the code that writes names and the code that recognises them. After a change, files
// stored under the old length would no longer be recognised.
constexpr std::size_t cacheNameHashLength = 16;

// Both sides must be zero. A size of 100 × 0 still counts as a size and yields a step such as
// "/tn/100/0".
bool isZeroSize(CGSize size) { return size.width == 0.0 && size.height == 0.0; }

// %lu of a part truncated toward zero; a negative or non-finite part gives 0 rather than a wrapped number.
unsigned long truncatedSizePart(double value) {
    if (!std::isfinite(value) || value <= 0) return 0;
    // Converting a double beyond the range of unsigned long is undefined behaviour, so such values
    // are capped before the cast.
    if (value >= static_cast<double>(std::numeric_limits<unsigned long>::max())) {
        return std::numeric_limits<unsigned long>::max();
    }
    return static_cast<unsigned long>(value);
}

// Step "tn" with 100.7 and 50 gives "/tn/100/50". The leading slash is part of the component,
// which matters to the append and remove functions.
std::string sizePathComponent(std::string_view step, std::initializer_list<double> parts) {
    std::string text = "/" + std::string(step);
    for (double part : parts) text += "/" + std::to_string(truncatedSizePart(part));
    return text;
}

std::string replacingEveryOccurrence(std::string text, std::string_view from, std::string_view to) {
    // An empty search text is found at every position without moving forward, so the loop below
    // would never end.
    if (from.empty()) return text;
    std::string result;
    std::size_t at = 0;
    for (;;) {
        auto found = text.find(from, at);
        if (found == std::string::npos) break;
        result.append(text, at, found - at);
        result.append(to);
        // Continues behind the match in the source text, so inserted text is never searched.
        // Callers may therefore use a replacement that contains the search text, as the
        // transformation insert does.
        at = found + from.size();
    }
    result.append(text, at, std::string::npos);
    return result;
}

// Slash, percent sign, space and braces are among the bytes left out. The recogniser uses this set
// too, so narrowing it would make it reject names already stored.
bool isSafeCacheNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '+' || c == '=' || c == ',' || c == '@';
}

// Every byte outside a small safe set becomes %XX ("%" itself included, so an
// encoded separator stays text); a dot next to another dot, or a lone dot, too.
std::string escapedCacheNameComponent(std::string_view component) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (std::size_t i = 0; i < component.size(); ++i) {
        char c = component[i];
        // "a.jpg" keeps its dot, while "a..b" becomes "a%2E%2Eb" and a lone "." becomes "%2E", so
        // no component can act as a relative directory.
        bool dotRun = c == '.' && (component.size() == 1 || (i > 0 && component[i - 1] == '.') ||
                                   (i + 1 < component.size() && component[i + 1] == '.'));
        if (isSafeCacheNameByte(c) && !dotRun) {
            escaped += c;
        } else {
            // char may be signed; without this cast a byte such as 0xC3 could be negative and
            // index outside the digit table.
            auto byte = static_cast<unsigned char>(c);
            escaped += '%';
            escaped += hexDigits[byte >> 4];
            escaped += hexDigits[byte & 0xF];
        }
    }
    // The end carries the extension; the hash keeps shortened names apart.
    if (escaped.size() > maximumEscapedComponentLength) {
        escaped.erase(0, escaped.size() - maximumEscapedComponentLength);
        // Never start inside an escape.
        while (!escaped.empty() && (escaped[0] == '%' || (escaped.size() > 1 && escaped[1] == '%'))) {
            escaped.erase(0, 1);
        }
    }
    return escaped;
}

// The hash of the whole URL, then the escaped last component.
std::optional<std::string> hashedLastComponent(const foundation::URL& url) {
    auto last = extractLastPathComponent(url);
    if (!last) return std::nullopt;
    // Hashing the whole URL separates files with equal names in different folders. The last
    // component is cut from the URL text, so a query stays in it: "a.jpg?x=1" ends the name as
    // "a.jpg%3Fx=1".
    auto hash = qmcore::QMCCHash::hashSHA256(url.absoluteString()).substr(0, cacheNameHashLength);
    return hash + "-" + escapedCacheNameComponent(*last);
}

std::optional<foundation::URL> cacheFileURL(const std::optional<foundation::URL>& cacheDirectoryURL,
                                            const std::string& name) {
    if (!cacheDirectoryURL) return std::nullopt;
    return cacheDirectoryURL->appendingPathComponent(name, false);
}

// Prefix "tn" with 100 × 50 gives "tn{100, 50}_", then the hash, "-" and the component. A zero
// size drops the prefix, so the image shares the name of the unsized original.
std::optional<foundation::URL> cacheURLWithSizePrefix(const foundation::URL& url, std::string_view prefix, CGSize size,
                                                      const std::optional<foundation::URL>& cacheDirectoryURL) {
    if (!cacheDirectoryURL) return std::nullopt;
    auto last = hashedLastComponent(url);
    if (!last) return std::nullopt;
    if (isZeroSize(size)) return cacheFileURL(cacheDirectoryURL, *last);
    return cacheFileURL(cacheDirectoryURL, std::string(prefix) + sizeText(size) + "_" + *last);
}

// Works on the URL text and removes the component wherever it occurs, not just at the end. The
// separating slash added by the append stays: "abc.jpg//tn/100/50" becomes "abc.jpg/".
std::optional<foundation::URL> removingEveryOccurrence(const foundation::URL& url, const std::string& component) {
    return foundation::URL::create(replacingEveryOccurrence(url.absoluteString(), component, ""));
}

// The platform's append of a path component that starts with a slash: "/" between the old path and
// the component only when the old path does not end in one, then the component itself ("abc.jpg//tn/…").
foundation::URL appendingSizeStepComponent(const foundation::URL& url, const std::string& component) {
    // Editing the parsed path instead of the full text keeps a query or fragment behind the new
    // step. If the recomposed text is not a valid URL, the plain append below takes over.
    auto pieces = url.absoluteURL().parts();
    if (!pieces.path.ends_with('/')) pieces.path += '/';
    pieces.path += component;
    if (auto appended = foundation::URL::create(foundation::URL::compose(pieces))) return *appended;
    return url.appendingPathComponent(component, false);
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "tn{…}_", "s{…}_", "c{…}_" or "s{…}_c{…}_".
bool isSizePrefix(std::string_view prefix) {
    // Consumes one "step{…}_" from the front of the view and leaves the view untouched on failure,
    // so another step can be tried on it. What stands between the braces is not checked.
    auto oneSize = [](std::string_view& text, std::string_view step) {
        if (text.substr(0, step.size() + 1) != std::string(step) + "{") return false;
        auto close = text.find("}_");
        if (close == std::string_view::npos) return false;
        text.remove_prefix(close + 2);
        return true;
    };
    std::string_view rest = prefix;
    // "tn" and "c" must make up the whole prefix; "s" alone may be followed by a "c" part.
    if (oneSize(rest, "tn") || oneSize(rest, "c")) return rest.empty();
    if (!oneSize(rest, "s")) return false;
    if (rest.empty()) return true;
    return oneSize(rest, "c") && rest.empty();
}

}  // namespace

std::string sizeText(CGSize size) {
    char buffer[96];
    // 17 significant digits keep distinct doubles distinct. Unlike the URL steps, fractions
    // survive here: widths 100.5 and 100.7 share the step "/tn/100/…" but get different cache
    // names.
    std::snprintf(buffer, sizeof buffer, "{%.17g, %.17g}", size.width, size.height);
    return buffer;
}

std::optional<std::string> extractLastPathComponent(const foundation::URL& url) {
    std::string_view text = url.absoluteString();
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    // "a/b//" gives "b". A URL without a path gives its host, as that follows the last slash, and
    // text without a slash is returned whole.
    auto slash = text.rfind('/');
    auto last = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (last.empty() || last == "/") return std::nullopt;
    return std::string(last);
}

std::optional<foundation::URL> insertCloudinaryNamedTransformation(const foundation::URL& url,
                                                                   std::string_view transformation) {
    const auto& text = url.absoluteString();
    // With transformation "t", "image/upload/v1/a.jpg" becomes "image/upload/t/v1/a.jpg", and this
    // happens at each occurrence of the marker.
    if (text.find(namedTransformationMarker) != std::string::npos) {
        return foundation::URL::create(
            replacingEveryOccurrence(text, namedTransformationMarker,
                                     std::string(namedTransformationMarker) + "/" + std::string(transformation)));
    }
    // The transformation becomes the first path segment; scheme, host, port, query and fragment stay.
    auto pieces = url.parts();
    // Leading slashes are dropped so that exactly one separates the new segment from the old path:
    // "/a/b.jpg" becomes "/t/a/b.jpg", and an empty path becomes "/t".
    std::string oldPath = pieces.path;
    while (!oldPath.empty() && oldPath.front() == '/') oldPath.erase(0, 1);
    pieces.path = "/" + std::string(transformation) + (oldPath.empty() ? "" : "/" + oldPath);
    return foundation::URL::create(foundation::URL::compose(pieces));
}

std::optional<foundation::URL> cacheURLWithCloudinaryNamedTransformation(
    const foundation::URL& url, std::string_view transformation,
    const std::optional<foundation::URL>& cacheDirectoryURL) {
    if (!cacheDirectoryURL) return std::nullopt;
    auto last = hashedLastComponent(url);
    if (!last) return std::nullopt;
    // The transformation is escaped as well, because a slash in it would otherwise point into a
    // subfolder: "a/b" becomes "a%2Fb".
    return cacheFileURL(cacheDirectoryURL, escapedCacheNameComponent(transformation) + "-" + *last);
}

std::string pathComponentForThumbnailSize(CGSize size) { return sizePathComponent("tn", {size.width, size.height}); }
std::string pathComponentForShrinkSize(CGSize size) { return sizePathComponent("s", {size.width, size.height}); }
std::string pathComponentForCropSize(CGSize size) { return sizePathComponent("c", {size.width, size.height}); }
// Shrink and crop share one step with four numbers, shrink first: 100 × 50 and 20 × 10 give
// "/sc/100/50/20/10".
std::string pathComponentForShrinkSize(CGSize shrinkSize, CGSize cropSize) {
    return sizePathComponent("sc", {shrinkSize.width, shrinkSize.height, cropSize.width, cropSize.height});
}

foundation::URL appendThumbnailSize(const foundation::URL& url, CGSize size) {
    if (isZeroSize(size)) return url.absoluteURL();
    return appendingSizeStepComponent(url, pathComponentForThumbnailSize(size));
}
foundation::URL appendShrinkSize(const foundation::URL& url, CGSize size) {
    if (isZeroSize(size)) return url.absoluteURL();
    return appendingSizeStepComponent(url, pathComponentForShrinkSize(size));
}
foundation::URL appendCropSize(const foundation::URL& url, CGSize size) {
    if (isZeroSize(size)) return url.absoluteURL();
    return appendingSizeStepComponent(url, pathComponentForCropSize(size));
}
foundation::URL appendShrinkSize(const foundation::URL& url, CGSize shrinkSize, CGSize cropSize) {
    // A zero size falls back to the single step of the other one. If both are zero, appendCropSize
    // returns the absolute URL without a step.
    if (isZeroSize(shrinkSize)) return appendCropSize(url, cropSize);
    if (isZeroSize(cropSize)) return appendShrinkSize(url, shrinkSize);
    return appendingSizeStepComponent(url, pathComponentForShrinkSize(shrinkSize, cropSize));
}

// The size has to truncate to the same whole numbers as the one appended, since the step text is
// rebuilt from it and then searched for.
std::optional<foundation::URL> removeThumbnailSize(const foundation::URL& url, CGSize size) {
    if (isZeroSize(size)) return url.absoluteURL();
    return removingEveryOccurrence(url, pathComponentForThumbnailSize(size));
}
std::optional<foundation::URL> removeShrinkSize(const foundation::URL& url, CGSize size) {
    if (isZeroSize(size)) return url.absoluteURL();
    return removingEveryOccurrence(url, pathComponentForShrinkSize(size));
}
std::optional<foundation::URL> removeCropSize(const foundation::URL& url, CGSize size) {
    if (isZeroSize(size)) return url.absoluteURL();
    return removingEveryOccurrence(url, pathComponentForCropSize(size));
}
std::optional<foundation::URL> removeShrinkSize(const foundation::URL& url, CGSize shrinkSize, CGSize cropSize) {
    // Takes the same branches as the combined append, so a URL that got a single step there is
    // searched for that single step here.
    if (isZeroSize(shrinkSize)) return removeCropSize(url, cropSize);
    if (isZeroSize(cropSize)) return removeShrinkSize(url, shrinkSize);
    return removingEveryOccurrence(url, pathComponentForShrinkSize(shrinkSize, cropSize));
}

std::optional<foundation::URL> cacheURLWithThumbnailSize(const foundation::URL& url, CGSize size,
                                                         const std::optional<foundation::URL>& cacheDirectoryURL) {
    return cacheURLWithSizePrefix(url, "tn", size, cacheDirectoryURL);
}
std::optional<foundation::URL> cacheURLWithShrinkSize(const foundation::URL& url, CGSize size,
                                                      const std::optional<foundation::URL>& cacheDirectoryURL) {
    return cacheURLWithSizePrefix(url, "s", size, cacheDirectoryURL);
}
std::optional<foundation::URL> cacheURLWithCropSize(const foundation::URL& url, CGSize size,
                                                    const std::optional<foundation::URL>& cacheDirectoryURL) {
    return cacheURLWithSizePrefix(url, "c", size, cacheDirectoryURL);
}
std::optional<foundation::URL> cacheURLWithShrinkSize(const foundation::URL& url, CGSize shrinkSize, CGSize cropSize,
                                                      const std::optional<foundation::URL>& cacheDirectoryURL) {
    // With both sizes zero this ends in the plain name without a prefix. With both set, the prefix
    // reads "s{100, 50}_c{20, 10}_", the one two-part form isSizePrefix accepts.
    if (isZeroSize(shrinkSize)) return cacheURLWithCropSize(url, cropSize, cacheDirectoryURL);
    if (isZeroSize(cropSize)) return cacheURLWithShrinkSize(url, shrinkSize, cacheDirectoryURL);
    if (!cacheDirectoryURL) return std::nullopt;
    auto last = hashedLastComponent(url);
    if (!last) return std::nullopt;
    return cacheFileURL(cacheDirectoryURL, "s" + sizeText(shrinkSize) + "_c" + sizeText(cropSize) + "_" + *last);
}

// Tries each possible start of the hash and accepts the name once the parts before and after it
// fit. The loop bound leaves room for the hash, its "-" and at least one more character, so the
// index reads below stay inside the name.
bool isImageCacheFileName(std::string_view name) {
    // The hash sits at the start, after a transformation's "-", or after a size prefix's "_".
    for (std::size_t at = 0; at + cacheNameHashLength + 1 < name.size(); ++at) {
        // A failed position moves on to the next instead of rejecting the name, because a
        // transformation may itself contain "-" or "_".
        if (at > 0 && name[at - 1] != '-' && name[at - 1] != '_') continue;
        bool hex = true;
        for (std::size_t k = 0; k < cacheNameHashLength && hex; ++k) hex = isLowerHex(name[at + k]);
        if (!hex || name[at + cacheNameHashLength] != '-') continue;
        auto prefix = name.substr(0, at);
        auto rest = name.substr(at + cacheNameHashLength + 1);
        bool restSafe = true;
        // "%" is allowed in addition to the safe bytes because escaping produces it; whether two
        // hex digits follow is not checked.
        for (char c : rest) restSafe = restSafe && (isSafeCacheNameByte(c) || c == '%');
        if (!restSafe) continue;
        if (prefix.empty() || isSizePrefix(prefix)) return true;
        if (prefix.back() == '-') {
            bool prefixSafe = true;
            for (char c : prefix.substr(0, prefix.size() - 1))
                prefixSafe = prefixSafe && (isSafeCacheNameByte(c) || c == '%');
            // A "-" with nothing before it does not count as a transformation prefix. For "t-"
            // followed by the hash, the prefix has two characters and passes.
            if (prefixSafe && prefix.size() > 1) return true;
        }
    }
    return false;
}

}  // namespace qmuibase
