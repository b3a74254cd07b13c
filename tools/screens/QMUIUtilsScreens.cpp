// The screens of QMUIUtils in the catalogue.

#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

void addQMUIUtilsScreens(ScreenCatalogue&) {}

}  // namespace quelmoscreens
