#pragma once
// The colour tokens the form cells use, as named colours of the view
// controllers' resource bundle. White and Grey0 are not in that catalogue
// yet; they answer the design values until the catalogue carries them.

#include "Platform/UIKit/UIColor.hpp"

namespace qmuiviewcontrollers {

uikit::UIColor formColorQuelmoWhite();
uikit::UIColor formColorQuelmoGrey0();
uikit::UIColor formColorQuelmoGrey40();
uikit::UIColor formColorQuelmoGrey60();
uikit::UIColor formColorQuelmoGrey90();

}  // namespace qmuiviewcontrollers
