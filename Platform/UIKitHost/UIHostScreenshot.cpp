#include "Platform/UIKitHost/UIHostScreenshot.hpp"

#include <cmath>
#include <limits>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace uikithost {

namespace {

constexpr std::string_view kHostScreenshotErrorDomain = "UIKitHostScreenshot";

foundation::ErrorPtr hostScreenshotError(long code, std::string message) {
    return foundation::NSError::make(std::string(kHostScreenshotErrorDomain), code,
                                     {{foundation::NSLocalizedDescriptionKey, std::move(message)}});
}

bool hostViewHasContent(const uikit::UIView& view) {
    if (!view.subviews().empty()) return true;
    if (auto* label = dynamic_cast<const uikit::UILabel*>(&view)) return label->text() && !label->text()->empty();
    if (auto* image = dynamic_cast<const uikit::UIImageView*>(&view)) return image->image() != nullptr;
    auto intrinsic = view.intrinsicContentSize();
    return intrinsic.width > 0 || intrinsic.height > 0;
}

struct HostPlacedView {
    uikit::UIViewPtr view;
    uikit::CGRect originalFrame;
};

/// Gives every visible view with content but an empty frame a place under its previous sibling.
void placeHostEmptyFramedViews(const uikit::UIViewPtr& view, std::vector<HostPlacedView>& placed) {
    if (view->isHidden()) return;
    const auto& children = view->subviews();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& child = children[i];
        auto frame = child->frame();
        if (i > 0 && !child->isHidden() && (frame.width() <= 0 || frame.height() <= 0) && hostViewHasContent(*child)) {
            auto width = std::max<uikit::CGFloat>(view->bounds().width() - 16, 1);
            auto fitting = child->sizeThatFits({width, std::numeric_limits<uikit::CGFloat>::infinity()});
            auto height = std::isfinite(fitting.height) && fitting.height > 0 ? fitting.height : 44;
            placed.push_back({child, frame});
            child->setFrame({8, children[i - 1]->frame().maxY(), width, height});
            child->layoutIfNeeded();
        }
        placeHostEmptyFramedViews(child, placed);
    }
}

}  // namespace

foundation::Result<UIHostScreenshot> renderHostScreenshot(const std::shared_ptr<uikit::UIWindow>& givenWindow,
                                                          bool placeEmptyFramedViews) {
    foundation::dispatchPreconditionOnMain("renderHostScreenshot");
    auto window = givenWindow ? givenWindow : uikit::UIWindow::keyWindow();
    if (!window) return hostScreenshotError(1, "no window to take a screenshot of");
    auto bounds = window->bounds();
    auto pixelWidth = static_cast<std::size_t>(std::lround(bounds.width() * UIHostScreenshotScale));
    auto pixelHeight = static_cast<std::size_t>(std::lround(bounds.height() * UIHostScreenshotScale));
    auto context = coregraphics::CGContext::createBitmap(pixelWidth, pixelHeight, UIHostScreenshotScale);
    if (!context) return hostScreenshotError(2, "the window has no size to take a screenshot of");

    UIHostScreenshot shot;
    std::vector<HostPlacedView> placed;
    if (placeEmptyFramedViews) placeHostEmptyFramedViews(window, placed);
    window->layoutIfNeeded();
    {
        uikit::UIGraphicsContextScope scope(*context);
        context->setFillColor(
            uikit::UIColor::systemBackgroundColor().resolvedColor(window->traitCollection()).cgColor());
        context->fill({0, 0, bounds.width(), bounds.height()});
        window->drawHierarchy(bounds, true);
        context->setStrokeColor(coregraphics::CGColor{1, 0, 0, 1});
        context->setLineWidth(2);
        for (const auto& p : placed) {
            context->stroke(p.view->convertRectToView(p.view->bounds(), nullptr));
            shot.placedViews.push_back(p.view->className() +
                                       " has content but an empty frame: drawn under its previous sibling");
        }
    }
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) it->view->setFrame(it->originalFrame);
    if (!placed.empty()) window->layoutIfNeeded();
    shot.image = context->makeImage();
    if (!shot.image) return hostScreenshotError(3, "the screenshot could not be drawn");
    return shot;
}

foundation::Result<UIHostScreenshot> writeHostScreenshot(const std::shared_ptr<uikit::UIWindow>& window,
                                                         const std::string& path, bool placeEmptyFramedViews) {
    auto shot = renderHostScreenshot(window, placeEmptyFramedViews);
    if (!shot) return shot.error();
    auto png = coregraphics::pngData(*shot->image);
    if (auto written = png.writeToFile(path, true); !written) {
        return hostScreenshotError(4, "cannot write " + path + ": " + written.error()->localizedDescription());
    }
    return shot;
}

}  // namespace uikithost
