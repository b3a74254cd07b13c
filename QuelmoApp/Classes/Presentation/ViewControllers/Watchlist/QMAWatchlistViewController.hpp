#pragma once
// The watchlist tab's first page. Until the screen is built it is an empty page titled
// with its tab's title, in a navigation controller.

#include <memory>

#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMATabPlaceholderPage.hpp"

namespace quelmoapp {

class QMAWatchlistViewController : public QMATabPlaceholderPage {
public:
    /// A new navigation controller holding a new page.
    static uikit::UIViewControllerPtr instance();
    void viewDidLoad() override;
};

}  // namespace quelmoapp
