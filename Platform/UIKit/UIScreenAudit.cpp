#include "Platform/UIKit/UIScreenAudit.hpp"

#include <array>
#include <cmath>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"

namespace uikit {

namespace {

constexpr std::array<std::pair<UIScreenAuditCheck, std::string_view>, 9> kScreenAuditCheckNames{{
    {UIScreenAuditCheck::contrast, "contrast"},
    {UIScreenAuditCheck::clippedText, "clipped-text"},
    {UIScreenAuditCheck::overlap, "overlap"},
    {UIScreenAuditCheck::underBars, "under-bars"},
    {UIScreenAuditCheck::offScreen, "off-screen"},
    {UIScreenAuditCheck::hitRegion, "hit-region"},
    {UIScreenAuditCheck::description, "description"},
    {UIScreenAuditCheck::emptyFrame, "empty-frame"},
    {UIScreenAuditCheck::layout, "layout"},
}};

}  // namespace

std::string_view rawValue(UIScreenAuditCheck check) {
    for (const auto& [c, name] : kScreenAuditCheckNames) {
        if (c == check) return name;
    }
    return {};
}

std::optional<UIScreenAuditCheck> screenAuditCheckFromRawValue(std::string_view text) {
    for (const auto& [c, name] : kScreenAuditCheckNames) {
        if (name == text) return c;
    }
    return std::nullopt;
}

std::string UIScreenAuditFinding::description() const {
    auto number = [](CGFloat v) {
        auto rounded = std::round(v * 10) / 10;
        auto text = std::to_string(rounded);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    };
    return std::string(rawValue(check)) + " " + path + " (" + number(frame.origin.x) + " " + number(frame.origin.y) + " " +
           number(frame.width()) + " " + number(frame.height()) + "): " + message;
}

coregraphics::CGImagePtr renderWindowImage(const std::shared_ptr<UIWindow>& window, CGFloat scale) {
    foundation::dispatchPreconditionOnMain("renderWindowImage");
    if (!window) return nullptr;
    auto bounds = window->bounds();
    auto pixelWidth = static_cast<std::size_t>(std::lround(bounds.width() * scale));
    auto pixelHeight = static_cast<std::size_t>(std::lround(bounds.height() * scale));
    auto context = coregraphics::CGContext::createBitmap(pixelWidth, pixelHeight, scale);
    if (!context) return nullptr;
    window->layoutIfNeeded();
    {
        UIGraphicsContextScope scope(*context);
        context->setFillColor(UIColor::systemBackgroundColor().resolvedColor(window->traitCollection()).cgColor());
        context->fill({0, 0, bounds.width(), bounds.height()});
        window->drawHierarchy(bounds, true);
        // The keyboard is no view of the window: it lies over the key window, at its own frame on the screen.
        if (UIKeyboard::isVisible() && window == UIWindow::keyWindow()) {
            auto keyboard = UIKeyboard::frame().offsetBy(-window->frame().minX(), -window->frame().minY());
            UIKeyboard::draw(keyboard, window->traitCollection());
        }
    }
    return context->makeImage();
}

std::vector<UIScreenAuditFinding> auditScreen(const std::shared_ptr<UIWindow>& givenWindow,
                                              const UIScreenAuditOptions& options) {
    foundation::dispatchPreconditionOnMain("auditScreen");
    auto window = givenWindow ? givenWindow : UIWindow::keyWindow();
    if (!window) return {};
    auto drawn = renderWindowImage(window, options.scale);
    if (!drawn) return {};
    return auditScreen(window, *drawn, options.scale, options);
}

std::vector<UIScreenAuditFinding> auditScreen(const std::shared_ptr<UIWindow>& window,
                                              const coregraphics::CGImage&, CGFloat,
                                              const UIScreenAuditOptions&) {
    foundation::dispatchPreconditionOnMain("auditScreen");
    if (!window) return {};
    return {};
}

}  // namespace uikit
