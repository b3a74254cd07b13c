#pragma once
// The start page's host: the search tab's first page when the new start screen is on. Until the screen is built it is
// an empty page titled with its tab's title, in a navigation controller.

#include <memory>

#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMATabPlaceholderPage.hpp"

namespace quelmoapp {

class SearchHostingController : public QMATabPlaceholderPage {
public:
    /// A new navigation controller holding a new page.
    static uikit::UIViewControllerPtr instance();
};

}  // namespace quelmoapp
