// The screens of QuelmoApp in the catalogue.

#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

void addQuelmoAppScreens(ScreenCatalogue&) {}

}  // namespace quelmoscreens
