/*
 * Draws a window to an image and lists beside it the views that hold content but show nothing
 * because their frame is empty. Rendering settles which window is meant, has UIKit draw it, then
 * walks the view tree below the window; writing is rendering followed by PNG encoding and one file
 * write. The walk rests on small tests of a view: whether it shows, whether it or something in it
 * has content, and whether a constraint folds it. Failures come back as errors in one domain.
 */
#include "Platform/UIKitHost/UIHostScreenshot.hpp"

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"

namespace uikithost {

namespace {

constexpr std::string_view kHostScreenshotErrorDomain = "UIKitHostScreenshot";

foundation::ErrorPtr hostScreenshotError(long code, std::string message) {
    return foundation::NSError::make(std::string(kHostScreenshotErrorDomain), code,
                                     {{foundation::NSLocalizedDescriptionKey, std::move(message)}});
}

bool shotViewShows(const uikit::UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

// Looks into the subviews first, so a container counts as filled as soon as one shown descendant
// is. Failing that, a label or image view is judged by its own text or image, and other views by
// their intrinsic size, where UIKit's -1 for no intrinsic size counts as none.
bool hostViewHasContent(const uikit::UIView& view) {
    // Hidden subviews show nothing: a stack view whose arranged views are all hidden folds to no size.
    for (const auto& child : view.subviews())
        if (shotViewShows(*child) && hostViewHasContent(*child)) return true;
    if (auto* label = dynamic_cast<const uikit::UILabel*>(&view)) return label->text() && !label->text()->empty();
    if (auto* image = dynamic_cast<const uikit::UIImageView*>(&view)) return image->image() != nullptr;
    auto intrinsic = view.intrinsicContentSize();
    return intrinsic.width > 0 || intrinsic.height > 0;
}

/// Whether the view's own constraints hold its width or height at 0: it is folded away on purpose.
bool hostViewHasZeroSizeConstraint(const uikit::UIView& view) {
    for (const auto& constraint : view.constraints()) {
        auto attribute = constraint->firstAttribute();
        // The constraint must tie this view's own width or height to a plain 0; a zero height that
        // is held here but set on a child does not count.
        if ((attribute == uikit::NSLayoutAttribute::width || attribute == uikit::NSLayoutAttribute::height) &&
            constraint->relation() == uikit::NSLayoutRelation::equal && constraint->secondItem().isNull() &&
            constraint->constant() == 0 && constraint->firstItem().view.lock().get() == &view)
            return true;
    }
    return false;
}

/// "UILayoutContainerView[0]/UILabel[2]": the view's place under the window.
std::string hostViewPath(const uikit::UIViewPtr& view) {
    std::string path;
    for (auto v = view; v; v = v->superview()) {
        auto parent = v->superview();
        std::string step = v->className();
        if (auto scope = step.rfind("::"); scope != std::string::npos) step.erase(0, scope + 2);
        if (parent) {
            const auto& siblings = parent->subviews();
            auto index = std::find(siblings.begin(), siblings.end(), v) - siblings.begin();
            step += "[" + std::to_string(index) + "]";
        }
        path = path.empty() ? step : step + "/" + path;
    }
    return path;
}

/// Every visible view with content but an empty frame, outside views collapsed on purpose.
void collectHostEmptyFramedViews(const uikit::UIViewPtr& view, std::vector<std::string>& out) {
    if (!shotViewShows(*view)) return;
    auto frame = view->frame();
    if (frame.width() <= 0 || frame.height() <= 0) {
        if (view->clipsToBounds() || hostViewHasZeroSizeConstraint(*view)) return;
        // Reported at the outermost such view: returning here keeps its children from adding lines
        // for the same cause.
        if (hostViewHasContent(*view)) {
            out.push_back(hostViewPath(view) + " has content but an empty frame: it does not show");
            return;
        }
    }
    for (const auto& child : view->subviews()) collectHostEmptyFramedViews(child, out);
}

}  // namespace

foundation::Result<UIHostScreenshot> renderHostScreenshot(const std::shared_ptr<uikit::UIWindow>& givenWindow) {
    foundation::dispatchPreconditionOnMain("renderHostScreenshot");
    auto window = givenWindow ? givenWindow : uikit::UIWindow::keyWindow();
    if (!window) return hostScreenshotError(1, "no window to take a screenshot of");
    UIHostScreenshot shot;
    shot.image = uikit::renderWindowImage(window, UIHostScreenshotScale);
    if (!shot.image) return hostScreenshotError(2, "the window has no size to take a screenshot of");
    // The walk starts at the subviews, so the window's own frame is not judged; a window without
    // size has already ended in error 2.
    for (const auto& child : window->subviews()) collectHostEmptyFramedViews(child, shot.emptyFramedViews);
    return shot;
}

foundation::Result<UIHostScreenshot> writeHostScreenshot(const std::shared_ptr<uikit::UIWindow>& window,
                                                         const std::string& path) {
    auto shot = renderHostScreenshot(window);
    if (!shot) return shot.error();
    // Nothing touches the disk until rendering has succeeded, so a failed rendering leaves an
    // older file at the path as it was.
    auto png = coregraphics::pngData(*shot->image);
    if (auto written = png.writeToFile(path, true); !written) {
        return hostScreenshotError(4, "cannot write " + path + ": " + written.error()->localizedDescription());
    }
    return shot;
}

}  // namespace uikithost
