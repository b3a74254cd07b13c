#pragma once
// Whether a label's styled text needs more height than the label has, keys
// that give a label its text, and a colour from 0-255 components.

#include <string>

#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace quelmoapp {

/// Rounds up to the next half point, and a whole or half value one half further:
/// 20.2 → 20.5, 20.5 → 21, 20 → 20.5.
double roundTillHalf(double value);

/// True when the measured height of the attributed text, at the label's width,
/// rounded by roundTillHalf, exceeds the label's height. Lines and line-break
/// mode play no part; a label without attributed text is never truncated.
bool isAttributedTextTruncated(const uikit::UILabel& label);

/// Reading gives the empty text; setting shows the main bundle's text of the key.
std::string stringId(const uikit::UILabel& label);
void setStringId(uikit::UILabel& label, const std::string& key);
std::string attributedStringId(const uikit::UILabel& label);
void setAttributedStringId(uikit::UILabel& label, const std::string& key);

struct QMASwiftUtilities {
    /// Components divided by 255 as they are (values outside 0-255 included).
    static uikit::UIColor colorWithRed(long red, long green, long blue, double alpha);
};

}  // namespace quelmoapp
