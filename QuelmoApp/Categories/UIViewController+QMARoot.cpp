#include "QuelmoApp/Categories/UIViewController+QMARoot.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/AppScheme.hpp"

namespace quelmoapp {

// A new scheme, supplier and node each call: only the controller outlives it.
uikit::UIViewControllerPtr quelmoRootViewController() {
    foundation::dispatchPreconditionOnMain("quelmoRootViewController");
    return AppScheme().construct(&AppScheme::legacyTabContainer)->makeViewController();
}

}  // namespace quelmoapp
