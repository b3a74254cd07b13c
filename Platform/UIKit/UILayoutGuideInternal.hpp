#pragma once
// What the layout guides share inside UIKit: the insets a guide takes from its
// owning view's bounds, and the keyboard guides the keyboard moves (UIKeyboard).

#include <memory>

#include "Platform/UIKit/NSLayoutConstraint.hpp"

namespace uikit::detail {

/// The guide's insets from its owning view's bounds: the view's safe-area insets, its margins, or
/// for the keyboard guide a top inset down to the keyboard's top (or the safe area's bottom).
UIEdgeInsets layoutGuideInsets(const UILayoutGuide& guide);
/// The keyboard lays the guide's view out anew each time it moves, while the guide lives. Main thread.
void followKeyboard(std::weak_ptr<UILayoutGuide> guide);

}  // namespace uikit::detail
