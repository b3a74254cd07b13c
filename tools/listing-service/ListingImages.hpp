#pragma once
// Procedural pictures for the addresses the listing documents name: a gradient,
// a house silhouette and the listing's number in a 5x7 font, all from a seed
// (listing id and picture number), so the same address always gives the same
// bytes. Drawn at the size asked for.

#include <cstdint>
#include <string>
#include <string_view>

namespace listingservice {

struct PictureDrawing {
    std::uint64_t seed = 0;
    int width = 0;
    int height = 0;
    /// The digits drawn into the picture (the listing id or the lister number).
    std::string label;
};

/// Baseline JPEG at quality 80.
std::string renderJPEG(const PictureDrawing& drawing);
/// 8-bit RGB PNG.
std::string renderPNG(const PictureDrawing& drawing);

/// A stable 64-bit seed of a text.
std::uint64_t pictureSeed(std::string_view text);

}  // namespace listingservice
