#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/Bundle+ModuleInternal.hpp"

#include "Modules/Groundwork/Sources/Bundle+Extensions.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace searchlocationpicker {

namespace {
// Marks this module's code: its address finds the folder the program lives in.
class SearchLocationPickerBundleMarker {
public:
    static void anchor() {}
};
}  // namespace

std::shared_ptr<foundation::Bundle> Bundle::moduleBundle() {
    auto code =
        foundation::Bundle::forAddress(reinterpret_cast<const void*>(&SearchLocationPickerBundleMarker::anchor));
    if (!code) foundation::fatalError("SearchLocationPicker: the bundle of the module's code cannot be found");
    return groundwork::packageResources(*code, moduleName);
}

}  // namespace searchlocationpicker
