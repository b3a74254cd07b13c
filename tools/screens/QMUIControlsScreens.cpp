// The screens of QMUIControls in the catalogue.

#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

void addQMUIControlsScreens(ScreenCatalogue&) {}

}  // namespace quelmoscreens
