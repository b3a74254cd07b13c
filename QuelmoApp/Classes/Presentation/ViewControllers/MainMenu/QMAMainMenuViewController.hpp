#pragma once
// The more tab's first page: the main menu. Until the screen is built it is an empty page titled
// with its tab's title, in a navigation controller.

#include <memory>

#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMATabPlaceholderPage.hpp"

namespace quelmoapp {

class QMAMainMenuViewController : public QMATabPlaceholderPage {
public:
    /// A new navigation controller holding a new page.
    static uikit::UIViewControllerPtr instance();
};

}  // namespace quelmoapp
