#pragma once
// The picture sizes the image service prepares, and the URL rewrite that asks
// for one: a named transformation in the path, at the main screen's scale.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.hpp"

namespace quelmoapp {

enum class ImageServiceOutputSize { large, medium, small, original };

std::string_view rawValue(ImageServiceOutputSize size);
/// None for a text that is not one of the four raw values.
std::optional<ImageServiceOutputSize> imageServiceOutputSize(std::string_view rawValue);

/// "t_ios_<size>_<scale>", the main screen's scale as a whole number.
std::string transformationPathComponent(ImageServiceOutputSize size);

/// `url` asking the image service for `size`: the transformation goes right
/// after "/image/upload", or in front of the path when there is none. The URL
/// comes back unchanged when it cannot be split or rebuilt.
foundation::URL imageURL(const foundation::URL& url, ImageServiceOutputSize size);

}  // namespace quelmoapp
