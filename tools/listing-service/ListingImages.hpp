#pragma once
// Procedural pictures for the addresses the listing documents name: a gradient,
// a house silhouette and the listing's number in a 5x7 font, all from a seed
// (listing id and picture number), so the same address always gives the same
// bytes. Drawn at the base or named size, then transformed by the CDN's size
// steps in order, as the real CDN does: cover and fit keep the proportions,
// crop cuts the centre out, scale-and-crop stretches and then cuts.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace listingservice {

/// One size step of the CDN's grammar.
struct PictureStep {
    enum class Kind {
        cover,         // "tn/W/H": scaled to cover W x H, the centre cut out: exactly W x H
        fit,           // "s/W/H": scaled to fit inside W x H, proportions kept
        crop,          // "c/W/H": the centre W x H (at most the picture), not scaled
        scaleAndCrop,  // "sc/W/H/CW/CH": stretched to W x H, then the centre CW x CH
    };
    Kind kind = Kind::cover;
    int width = 0;
    int height = 0;
    int cropWidth = 0;
    int cropHeight = 0;
};

/// The size the steps give a picture of width x height, step by step.
std::pair<int, int> transformedPictureSize(int width, int height, const std::vector<PictureStep>& steps);

struct PictureDrawing {
    std::uint64_t seed = 0;
    int width = 0;
    int height = 0;
    /// The digits drawn into the picture (the listing id or the lister number).
    std::string label;
    /// Applied in order to the picture drawn at width x height.
    std::vector<PictureStep> steps;
};

/// Baseline JPEG at quality 80.
std::string renderJPEG(const PictureDrawing& drawing);
/// 8-bit RGB PNG.
std::string renderPNG(const PictureDrawing& drawing);

/// A stable 64-bit seed of a text.
std::uint64_t pictureSeed(std::string_view text);

}  // namespace listingservice
