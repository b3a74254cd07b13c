#pragma once
// The design tokens the toolkit paints with. Each is the named colour of the
// same name with a capital first letter from the application's colour
// catalogue; until a catalogue names it, the brand value stands in.

#include "Platform/UIKit/UIColor.hpp"

namespace quelmoapp {

uikit::UIColor quelmoBlue0();
uikit::UIColor quelmoBlue60();
uikit::UIColor quelmoGrey0();
uikit::UIColor quelmoGrey40();
uikit::UIColor quelmoGrey60();
uikit::UIColor quelmoGrey90();
uikit::UIColor quelmoOrange60();
uikit::UIColor quelmoWhite();

}  // namespace quelmoapp
