#pragma once
// Layers: the model tree of geometry and appearance under every view, with
// the animations recorded on it. Model values change at once; presentation()
// answers the values as they appear now on the process clock. render(in:)
// draws the model tree into a context: background, shadow, border, contents,
// the delegate's drawing (clipped to the bounds, as a backing store would
// be), sublayers by z position, clipped by masksToBounds (which hides the
// shadow too) and the mask. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/QuartzCore/CAAnimation.hpp"

namespace quartzcore {

using coregraphics::CGContext;
using coregraphics::CGImagePtr;
using coregraphics::CGPath;

class CALayer;

class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    /// Draws the layer's content; the context's origin is the layer's bounds origin.
    virtual void drawLayer(CALayer&, CGContext&) {}
};

enum class CALayerCornerCurve { circular, continuous };

/// Which corners cornerRadius rounds.
enum CACornerMask : unsigned {
    kCALayerMinXMinYCorner = 1,
    kCALayerMaxXMinYCorner = 2,
    kCALayerMinXMaxYCorner = 4,
    kCALayerMaxXMaxYCorner = 8,
};
inline constexpr unsigned kCALayerAllCorners = 0xF;

inline constexpr std::string_view kCAGravityResize = "resize";
inline constexpr std::string_view kCAGravityResizeAspect = "resizeAspect";
inline constexpr std::string_view kCAGravityResizeAspectFill = "resizeAspectFill";
inline constexpr std::string_view kCAGravityCenter = "center";
// Unscaled at an edge or a corner, in the layer's own coordinates (y runs downwards).
inline constexpr std::string_view kCAGravityTop = "top";
inline constexpr std::string_view kCAGravityBottom = "bottom";
inline constexpr std::string_view kCAGravityLeft = "left";
inline constexpr std::string_view kCAGravityRight = "right";
inline constexpr std::string_view kCAGravityTopLeft = "topLeft";
inline constexpr std::string_view kCAGravityTopRight = "topRight";
inline constexpr std::string_view kCAGravityBottomLeft = "bottomLeft";
inline constexpr std::string_view kCAGravityBottomRight = "bottomRight";

class CALayer : public foundation::NSObject, public std::enable_shared_from_this<CALayer> {
public:
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }
    CALayer() = default;
    ~CALayer() override;
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // Geometry.
    CGRect bounds() const { return bounds_; }
    void setBounds(CGRect bounds);
    CGPoint position() const { return position_; }
    void setPosition(CGPoint position);
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(CGPoint anchor);
    CGFloat zPosition() const { return zPosition_; }
    void setZPosition(CGFloat z);
    CGAffineTransform affineTransform() const { return transform_; }
    void setAffineTransform(CGAffineTransform transform);
    /// The bounds placed by position, anchor point and transform, in the superlayer.
    CGRect frame() const;
    /// Sets bounds size and position for an untransformed frame.
    void setFrame(CGRect frame);

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    const std::optional<CGColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<CGColor> color);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius);
    CALayerCornerCurve cornerCurve() const { return cornerCurve_; }
    void setCornerCurve(CALayerCornerCurve curve);
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    /// A layer whose shape clips this one (its alpha, here its shape or frame).
    const std::shared_ptr<CALayer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<CALayer> mask);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    const std::optional<CGColor>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<CGColor> color);
    const std::optional<CGColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<CGColor> color);
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float opacity);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);
    CGFloat shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(CGFloat radius);
    const std::optional<CGPath>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<CGPath> path);
    bool shouldRasterize() const { return shouldRasterize_; }
    void setShouldRasterize(bool rasterize);
    CGFloat rasterizationScale() const { return rasterizationScale_; }
    void setRasterizationScale(CGFloat scale);
    /// A hint that the layer's drawing may be queued off the main thread; the
    /// drawn result is the same either way. NO by default.
    bool drawsAsynchronously() const { return drawsAsynchronously_; }
    void setDrawsAsynchronously(bool asynchronously);
    const CGImagePtr& contents() const { return contents_; }
    void setContents(CGImagePtr contents);
    const std::string& contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(std::string gravity);
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale);
    const std::string& name() const { return name_; }
    void setName(std::string name);

    // The tree.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void removeFromSuperlayer();

    /// Held weakly: views are their layers' delegates.
    std::shared_ptr<CALayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CALayerDelegate> delegate);

    // Display.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    /// Draws now when marked: the delegate's drawLayer into a recording
    /// context of the bounds (rendering asks again when it draws for real).
    void displayIfNeeded();
    /// Draws the layer's own content (subclasses: gradient, shape); called
    /// between the background and the sublayers.
    virtual void drawInContext(CGContext& context);

    // Animations.
    /// Adds (or replaces: the old one ends unfinished) the animation under `key`;
    /// an empty key gets a fresh one.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, std::string key = {});
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;

    /// The model value of an animatable key path; monostate for unknown ones.
    virtual CAValue valueForKeyPath(std::string_view keyPath) const;
    /// Sets an animatable key path; false for unknown ones or the wrong kind.
    virtual bool setValueForKeyPath(std::string_view keyPath, const CAValue& value);
    /// The value as it appears now: the model value with the running
    /// animations of that key path applied, in the order they were added.
    CAValue presentationValueForKeyPath(std::string_view keyPath) const;
    /// A copy of this layer's model values with every animated key path at
    /// its presentation value; no sublayers, no delegate.
    std::shared_ptr<CALayer> presentation() const;

    /// Draws this layer and its sublayers into `context`, in this layer's coordinates.
    void renderInContext(CGContext& context);
    /// Whether renderInContext(context), from the context's state now, paints every pixel that
    /// filling `rect` (user space) would touch with an opaque background of this layer or its
    /// sublayers, so that such a fill first cannot show. Judged only where that is simple and
    /// exact: whole-pixel rectangles without rotation, masks, rounded corners or translucency.
    bool hidesFill(const CGContext& context, const CGRect& rect) const;

