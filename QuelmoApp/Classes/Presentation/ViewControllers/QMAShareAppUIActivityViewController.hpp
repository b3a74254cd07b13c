#pragma once
// The share sheet that recommends the application: the type the navigation
// manager is asked to open. Its instance is a plain system activity sheet with
// the localised "share.app.message" and the store page's address, in that order.

#include <string_view>
#include <vector>

#include "Platform/UIKit/UIAlertController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmoapp {

/// The application's page in the app store: a setting of the build.
extern const std::string_view kAppStoreURL;

class QMAShareAppUIActivityViewController : public uikit::UIActivityViewController,
                                            public QMAViewControlerInstantiable {
public:
    QMAShareAppUIActivityViewController(std::vector<foundation::Value> activityItems,
                                        std::vector<uikit::UIActivity> applicationActivities)
        : uikit::UIActivityViewController(std::move(activityItems), std::move(applicationActivities)) {}

    /// A new plain activity sheet (not this subclass) with the message and the address.
    static uikit::UIViewControllerPtr instance();
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr&) override {}
};

}  // namespace quelmoapp
