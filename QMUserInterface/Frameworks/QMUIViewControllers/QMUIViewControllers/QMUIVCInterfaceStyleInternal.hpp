#pragma once
// The look the library's interface-file builders give their controls: brand
// fonts with the system font standing in until the brand fonts are installed,
// and the few kinds of button the screens show. Every title colour is set
// here, so no button falls back to the platform's white title of a custom
// button. Main thread only, as the builders are.

#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace qmuiviewcontrollers {

/// Open Sans at `size` in the weight asked (regular, semibold or bold), else the system font.
uikit::UIFontPtr interfaceBrandFont(uikit::CGFloat size, uikit::UIFontWeight weight = uikit::UIFontWeight::regular);

/// The panel an overlay raises over the dimmed screen (the wheels, the range sheet): the screen's own
/// white in the light, and in the dark the raised grey of sheets, so the panel does not melt into the
/// black screen that a dimming cannot darken.
uikit::UIColor interfaceOverlayPanelColor();

/// A row's value that opens a picker: a system button whose title follows its tint, the dark grey
/// of values, right-aligned in the row.
std::shared_ptr<uikit::UIButton> makeInterfaceValueButton(uikit::CGRect frame);
/// A text link (terms, privacy): the accent colour, left-aligned.
std::shared_ptr<uikit::UIButton> makeInterfaceLinkButton(uikit::CGRect frame);
/// The screen's main action: white on the call-to-action colour, which stays the same in the dark.
std::shared_ptr<uikit::UIButton> makeInterfacePrimaryButton(uikit::CGRect frame);
/// A second action beside the main one: accent title on a pale accent background.
std::shared_ptr<uikit::UIButton> makeInterfaceSecondaryButton(uikit::CGRect frame);

}  // namespace qmuiviewcontrollers