protected:
    /// Copies the model values (subclasses add theirs) into a presentation copy.
    virtual std::shared_ptr<CALayer> makeCopy() const;
    void copyModelValuesTo(CALayer& other) const;
    /// The shape of the bounds with the corner radius applied.
    CGPath roundedBoundsPath() const;

private:
    struct AttachedAnimation;
    void endAnimation(const std::string& key, bool finished);
    void renderTree(CGContext& context);
    friend struct OpaqueCover;

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    CGFloat zPosition_ = 0;
    CGAffineTransform transform_;
    bool hidden_ = false;
    float opacity_ = 1;
    std::optional<CGColor> backgroundColor_;
    CGFloat cornerRadius_ = 0;
    CALayerCornerCurve cornerCurve_ = CALayerCornerCurve::circular;
    unsigned maskedCorners_ = kCALayerAllCorners;
    bool masksToBounds_ = false;
    std::shared_ptr<CALayer> mask_;
    CGFloat borderWidth_ = 0;
    std::optional<CGColor> borderColor_ = CGColor::black();
    std::optional<CGColor> shadowColor_ = CGColor::black();
    float shadowOpacity_ = 0;
    CGSize shadowOffset_{0, -3};
    CGFloat shadowRadius_ = 3;
    std::optional<CGPath> shadowPath_;
    bool shouldRasterize_ = false;
    CGFloat rasterizationScale_ = 1;
    bool drawsAsynchronously_ = false;
    CGImagePtr contents_;
    std::string contentsGravity_ = std::string(kCAGravityResize);
    CGFloat contentsScale_ = 1;
    std::string name_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
    std::weak_ptr<CALayerDelegate> delegate_;
    bool needsDisplay_ = false;
    std::vector<std::shared_ptr<AttachedAnimation>> animations_;
};

enum class CAGradientLayerType { axial, radial };

/// Colours along the line from startPoint to endPoint (unit coordinates of the bounds).
class CAGradientLayer : public CALayer {
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    const std::vector<CGColor>& colors() const { return colors_; }
    void setColors(std::vector<CGColor> colors);
    const std::optional<std::vector<CGFloat>>& locations() const { return locations_; }
    void setLocations(std::optional<std::vector<CGFloat>> locations);
    CGPoint startPoint() const { return start_; }
    void setStartPoint(CGPoint point);
    CGPoint endPoint() const { return end_; }
    void setEndPoint(CGPoint point);
    CAGradientLayerType type() const { return type_; }
    void setType(CAGradientLayerType type);

    void drawInContext(CGContext& context) override;
    CAValue valueForKeyPath(std::string_view keyPath) const override;
    bool setValueForKeyPath(std::string_view keyPath, const CAValue& value) override;

protected:
    std::shared_ptr<CALayer> makeCopy() const override;

private:
    std::vector<CGColor> colors_;
    std::optional<std::vector<CGFloat>> locations_;
    CGPoint start_{0.5, 0};
    CGPoint end_{0.5, 1};
    CAGradientLayerType type_ = CAGradientLayerType::axial;
};

/// A path filled and stroked; strokeStart and strokeEnd trim the stroke.
class CAShapeLayer : public CALayer {
public:
    static std::shared_ptr<CAShapeLayer> layer() { return std::make_shared<CAShapeLayer>(); }

    const std::optional<CGPath>& path() const { return path_; }
    void setPath(std::optional<CGPath> path);
    const std::optional<CGColor>& fillColor() const { return fillColor_; }
    void setFillColor(std::optional<CGColor> color);
    const std::optional<CGColor>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<CGColor> color);
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width);
    coregraphics::CGLineCap lineCap() const { return lineCap_; }
    void setLineCap(coregraphics::CGLineCap cap);
    coregraphics::CGLineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(coregraphics::CGLineJoin join);
    const std::vector<CGFloat>& lineDashPattern() const { return dash_; }
    void setLineDashPattern(std::vector<CGFloat> pattern);
    CGFloat strokeStart() const { return strokeStart_; }
    void setStrokeStart(CGFloat value);
    CGFloat strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(CGFloat value);
    bool usesEvenOddFillRule() const { return evenOdd_; }
    void setUsesEvenOddFillRule(bool evenOdd);

    void drawInContext(CGContext& context) override;
    CAValue valueForKeyPath(std::string_view keyPath) const override;
    bool setValueForKeyPath(std::string_view keyPath, const CAValue& value) override;

protected:
    std::shared_ptr<CALayer> makeCopy() const override;

private:
    std::optional<CGPath> path_;
    std::optional<CGColor> fillColor_ = CGColor::black();
    std::optional<CGColor> strokeColor_;
    CGFloat lineWidth_ = 1;
    coregraphics::CGLineCap lineCap_ = coregraphics::CGLineCap::butt;
    coregraphics::CGLineJoin lineJoin_ = coregraphics::CGLineJoin::miter;
    std::vector<CGFloat> dash_;
    CGFloat strokeStart_ = 0;
    CGFloat strokeEnd_ = 1;
    bool evenOdd_ = false;
};

/// Animations attached to layers and not yet ended (for settling and quiescence checks).
std::size_t runningAnimationCount();

}  // namespace quartzcore
