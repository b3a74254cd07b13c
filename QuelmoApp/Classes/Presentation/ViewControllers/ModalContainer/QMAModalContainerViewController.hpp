#pragma once
// The frame of every application-wide page that is not the root of a tab: a
// title label, a back button and a close button above a container view that
// holds the page. The container is the delegate of every navigation
// controller inside the page, so the title follows the page on top and the
// back button shows only when the page's own stacks have something to go back
// to. It comes from the storyboard "QMAModalContainerViewController" and sits
// in a navigation controller whose bars it hides. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmoapp {

inline constexpr std::string_view QMAModalContainerStoryboardName = "QMAModalContainerViewController";

/// Registers the storyboard in the main bundle, its initial controller a QMAModalContainerViewController.
/// Safe to call more than once. Main thread.
void registerQMAModalContainerStoryboard();

class QMAModalContainerViewController : public uikit::UIViewController,
                                        public QMAViewControlerInstantiable,
                                        public uikit::UINavigationControllerDelegate {
public:
    QMAModalContainerViewController() = default;
    explicit QMAModalContainerViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    /// The storyboard's initial controller; none when the storyboard is missing.
    static uikit::UIViewControllerPtr instance();
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr&) override {}

    // Outlets of the storyboard.
    std::weak_ptr<uikit::UIButton> closeButton;
    std::weak_ptr<uikit::UIView> containerView;
    std::weak_ptr<uikit::UIButton> backButton;
    std::weak_ptr<uikit::UILabel> titleLabel;

    /// The page embedded by embedViewController.
    uikit::UIViewControllerPtr embeddedViewController() const { return embeddedViewController_.lock(); }
    /// The navigation controller inside the page that the back button acts on.
    std::shared_ptr<uikit::UINavigationController> currentNavigationController() const {
        return currentNavigationController_.lock();
    }

    /// The title label's text: the container shows its title there, not in a navigation item.
    std::optional<std::string> title() const;
    void setTitle(std::optional<std::string> title);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    /// Puts the page's view into the container view (its height less 12 points, following size
    /// changes) and the page among the children, and becomes the delegate of its navigation controllers.
    void embedViewController(const uikit::UIViewControllerPtr& page);
    /// Becomes the delegate of every navigation controller among the children of `controller`, at any depth.
    void setDelegateForChildNavigationController(const uikit::UIViewControllerPtr& controller);

    void closeButtonTapped(uikit::UIButton* sender);
    void backButtonTapped(uikit::UIButton* sender);

    void navigationControllerWillShow(uikit::UINavigationController& navigationController,
                                      const uikit::UIViewControllerPtr& viewController, bool animated) override;

private:
    void setPageTitle(const uikit::UIViewControllerPtr& page);
    std::shared_ptr<QMAModalContainerViewController> self() const;

    std::weak_ptr<uikit::UIViewController> embeddedViewController_;
    std::weak_ptr<uikit::UINavigationController> currentNavigationController_;
    // The embedded page for which the container's own stack already ran its push and pop.
    std::weak_ptr<uikit::UIViewController> refreshedPage_;
};

}  // namespace quelmoapp
