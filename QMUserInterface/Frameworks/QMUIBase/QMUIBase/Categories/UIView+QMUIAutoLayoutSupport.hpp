#pragma once
// Pinning a view to its superview by visual formats over {"view": view}, and
// the constraints that tie a view to its superview. Each install first removes
// the constraints currentConstraints finds, so installing twice leaves one set.
// None changes translatesAutoresizingMaskIntoConstraints. Without a superview
// nothing happens. Main thread.

#include <string>
#include <vector>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace qmuibase {

/// "H:|-0-[view]-0-|" and "V:|-0-[view]-0-|".
void installFillParentConstraints(const uikit::UIViewPtr& view);
/// "H:|-<left>-[view]-<right>-|" and "V:|-<top>-[view]-<bottom>-|", each inset written with a
/// fractional part (16 as 16.0).
void installParentConstraintsWithEdgeInsets(const uikit::UIViewPtr& view, uikit::UIEdgeInsets insets);
/// "H:|-<left>-[view]-<right>-|" and "V:|-<top>-[view(<height>)]": a fixed height, not tied to the bottom.
void installParentConstraintsWithHeight(const uikit::UIViewPtr& view, long height, long topMargin, long leftMargin,
                                        long rightMargin);
void removeCurrentConstraints(const uikit::UIViewPtr& view);
/// The superview's constraints whose first or second item is the view; empty without a superview.
std::vector<uikit::NSLayoutConstraintPtr> currentConstraints(const uikit::UIViewPtr& view);

/// The format strings of the operations above.
std::vector<std::string> fillParentConstraintFormats();
std::vector<std::string> parentConstraintFormatsWithEdgeInsets(uikit::UIEdgeInsets insets);
std::vector<std::string> parentConstraintFormatsWithHeight(long height, long topMargin, long leftMargin,
                                                           long rightMargin);

}  // namespace qmuibase
