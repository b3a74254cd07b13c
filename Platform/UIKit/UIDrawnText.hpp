#pragma once
// Text a view draws itself rather than through labels (a hosted declarative
// view): what the screen audit needs to judge it as it judges a label's text.

#include <string>
#include <vector>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace uikit {

struct UIDrawnText {
    std::string text;
    /// Each drawn line's box, in the drawing view's coordinates.
    std::vector<CGRect> lineRects;
    /// The box the text was given, in the drawing view's coordinates.
    CGRect bounds;
    /// What cuts the text as it is drawn (the clips around it), in the drawing view's coordinates.
    CGRect clip;
    UIFontPtr font;
    UIColor color{0, 0, 0, 1};
    /// The opacity it is drawn with, inside the view.
    double opacity = 1;
    /// A line ends in an ellipsis.
    bool truncated = false;
    /// The text of a control (a button's title, a field's placeholder).
    bool controlText = false;
    /// Inside content that scrolls (a list, a scroll view): scrolling brings it out from under a bar
    /// or the keyboard.
    bool scrolls = false;
};

/// A view that draws text of its own.
class UIDrawnTextSource {
public:
    /// The shown texts as they are drawn now.
    virtual std::vector<UIDrawnText> drawnTexts() const = 0;

protected:
    ~UIDrawnTextSource() = default;
};

}  // namespace uikit
