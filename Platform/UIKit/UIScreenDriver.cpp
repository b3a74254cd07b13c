/*
 * Turns what a window shows into a flat list of elements with window-coordinate frames, and acts
 * on them by sending touches and keys. Lookups by label, identifier or trait, and the text
 * description, each take a new snapshot, which lays the window out, walks its view tree and then
 * drops what is covered. An element keeps the frame it had at that moment, and taps and drags aim
 * by that frame, so look it up again once the screen has moved. Snapshots, audits and gestures
 * must run on the main thread.
 */
#include "Platform/UIKit/UIScreenDriver.hpp"

#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"

namespace uikit {

namespace {

// Tests the view's own alpha, not the product with its ancestors': 0.05 inside 0.05 still counts
// as shown. The tree walks below stop at a view that fails, which drops its whole subtree.
bool screenDriverViewShows(const UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

/// The top-most visible modal view of the tree, if any (drawing order: later is above).
UIViewPtr topModalViewOfTree(const UIViewPtr& view) {
    if (!screenDriverViewShows(*view)) return nullptr;
    UIViewPtr found = view->accessibilityViewIsModal() ? view : nullptr;
    for (const auto& child : view->subviews()) {
        // Later finds overwrite earlier ones, so a modal nested in another wins over the outer
        // one, and a later sibling's over an earlier sibling's.
        if (auto inner = topModalViewOfTree(child)) found = inner;
    }
    return found;
}

/// The visible views in drawing order (parents before children).
void collectShownViewsInDrawingOrder(const UIViewPtr& view, std::vector<UIViewPtr>& out) {
    if (!screenDriverViewShows(*view)) return;
    // Whatever follows a view in the finished list is its descendant or is drawn after it; the
    // covering test in snapshot() relies on this order.
    out.push_back(view);
    for (const auto& child : view->subviews()) collectShownViewsInDrawingOrder(child, out);
}

// Only a background colour counts as cover. A view that hides things with an image or its own
// drawing does not, so what lies beneath it stays listed.
bool screenDriverViewCoversOpaquely(const UIView& view) {
    if (view.alpha() < 1) return false;
    const auto& color = view.backgroundColor();
    return color && color->alpha() >= 1;
}

void collectScreenElements(const UIViewPtr& view, const CGRect& windowBounds, std::vector<UIScreenElement>& out) {
    if (!screenDriverViewShows(*view)) return;
    auto frame = view->convertRectToView(view->bounds(), nullptr);
    // A container that is not itself an element is replaced by its parts. Each part keeps its
    // index beside the shared view, which tells apart parts that have the same view.
    if (auto* container = dynamic_cast<UIAccessibilityContainer*>(view.get());
        container && !view->isAccessibilityElement()) {
        auto parts = container->accessibilityElements();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            auto partFrame = view->convertRectToView(parts[i].frame, nullptr);
            if (!partFrame.intersects(windowBounds)) continue;
            out.push_back({view, i, parts[i].label, parts[i].identifier, parts[i].value, parts[i].traits, partFrame});
        }
        // Without this answer from the container the walk ends here, and elements among its
        // subviews are not listed.
        if (container->accessibilityListsSubviewElements())
            for (const auto& child : view->subviews()) collectScreenElements(child, windowBounds, out);
        return;
    }
    // An element is a leaf: nothing below it is listed, even when its own frame is empty or
    // outside the window. A plain view outside the window is still walked, since its children may
    // reach in.
    if (view->isAccessibilityElement()) {
        if (frame.width() > 0 && frame.height() > 0 && frame.intersects(windowBounds)) {
            out.push_back({view, std::nullopt, view->accessibilityLabel(), view->accessibilityIdentifier(),
                           view->accessibilityValue(), view->accessibilityTraits(), frame});
        }
        return;
    }
    for (const auto& child : view->subviews()) collectScreenElements(child, windowBounds, out);
}

// With duplicates the earliest in tree order wins, so a repeated label always resolves to the
// first one collected.
std::optional<UIScreenElement> firstScreenElementWhere(const std::vector<UIScreenElement>& elements, auto&& predicate) {
    auto it = std::find_if(elements.begin(), elements.end(), predicate);
    if (it == elements.end()) return std::nullopt;
    return *it;
}

CGPoint screenElementCentre(const UIScreenElement& element) { return {element.frame.midX(), element.frame.midY()}; }

}  // namespace

UIScreenDriver::UIScreenDriver(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}

// Resolved on each call, so a driver made without a window follows the key window as it changes.
// The result may be null.
std::shared_ptr<UIWindow> UIScreenDriver::targetWindow() const { return window_ ? window_ : UIWindow::keyWindow(); }

std::vector<UIScreenElement> UIScreenDriver::snapshot() const {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.snapshot");
    std::vector<UIScreenElement> elements;
    auto window = targetWindow();
    if (!window || !screenDriverViewShows(*window)) return elements;
    // Frames are read straight after this, so pending layout has to be done first.
    window->layoutIfNeeded();
    auto bounds = window->bounds();
    auto modal = topModalViewOfTree(window);
    // While a modal view shows, only its subtree is collected; the rest of the window yields no
    // elements.
    collectScreenElements(modal ? modal : UIViewPtr(window), bounds, elements);

    // Leave out what an opaque view drawn above covers.
    std::vector<UIViewPtr> shown;
    // Starts at the window even when a modal was found, so that views drawn above the modal can
    // cover its elements too.
    collectShownViewsInDrawingOrder(window, shown);
    std::erase_if(elements, [&](const UIScreenElement& element) {
        auto self = std::find(shown.begin(), shown.end(), element.view);
        if (self == shown.end()) return false;
        for (auto it = self + 1; it != shown.end(); ++it) {
            const auto& above = *it;
            // Descendants are the element's own content: without this a button filled by an opaque
            // subview would drop out of the list.
            if (above->isDescendantOfView(*element.view) || !screenDriverViewCoversOpaquely(*above)) continue;
            // One view must cover the whole frame. Two that hide 60 and 40 points of a 100-point
            // element leave it listed.
            if (above->convertRectToView(above->bounds(), nullptr).contains(element.frame)) return true;
        }
        return false;
    });
    return elements;
}

std::vector<UIScreenAuditFinding> UIScreenDriver::audit(const UIScreenAuditOptions& options) const {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.audit");
    auto window = targetWindow();
    if (!window) return {};
    return auditScreen(window, options);
}

std::optional<UIScreenElement> UIScreenDriver::elementWithLabel(std::string_view label) const {
    return firstScreenElementWhere(snapshot(), [&](const UIScreenElement& e) { return e.label && *e.label == label; });
}

std::optional<UIScreenElement> UIScreenDriver::elementWithIdentifier(std::string_view identifier) const {
    return firstScreenElementWhere(
        snapshot(), [&](const UIScreenElement& e) { return e.identifier && *e.identifier == identifier; });
}

std::vector<UIScreenElement> UIScreenDriver::elementsWithTrait(unsigned long long trait) const {
    std::vector<UIScreenElement> found;
    for (auto& e : snapshot()) {
        if (e.hasTrait(trait)) found.push_back(std::move(e));
    }
    return found;
}

// True means the touches were sent, not that anything reacted to them. A disabled element gets
// none.
bool UIScreenDriver::tap(const UIScreenElement& element) {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.tap");
    if (!element.isEnabled()) return false;
    UIEventDriver touches(targetWindow());
    touches.tapAtPoint(screenElementCentre(element));
    return true;
}

bool UIScreenDriver::tapLabel(std::string_view label) {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.tapLabel");
    auto element = elementWithLabel(label);
    return element && tap(*element);
}

bool UIScreenDriver::tapIdentifier(std::string_view identifier) {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.tapIdentifier");
    auto element = elementWithIdentifier(identifier);
    return element && tap(*element);
}

bool UIScreenDriver::type(const UIScreenElement& element, std::string_view text) {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.type");
    // The keyboard driver is given only the text, not the element, so this tap is what directs the
    // typing to the field.
    if (!tap(element)) return false;
    UIKeyboardDriver keyboard;
    return keyboard.type(text);
}

namespace {
bool screenDriverDrag(const std::shared_ptr<UIWindow>& window, const UIScreenElement& element,
                      UIScreenDirection direction, CGFloat fraction, foundation::TimeInterval duration, int steps) {
    // Centres the drag on the visible part: a list from y 0 to 1000 in a window 800 high is
    // dragged around y 400, not 500.
    auto f = element.frame.intersection(window->bounds());
    if (f.width() <= 0 || f.height() <= 0) return false;
    CGPoint c{f.midX(), f.midY()};
    // Half the travel lies on each side of the centre. With 400 visible points and a fraction of
    // 0.75, dy is 150 and the finger covers 300.
    CGFloat dx = f.width() * fraction / 2, dy = f.height() * fraction / 2;
    CGPoint from = c, to = c;
    // Content moves with the finger: to scroll down, the finger goes up.
    switch (direction) {
        case UIScreenDirection::down:
            from.y += dy;
            to.y -= dy;
            break;
        case UIScreenDirection::up:
            from.y -= dy;
            to.y += dy;
            break;
        case UIScreenDirection::right:
            from.x += dx;
            to.x -= dx;
            break;
        case UIScreenDirection::left:
            from.x -= dx;
            to.x += dx;
            break;
    }
    UIEventDriver touches(window);
    touches.pan(from, to, duration, steps);
    settle();
    return true;
}
}  // namespace

bool UIScreenDriver::scroll(const UIScreenElement& element, UIScreenDirection direction) {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.scroll");
    auto window = targetWindow();
    return window && screenDriverDrag(window, element, direction, 0.75, 0.5, 10);
}

bool UIScreenDriver::swipe(const UIScreenElement& element, UIScreenDirection direction) {
    foundation::dispatchPreconditionOnMain("UIScreenDriver.swipe");
    auto window = targetWindow();
    if (!window) return false;
    // A swipe towards a direction moves the finger that way.
    auto opposite = direction;
    // The drag helper's direction says where to scroll, the reverse of the finger's: a swipe up is
    // passed on as down, which starts below the centre and ends above it.
    switch (direction) {
        case UIScreenDirection::up:
            opposite = UIScreenDirection::down;
            break;
        case UIScreenDirection::down:
            opposite = UIScreenDirection::up;
            break;
        case UIScreenDirection::left:
            opposite = UIScreenDirection::right;
            break;
        case UIScreenDirection::right:
            opposite = UIScreenDirection::left;
            break;
    }
    // Much faster than scroll(): over 400 points this covers 320 in 0.12 seconds, about 2667
    // points a second, against 300 in half a second, or 600.
    return screenDriverDrag(window, element, opposite, 0.8, 0.12, 4);
}

std::string UIScreenDriver::describe() const {
    std::string out;
    for (const auto& e : snapshot()) {
        // The button trait is tested first, so an element that also has the static text trait is
        // written as a button.
        out += e.hasTrait(UIAccessibilityTraitButton)       ? "button"
               : e.hasTrait(UIAccessibilityTraitStaticText) ? "text"
                                                            : "element";
        if (e.label) out += " \"" + *e.label + "\"";
        if (e.identifier) out += " #" + *e.identifier;
        if (e.value) out += " = " + *e.value;
        if (!e.isEnabled()) out += " (disabled)";
        if (e.hasTrait(UIAccessibilityTraitSelected)) out += " (selected)";
        out += "\n";
    }
    return out;
}

}  // namespace uikit
