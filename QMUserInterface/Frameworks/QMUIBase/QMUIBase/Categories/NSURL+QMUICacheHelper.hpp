#pragma once
// The image CDN's size grammar and the names under which the image service
// caches each transformed image. A size is written into the URL either as a
// named transformation behind "image/upload" (or first in the path) or as size
// steps appended to the path ("/tn/W/H", "/s/W/H", "/c/W/H", "/sc/W/H/CW/CH").
// The zero size means "no such step". Nothing here touches the network or the
// disk.
//
// Cache file names keep the grammar's prefixes ("t_ios_small_2-", "tn{750, 450}_",
// "s{1500, 900}_c{300, 200}_") and then carry the first 16 hex digits of the
// SHA-256 of the whole image URL, a "-" and the URL's last component with every
// byte that could name another folder or file escaped ("/", "\", "%", control
// bytes, dot runs). So two images that share a last component never share a
// file, and no name leaves the cache folder.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace qmuibase {

using uikit::CGSize;

/// The URL with the named transformation behind every "image/upload", or as the
/// first path segment when the URL has no marker; none when the result does not parse.
std::optional<foundation::URL> insertCloudinaryNamedTransformation(const foundation::URL& url,
                                                                   std::string_view transformation);
std::optional<foundation::URL> cacheURLWithCloudinaryNamedTransformation(
    const foundation::URL& url, std::string_view transformation,
    const std::optional<foundation::URL>& cacheDirectoryURL);

/// A copy for a zero size; otherwise the step's component appended to the path.
foundation::URL appendThumbnailSize(const foundation::URL& url, CGSize size);
foundation::URL appendShrinkSize(const foundation::URL& url, CGSize size);
foundation::URL appendCropSize(const foundation::URL& url, CGSize size);
/// A zero shrink size appends the crop step, a zero crop size the shrink step.
foundation::URL appendShrinkSize(const foundation::URL& url, CGSize shrinkSize, CGSize cropSize);

/// A copy for a zero size; otherwise every occurrence of the step's component
/// removed; none when the rest does not parse.
std::optional<foundation::URL> removeThumbnailSize(const foundation::URL& url, CGSize size);
std::optional<foundation::URL> removeShrinkSize(const foundation::URL& url, CGSize size);
std::optional<foundation::URL> removeCropSize(const foundation::URL& url, CGSize size);
std::optional<foundation::URL> removeShrinkSize(const foundation::URL& url, CGSize shrinkSize, CGSize cropSize);

/// The cache file for the step inside the folder; none without a folder or a last component.
std::optional<foundation::URL> cacheURLWithThumbnailSize(const foundation::URL& url, CGSize size,
                                                         const std::optional<foundation::URL>& cacheDirectoryURL);
std::optional<foundation::URL> cacheURLWithShrinkSize(const foundation::URL& url, CGSize size,
                                                      const std::optional<foundation::URL>& cacheDirectoryURL);
std::optional<foundation::URL> cacheURLWithCropSize(const foundation::URL& url, CGSize size,
                                                    const std::optional<foundation::URL>& cacheDirectoryURL);
std::optional<foundation::URL> cacheURLWithShrinkSize(const foundation::URL& url, CGSize shrinkSize, CGSize cropSize,
                                                      const std::optional<foundation::URL>& cacheDirectoryURL);

/// "/tn/%lu/%lu" and the others, each part truncated toward zero (negative parts give 0).
std::string pathComponentForThumbnailSize(CGSize size);
std::string pathComponentForShrinkSize(CGSize size);
std::string pathComponentForCropSize(CGSize size);
std::string pathComponentForShrinkSize(CGSize shrinkSize, CGSize cropSize);

/// The text after the last "/" of the absolute string (trailing slashes ignored),
/// query and fragment included; none when it is empty.
std::optional<std::string> extractLastPathComponent(const foundation::URL& url);

/// "{750, 450}": each part as %.17g writes it.
std::string sizeText(CGSize size);

/// Whether a file name has the shape of the names above (the trim and purge of
/// the image service delete only such files).
bool isImageCacheFileName(std::string_view name);

}  // namespace qmuibase
