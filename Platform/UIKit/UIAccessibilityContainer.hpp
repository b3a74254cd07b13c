#pragma once
// Views whose parts are separate accessibility elements (the segments of a
// segmented control, a stepper's two buttons). The screen driver lists the
// parts instead of the view and taps a part at the centre of its frame.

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
};

}  // namespace uikit
