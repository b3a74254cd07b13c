#include "QuelmoApp/Classes/UIKitExtensions/QMAOverlayActivityIndicatorView.hpp"

#include <cstdio>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

struct OverlayActivityState {
    uikit::UIViewPtr overlay;
    uikit::UIViewPtr overlayTarget;
    std::optional<std::string> loadingText;
};

// Main thread only, like every view; leaked so no exit-time destruction touches views.
OverlayActivityState& overlayActivityState() {
    static auto* state = new OverlayActivityState();
    return *state;
}

}  // namespace

void QMAOverlayActivityIndicatorView::show() {
    auto window = uikit::UIWindow::keyWindow();
    if (!window) {
        std::puts("No main window.");
        return;
    }
    show(window, std::nullopt);
}

void QMAOverlayActivityIndicatorView::showWith(const std::string& text) {
    auto window = uikit::UIWindow::keyWindow();
    if (!window) {
        std::puts("No main window.");
        return;
    }
    show(window, text);
}

void QMAOverlayActivityIndicatorView::showIn(const uikit::UIViewPtr& view) { show(view, std::nullopt); }

void QMAOverlayActivityIndicatorView::show(const uikit::UIViewPtr& target, const std::optional<std::string>& text) {
    foundation::dispatchPreconditionOnMain("QMAOverlayActivityIndicatorView::show");
    hide();
    if (auto window = uikit::UIWindow::keyWindow()) window->setUserInteractionEnabled(false);
    if (!target) return;

    auto box = uikit::UIView::create(uikit::CGRect{0, 0, 180, 180});
    box->setAlpha(0);
    box->setBackgroundColor(quelmoGrey0());
    box->layer()->setCornerRadius(10);
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The box covers whatever the target shows while it loads.
    box->setFloatsOverContent(true);
    target->addSubview(box);
    target->bringSubviewToFront(box);
    uikit::NSLayoutConstraint::activateConstraints({
        box->widthAnchor().constraintEqualToConstant(180),
        box->heightAnchor().constraintEqualToConstant(180),
        box->centerXAnchor().constraintEqualTo(target->centerXAnchor()),
        box->centerYAnchor().constraintEqualTo(target->centerYAnchor()),
    });

    auto indicator = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::large);
    indicator->setAccessibilityIdentifier("QMAOverlayActivityIndicatorView");
    indicator->setColor(quelmoGrey60());
    indicator->startAnimating();
    indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    box->addSubview(indicator);
    uikit::NSLayoutConstraint::activateConstraints({
        indicator->centerXAnchor().constraintEqualTo(box->centerXAnchor()),
        indicator->centerYAnchor().constraintEqualTo(box->centerYAnchor(), 30),
    });

    if (text) {
        auto label = std::make_shared<uikit::UILabel>();
        label->setText(*text);
        label->setTextColor(quelmoGrey90());
        label->setFont(uikit::UIFont::boldSystemFontOfSize(20));
        // A text wider than the box wraps inside it (two lines fit above the indicator).
        label->setNumberOfLines(0);
        label->setTextAlignment(uikit::NSTextAlignment::center);
        label->setPreferredMaxLayoutWidth(180 - 2 * 8);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        box->addSubview(label);
        uikit::NSLayoutConstraint::activateConstraints({
            label->topAnchor().constraintEqualTo(indicator->topAnchor(), -50),
            label->centerXAnchor().constraintEqualTo(indicator->centerXAnchor()),
        });
    }

    uikit::UIView::animate(0.5, [weakBox = std::weak_ptr<uikit::UIView>(box)] {
        if (auto shown = weakBox.lock()) shown->setAlpha(0.8);
    });

    auto& state = overlayActivityState();
    state.overlay = box;
    state.overlayTarget = target;
    state.loadingText = text;
}

void QMAOverlayActivityIndicatorView::hide() {
    foundation::dispatchPreconditionOnMain("QMAOverlayActivityIndicatorView::hide");
    if (auto window = uikit::UIWindow::keyWindow()) window->setUserInteractionEnabled(true);
    auto& state = overlayActivityState();
    if (state.overlay) {
        state.overlay->removeFromSuperview();
        state.overlay = nullptr;
        state.loadingText.reset();
        state.overlayTarget = nullptr;
    }
}

uikit::UIViewPtr QMAOverlayActivityIndicatorView::overlay() { return overlayActivityState().overlay; }
uikit::UIViewPtr QMAOverlayActivityIndicatorView::overlayTarget() { return overlayActivityState().overlayTarget; }
std::optional<std::string> QMAOverlayActivityIndicatorView::loadingText() { return overlayActivityState().loadingText; }

}  // namespace quelmoapp
