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
    auto code = foundation::Bundle::forAddress(reinterpret_cast<const void*>(&QMUIUtilsBundleMarker::anchor));
    if (!code) foundation::fatalError("QMUIUtils: the bundle of the library's code cannot be found");
    return groundwork::packageResources(*code, moduleName);
}

}  // namespace qmuiutils
