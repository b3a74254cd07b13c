#pragma once
// Laying a view into a rectangle of its parent's coordinate space.

#include "Platform/DeclarativeUI/View.hpp"

namespace viewcraft {

/// `view` with a fixed frame of the rectangle's size, positioned so that its
/// centre lies at the rectangle's centre in the parent's coordinates. Like a
/// position, the result takes all the space its parent offers.
declarativeui::AnyView frame(const declarativeui::AnyView& view, declarativeui::CGRect rect);

}  // namespace viewcraft
