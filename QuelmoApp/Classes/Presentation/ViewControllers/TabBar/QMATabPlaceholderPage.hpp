#pragma once
// A tab's first page until its screen is built: an empty brand-white page
// titled with the tab's title, the root of a navigation controller, so each
// tab shows its titled bar over an empty page.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmoapp {

/// A tab title: the localised text of the key (main bundle, default table), each word capitalised.
std::string tabBarItemTitle(std::string_view titleKey);

class QMATabPlaceholderPage : public uikit::UIViewController, public QMAViewControlerInstantiable {
public:
    void viewDidLoad() override;
    /// The placeholder takes no parameters.
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr&) override {}

protected:
    /// A navigation controller whose only page is `page`, titled with the tab title of `titleKey`.
    static std::shared_ptr<uikit::UINavigationController> inNavigationController(
        const std::shared_ptr<QMATabPlaceholderPage>& page, std::string_view titleKey);
};

}  // namespace quelmoapp
