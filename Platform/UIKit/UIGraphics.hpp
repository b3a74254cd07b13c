#pragma once
// Image contexts and the current drawing context. Drawing code (a view's
// draw, an image renderer's block) finds its context through
// UIGraphicsGetCurrentContext. Image contexts are bitmaps of size × scale
// pixels (the main screen's scale when the scale is 0). Main thread only.

#include <functional>
#include <memory>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace uikit {

/// The context drawing goes to now; null outside drawing.
std::shared_ptr<coregraphics::CGContext> UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(std::shared_ptr<coregraphics::CGContext> context);
void UIGraphicsPopContext();

/// Makes a context current for its lifetime (the context outlives the scope).
class UIGraphicsContextScope {
public:
    explicit UIGraphicsContextScope(coregraphics::CGContext& context);
    ~UIGraphicsContextScope();
    UIGraphicsContextScope(const UIGraphicsContextScope&) = delete;
    UIGraphicsContextScope& operator=(const UIGraphicsContextScope&) = delete;
};

/// The older pair: begin pushes a bitmap context, end pops it.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);
/// The current image context's pixels; null when none is current.
UIImagePtr UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

struct UIGraphicsImageRendererFormat {
    /// 0: the main screen's scale.
    CGFloat scale = 0;
    bool opaque = false;
    static UIGraphicsImageRendererFormat defaultFormat() { return {}; }
};

class UIGraphicsImageRendererContext {
public:
    explicit UIGraphicsImageRendererContext(std::shared_ptr<coregraphics::CGContext> context)
        : context_(std::move(context)) {}
    coregraphics::CGContext& cgContext() const { return *context_; }
    void fill(CGRect rect) const { context_->fill(rect); }
    void stroke(CGRect rect) const { context_->stroke(rect); }
    /// What has been drawn so far.
    UIImagePtr currentImage() const;

private:
    std::shared_ptr<coregraphics::CGContext> context_;
};

class UIGraphicsImageRenderer {
public:
    using Actions = std::function<void(const UIGraphicsImageRendererContext&)>;
    explicit UIGraphicsImageRenderer(
        CGSize size, UIGraphicsImageRendererFormat format = UIGraphicsImageRendererFormat::defaultFormat());

    /// Runs the actions with a fresh context current; null for an empty size.
    UIImagePtr image(const Actions& actions) const;
    foundation::Data pngData(const Actions& actions) const;
    foundation::Data jpegData(CGFloat compressionQuality, const Actions& actions) const;
    const UIGraphicsImageRendererFormat& format() const { return format_; }

private:
    CGSize size_;
    UIGraphicsImageRendererFormat format_;
};

}  // namespace uikit
