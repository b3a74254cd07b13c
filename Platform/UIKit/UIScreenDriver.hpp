#pragma once
// The screen as a person (or an assistive reader) sees it: the accessibility
// elements of the key window, found by label, identifier or trait and acted
// on through the event and keyboard drivers.
//
// The snapshot walks the window's visible views in drawing order: an element
// hides its subviews, a container lists its parts, and views scrolled or
// placed outside the window are left out. Nothing behind a modal shows: when
// a view of the window is accessibilityViewIsModal the snapshot holds only
// the top-most such view's elements, and an element covered by an opaque
// view drawn above it (a presented screen) is left out. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIKeyboardDriver.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

struct UIScreenElement {
    UIViewPtr view;
    /// The part of a container view, if the element is one.
    std::optional<std::size_t> part;
    std::optional<std::string> label;
    std::optional<std::string> identifier;
    std::optional<std::string> value;
    unsigned long long traits = 0;
    /// In window coordinates.
    CGRect frame;

    bool isEnabled() const { return !(traits & UIAccessibilityTraitNotEnabled); }
    bool hasTrait(unsigned long long trait) const { return (traits & trait) == trait; }
};

enum class UIScreenDirection { up, down, left, right };

class UIScreenDriver {
public:
    /// Drives `window`, else the key window of each call.
    explicit UIScreenDriver(std::shared_ptr<UIWindow> window = nullptr);

    std::vector<UIScreenElement> snapshot() const;
    std::optional<UIScreenElement> elementWithLabel(std::string_view label) const;
    std::optional<UIScreenElement> elementWithIdentifier(std::string_view identifier) const;
    std::vector<UIScreenElement> elementsWithTrait(unsigned long long trait) const;

    /// Taps the element's centre (the hit view there takes the touch); false when it is disabled.
    bool tap(const UIScreenElement& element);
    bool tapLabel(std::string_view label);
    bool tapIdentifier(std::string_view identifier);
    /// Taps the element, then types into whatever became first responder.
    bool type(const UIScreenElement& element, std::string_view text);
    /// A drag of a page across the element against `direction` (scrolling content that way), then settles.
    bool scroll(const UIScreenElement& element, UIScreenDirection direction);
    /// A quick flick across the element towards `direction`, then settles.
    bool swipe(const UIScreenElement& element, UIScreenDirection direction);

    /// One line per element: its label, identifier, value and main traits.
    std::string describe() const;

    /// The screen audit of the window (see UIScreenAudit.hpp): it lays the
    /// window out, draws it and answers what a person would see wrong. A test
    /// of a screen expects none, or names the ones it expects;
    /// describeScreenAuditFindings gives them as lines for its message.
    std::vector<UIScreenAuditFinding> audit(const UIScreenAuditOptions& options = {}) const;

private:
    std::shared_ptr<UIWindow> targetWindow() const;
    std::shared_ptr<UIWindow> window_;
};

}  // namespace uikit
