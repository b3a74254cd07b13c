#include "Modules/Groundwork/Sources/Bundle+Extensions.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/Bundle+ModuleInternal.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace qmuiutils {

namespace {
// Marks this library's code: its address finds the folder the library lives in.
class QMUIUtilsBundleMarker {
public:
    static void anchor() {}
};
}  // namespace

std::shared_ptr<foundation::Bundle> Bundle::moduleBundle() {
    // Every colour and font of the library asks for it, hundreds of times while the first
    // screen is built; the library's folder stays where it was loaded from.
    static const auto* resources = [] {
        auto code = foundation::Bundle::forAddress(reinterpret_cast<const void*>(&QMUIUtilsBundleMarker::anchor));
        if (!code) foundation::fatalError("QMUIUtils: the bundle of the library's code cannot be found");
        return new std::shared_ptr<foundation::Bundle>(groundwork::packageResources(*code, moduleName));
    }();
    return *resources;
}

}  // namespace qmuiutils
