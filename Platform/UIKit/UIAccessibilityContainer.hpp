#pragma once
// Views whose parts are separate accessibility elements (the segments of a
// segmented control, a stepper's two buttons). The screen driver lists the
// parts instead of the view and taps a part at the centre of its frame; a
// container that hosts ordinary views above its parts (a map's card) lists
// them after its parts.

#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace uikit {

struct UIAccessibilityElement {
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> identifier;
    unsigned long long traits = 0;
    /// In the container view's coordinates.
    CGRect frame;
};

class UIAccessibilityContainer {
public:
    virtual ~UIAccessibilityContainer() = default;
    virtual std::vector<UIAccessibilityElement> accessibilityElements() const = 0;
    /// Whether the elements of its subviews follow its parts.
    virtual bool accessibilityListsSubviewElements() const { return false; }
};

}  // namespace uikit
