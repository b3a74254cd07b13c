#include "Platform/UIKit/UIGraphics.hpp"

#include <cmath>
#include <vector>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

namespace {

struct ContextEntry {
    std::shared_ptr<coregraphics::CGContext> owned;  // null for borrowed contexts
    coregraphics::CGContext* context;
    bool imageContext;
};

std::vector<ContextEntry>& contextStack() {
    static auto* stack = new std::vector<ContextEntry>();
    return *stack;
}

std::shared_ptr<coregraphics::CGContext> bitmapFor(CGSize size, CGFloat scale, bool opaque) {
    if (scale <= 0) scale = UIScreen::mainScreen().scale();
    auto w = static_cast<std::size_t>(std::ceil(size.width * scale - 1e-9));
    auto h = static_cast<std::size_t>(std::ceil(size.height * scale - 1e-9));
    auto context = coregraphics::CGContext::createBitmap(w, h, scale);
    if (context && opaque) {
        context->setFillColor(coregraphics::CGColor::white());
        context->fill({0, 0, size.width, size.height});
    }
    return context;
}

}  // namespace

std::shared_ptr<coregraphics::CGContext> UIGraphicsGetCurrentContext() {
    auto& stack = contextStack();
    if (stack.empty()) return nullptr;
    const auto& top = stack.back();
    if (top.owned) return top.owned;
    // A borrowed context (a view drawing into its caller's): aliased, never owned.
    return std::shared_ptr<coregraphics::CGContext>(std::shared_ptr<void>(), top.context);
}

void UIGraphicsPushContext(std::shared_ptr<coregraphics::CGContext> context) {
    foundation::dispatchPreconditionOnMain("UIGraphicsPushContext");
    if (!context) return;
    auto* raw = context.get();
    contextStack().push_back({std::move(context), raw, false});
}

void UIGraphicsPopContext() {
    foundation::dispatchPreconditionOnMain("UIGraphicsPopContext");
    if (!contextStack().empty()) contextStack().pop_back();
}

UIGraphicsContextScope::UIGraphicsContextScope(coregraphics::CGContext& context) {
    contextStack().push_back({nullptr, &context, false});
}

UIGraphicsContextScope::~UIGraphicsContextScope() { contextStack().pop_back(); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    foundation::dispatchPreconditionOnMain("UIGraphicsBeginImageContextWithOptions");
    auto context = bitmapFor(size, scale, opaque);
    auto* raw = context.get();
    // An empty size still pushes an entry, so the end call stays balanced.
    contextStack().push_back({std::move(context), raw, true});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

UIImagePtr UIGraphicsGetImageFromCurrentImageContext() {
    auto& stack = contextStack();
    if (stack.empty() || !stack.back().imageContext || !stack.back().owned) return nullptr;
    const auto& context = stack.back().owned;
    return UIImage::imageWithCGImage(context->makeImage(), context->scale());
}

void UIGraphicsEndImageContext() {
    auto& stack = contextStack();
    if (!stack.empty() && stack.back().imageContext) stack.pop_back();
}

UIImagePtr UIGraphicsImageRendererContext::currentImage() const {
    return UIImage::imageWithCGImage(context_->makeImage(), context_->scale());
}

UIGraphicsImageRenderer::UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format)
    : size_(size), format_(format) {}

UIImagePtr UIGraphicsImageRenderer::image(const Actions& actions) const {
    foundation::dispatchPreconditionOnMain("UIGraphicsImageRenderer.image");
    auto context = bitmapFor(size_, format_.scale, format_.opaque);
    if (!context) return nullptr;
    {
        UIGraphicsContextScope scope(*context);
        if (actions) actions(UIGraphicsImageRendererContext(context));
    }
    return UIImage::imageWithCGImage(context->makeImage(), context->scale());
}

foundation::Data UIGraphicsImageRenderer::pngData(const Actions& actions) const {
    auto result = image(actions);
    return result ? result->pngData() : foundation::Data();
}

foundation::Data UIGraphicsImageRenderer::jpegData(CGFloat quality, const Actions& actions) const {
    auto result = image(actions);
    return result ? result->jpegData(quality) : foundation::Data();
}

}  // namespace uikit
