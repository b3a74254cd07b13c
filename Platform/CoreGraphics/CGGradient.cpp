#include "Platform/CoreGraphics/CGGradient.hpp"

#include <algorithm>

namespace coregraphics {

CGGradient::CGGradient(CGColorSpace space, std::vector<CGColor> colors, std::optional<std::vector<CGFloat>> locations)
    : space_(space), colors_(std::move(colors)) {
    if (colors_.empty()) colors_ = {CGColor::clear()};
    if (locations && locations->size() == colors_.size()) {
        locations_ = *locations;
    } else {
        for (std::size_t i = 0; i < colors_.size(); ++i) {
            locations_.push_back(colors_.size() == 1 ? 0.0 : static_cast<CGFloat>(i) / (colors_.size() - 1));
        }
    }
}

CGColor CGGradient::colorAt(CGFloat t) const {
    if (t <= locations_.front()) return colors_.front();
    if (t >= locations_.back()) return colors_.back();
    for (std::size_t i = 1; i < locations_.size(); ++i) {
        if (t <= locations_[i]) {
            CGFloat span = locations_[i] - locations_[i - 1];
            CGFloat f = span <= 0 ? 1 : (t - locations_[i - 1]) / span;
            const auto& a = colors_[i - 1];
            const auto& b = colors_[i];
            return {a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f, a.blue + (b.blue - a.blue) * f,
                    a.alpha + (b.alpha - a.alpha) * f};
        }
    }
    return colors_.back();
}

}  // namespace coregraphics
