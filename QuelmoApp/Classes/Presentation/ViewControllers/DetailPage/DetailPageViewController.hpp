#pragma once
// A listing's detail page, opened with a listing id. Until the page's
// sections are built it is an empty brand-white page titled with the listing
// id. The two class methods that open it from a link and close it again live
// with the navigation shell (DetailPageViewController+DeepLinkPresenter.cpp).

#include <memory>
#include <string>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace quelmoapp {

class DetailPageViewController : public uikit::UIViewController {
public:
    /// A page for the listing with this id; the page loads the listing itself.
    explicit DetailPageViewController(std::string advId);

    const std::string& advId() const { return advId_; }

    void viewDidLoad() override;

    /// Closes whatever the root presents, then queues the page for `advId` as the link's operation of the
    /// launch queue, behind its switch to the start-screen tab: full screen in its own navigation controller
    /// (portrait only on a phone) with a Done button. Once the page shows, the link's campaign parameters
    /// go to the detail page's tag parameters and the link's state is cleaned up. Main thread.
    static void presentDeepLinkPage(const std::string& advId);
    /// What the Done button sends: events flow again and the top-most presented page closes. Main thread.
    static void doneAction(const std::shared_ptr<uikit::UIBarButtonItem>& sender);
    /// The object that stands for the class as the Done button's target.
    static std::shared_ptr<foundation::NSObject> deepLinkDoneTarget();

private:
    std::string advId_;
};

}  // namespace quelmoapp
