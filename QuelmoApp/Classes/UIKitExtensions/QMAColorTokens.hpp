#pragma once
// The design tokens the toolkit paints with: the design-token library's
// colours, named here as the toolkit's code calls them.

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"

namespace quelmoapp {

using qmuiutils::quelmoBlue0;
using qmuiutils::quelmoBlue60;
using qmuiutils::quelmoGrey0;
using qmuiutils::quelmoGrey40;
using qmuiutils::quelmoGrey60;
using qmuiutils::quelmoGrey90;
using qmuiutils::quelmoOrange60;
using qmuiutils::quelmoWhite;
using qmuiutils::quelmoWhiteCTA;

}  // namespace quelmoapp
