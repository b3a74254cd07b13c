#pragma once
// A layer that fills its bounds with a gradient: colours at locations along
// the line from the start point to the end point (unit coordinates of the
// bounds; top centre to bottom centre by default). The gradient's parameters
// are kept for the layer's owner; drawing it is left to the rendering pass.

#include <memory>
#include <vector>

#include "Platform/QuartzCore/CALayer.hpp"

namespace quartzcore {

class CAGradientLayer : public CALayer {
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    const std::vector<CGColor>& colors() const { return colors_; }
    void setColors(std::vector<CGColor> colors) { colors_ = std::move(colors); }
    /// Empty spreads the colours evenly.
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations) { locations_ = std::move(locations); }
    CGPoint startPoint() const { return startPoint_; }
    void setStartPoint(CGPoint point) { startPoint_ = point; }
    CGPoint endPoint() const { return endPoint_; }
    void setEndPoint(CGPoint point) { endPoint_ = point; }

private:
    std::vector<CGColor> colors_;
    std::vector<double> locations_;
    CGPoint startPoint_{0.5, 0};
    CGPoint endPoint_{0.5, 1};
};

}  // namespace quartzcore
