// The screens of TervoNativeSDK in the catalogue.

#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

void addTervoNativeSDKScreens(ScreenCatalogue&) {}

}  // namespace quelmoscreens
