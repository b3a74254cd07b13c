/*
 * Puts up a fading box with a spinner and an optional text, and keeps the key window from taking
 * touches meanwhile. The public entry points choose a target and pass it to show(target, text),
 * which first calls hide() so that at most one box is up, then builds the views, starts the fade
 * and records them in one shared state. hide() and the accessors read that state. Showing and
 * hiding must happen on the main thread, and a show needs a later hide() to give the window its
 * touches back.
 */
#include "QuelmoApp/Classes/UIKitExtensions/QMAOverlayActivityIndicatorView.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

// What the last show put up. The box and its target are held strongly here until hide() clears
// them; loadingText is empty when the box has no label.
struct OverlayActivityState {
    uikit::UIViewPtr overlay;
    uikit::UIViewPtr overlayTarget;
    std::optional<std::string> loadingText;
};

// The least space between the box's text and its indicator, and the width the text may take in the box.
constexpr uikit::CGFloat overlayTextGap = 8;
// Comes to 164 points: the box's 180 less 8 on either side. It must follow the box size set in
// show().
constexpr uikit::CGFloat overlayTextWidth = 180 - 2 * 8;

// Splits at spaces only, so a line break counts as part of a word. "Please wait" is measured as
// "Please" (0 to 6) and "wait" (7 to 11); a word exactly as wide as the limit still fits.
bool overlayTextHasWordWiderThan(const std::string& text, const uikit::UIFontPtr& font, uikit::CGFloat width) {
    const foundation::NSAttributedStringAttributes attributes{{std::string(uikit::NSFontAttributeName), font}};
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto end = text.find(' ', begin);
        if (end == std::string::npos) end = text.size();
        // Two spaces in a row give an empty word, which is skipped.
        if (end > begin &&
            uikit::sizeWithAttributes(std::string_view(text).substr(begin, end - begin), attributes).width > width)
            return true;
        begin = end + 1;
    }
    return false;
}

// Main thread only, like every view; leaked so no exit-time destruction touches views.
OverlayActivityState& overlayActivityState() {
    static auto* state = new OverlayActivityState();
    return *state;
}

}  // namespace

void QMAOverlayActivityIndicatorView::show() {
    auto window = uikit::UIWindow::keyWindow();
    // Leaves before hide() is reached, so a box that is already up stays as it is.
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
    // Must come before the window is blocked, because hide() turns its touches on again.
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
    // The box has to be in the target before the constraints are activated: they tie the two
    // together and need a common ancestor.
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
    // The spinner sits 30 points below the centre, which leaves the upper part of the box to the
    // text.
    uikit::NSLayoutConstraint::activateConstraints({
        indicator->centerXAnchor().constraintEqualTo(box->centerXAnchor()),
        indicator->centerYAnchor().constraintEqualTo(box->centerYAnchor(), 30),
    });

    if (text) {
        auto label = std::make_shared<uikit::UILabel>();
        label->setText(*text);
        label->setTextColor(quelmoGrey90());
        // The same font measures the words and draws them; a different one would make the choice
        // below wrong.
        const auto font = uikit::UIFont::boldSystemFontOfSize(20);
        label->setFont(font);
        label->setTextAlignment(uikit::NSTextAlignment::center);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        box->addSubview(label);
        std::vector<std::shared_ptr<uikit::NSLayoutConstraint>> placement;
        if (overlayTextHasWordWiderThan(*text, font, overlayTextWidth)) {
            // A word wider than the box would break inside itself: the text keeps one line and shrinks.
            label->setNumberOfLines(1);
            label->setAdjustsFontSizeToFitWidth(true);
            // The 20 point font may shrink to 10 points at the least. The fixed width set next
            // gives the line something to shrink against.
            label->setMinimumScaleFactor(0.5);
            placement.push_back(label->widthAnchor().constraintEqualToConstant(overlayTextWidth));
        } else {
            // A text wider than the box wraps between its words inside it.
            label->setNumberOfLines(0);
            // This branch sets no width constraint, so this value is what makes the label wrap at
            // 164 points.
            label->setPreferredMaxLayoutWidth(overlayTextWidth);
        }
        // One line sits 50 points above the indicator; a text that wraps rises so its last line keeps clear of it.
        const auto textHeight = std::ceil(label->sizeThatFits({overlayTextWidth, 0}).height);
        // The distance runs from the label's top to the spinner's top. A text 24 high needs 32 and
        // gets 50; one 72 high gets 80, which leaves the gap of 8 below its last line.
        const auto above = std::max<uikit::CGFloat>(50, textHeight + overlayTextGap);
        placement.push_back(label->topAnchor().constraintEqualTo(indicator->topAnchor(), -above));
        placement.push_back(label->centerXAnchor().constraintEqualTo(indicator->centerXAnchor()));
        uikit::NSLayoutConstraint::activateConstraints(placement);
    }

    // The weak pointer keeps the animation from holding a box that hide() has already dropped.
    uikit::UIView::animate(0.5, [weakBox = std::weak_ptr<uikit::UIView>(box)] {
        if (auto shown = weakBox.lock()) shown->setAlpha(0.8);
    });

    // Recorded last, since the hide() above clears these same fields.
    auto& state = overlayActivityState();
    state.overlay = box;
    state.overlayTarget = target;
    state.loadingText = text;
}

void QMAOverlayActivityIndicatorView::hide() {
    foundation::dispatchPreconditionOnMain("QMAOverlayActivityIndicatorView::hide");
    // Done before the box is looked for, so the window takes touches again even when no box is
    // recorded.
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
