#pragma once
// The design tokens the toolkit paints with: the design-token library's
// colours, named here as the toolkit's code calls them.

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"

namespace quelmoapp {

using qmuiutils::quelmoBlue0;
using qmuiutils::quelmoBlue60;
using qmuiutils::quelmoBlue90;
using qmuiutils::quelmoGreen0;
using qmuiutils::quelmoGreen90;
using qmuiutils::quelmoGrey0;
using qmuiutils::quelmoGrey20;
using qmuiutils::quelmoGrey40;
using qmuiutils::quelmoGrey60;
using qmuiutils::quelmoGrey90;
using qmuiutils::quelmoMagenta50CTA;
using qmuiutils::quelmoOrange0;
using qmuiutils::quelmoOrange60;
using qmuiutils::quelmoOrange90;
using qmuiutils::quelmoWhite;
using qmuiutils::quelmoWhiteCTA;

}  // namespace quelmoapp
