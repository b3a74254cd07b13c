#include "QuelmoApp/Classes/Presentation/ViewControllers/QMAShareAppUIActivityViewController.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QuelmoApp/Generated/MenuSettings.hpp"

namespace quelmoapp {

const std::string_view kAppStoreURL = generated::storePageURL;

uikit::UIViewControllerPtr QMAShareAppUIActivityViewController::instance() {
    foundation::dispatchPreconditionOnMain("QMAShareAppUIActivityViewController.instance");
    std::vector<foundation::Value> items{foundation::Value(foundation::NSLocalizedString("share.app.message")),
                                         foundation::Value(kAppStoreURL)};
    return std::make_shared<uikit::UIActivityViewController>(std::move(items), std::vector<uikit::UIActivity>{});
}

}  // namespace quelmoapp
