#pragma once
// View controllers: a lazily loaded view, the appearance calls, containment,
// traits and size transitions, presentation, segues and state restoration.
// Main thread only.
//
// Loading. The first view() runs loadView (which makes a plain view, or the
// one the storyboard's builder makes, running its embed segues), then
// viewDidLoad.
//
// Appearance. Each controller moves through disappeared → appearing →
// appeared → disappearing → disappeared. beginAppearanceTransition(true)
// calls viewWillAppear, endAppearanceTransition viewDidAppear (the mirror for
// disappearing); a call that does not fit the state is ignored. A controller
// forwards each call to the children that are on screen, after its own call,
// so parents go first. Containers pass the calls to their visible child only.
// A child whose view joins or leaves the window of an appeared parent
// outside a container's transition gets both calls at once. The moving flags
// (isMovingToParent, isBeingPresented, …) hold while the calls run.
//
// Presentation. present() resolves the presenting controller as the platform
// does (the nearest one that defines the presentation context for the
// current-context styles, else the root of the hierarchy), and runs through a
// presentation controller and an animator (built in, or the transitioning
// delegate's) until the context's completeTransition; the completion comes
// after did-appear. A present on a controller that is already presenting, or
// whose view is not in a window, is refused with a log line and its
// completion never runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewHostInternal.hpp"

namespace uikit {

class UIViewController;
class UINavigationController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;
class UIBarButtonItem;
class UIPresentationController;
class UIPopoverPresentationController;
class UIViewControllerTransitioningDelegate;
class UIViewControllerTransitionCoordinator;
class UIStoryboard;
class UIStoryboardSegue;
class UICoder;
using UIViewControllerPtr = std::shared_ptr<UIViewController>;

enum class UIModalPresentationStyle : long {
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    custom = 4,
    overFullScreen = 5,
    overCurrentContext = 6,
    popover = 7,
    none = -1,
    automatic = -2,
};

enum class UIModalTransitionStyle : long { coverVertical = 0, flipHorizontal = 1, crossDissolve = 2, partialCurl = 3 };

enum class UIStatusBarStyle : long { defaultStyle = 0, lightContent = 1, darkContent = 3 };

enum UIInterfaceOrientationMask : unsigned long {
    UIInterfaceOrientationMaskPortrait = 1ul << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1ul << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1ul << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1ul << 4,
    UIInterfaceOrientationMaskLandscape = (1ul << 3) | (1ul << 4),
    UIInterfaceOrientationMaskAll = (1ul << 1) | (1ul << 2) | (1ul << 3) | (1ul << 4),
    UIInterfaceOrientationMaskAllButUpsideDown = (1ul << 1) | (1ul << 3) | (1ul << 4),
};

enum class UIInterfaceOrientation : long {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 4,
    landscapeRight = 3,
};

/// The mask bit of one orientation.
unsigned long UIInterfaceOrientationMaskOf(UIInterfaceOrientation orientation);

class UIViewController : public UIResponder, private detail::UIViewControllerHost {
public:
    UIViewController();
    /// The archive constructor storyboard builders use.
    explicit UIViewController(UICoder& coder);
    /// A controller whose view comes from a nib (the owner's view outlet), loaded on first use.
    UIViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::Bundle> bundle);
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The view.
    /// Loads the view on first use.
    UIViewPtr view();
    UIViewPtr viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(UIViewPtr view);
    void loadViewIfNeeded();
    /// Makes the view: the storyboard builder's when the controller came from one, the nib's
    /// when it has a nib name, else a plain view.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // The safe area: the window's, less what the containers' bars cover, plus these insets.
    UIEdgeInsets additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(UIEdgeInsets insets);
    /// The view's safe area changed (a bar appeared or moved, the additional insets changed).
    virtual void viewSafeAreaInsetsDidChange() {}

    const std::optional<std::string>& nibName() const { return nibName_; }

    const std::optional<std::string>& title() const { return title_; }
    /// Sets the title and the navigation item's (and the tab bar item's, when it has none).
    void setTitle(std::optional<std::string> title);

    // Appearance.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    bool isAppeared() const;
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Containment.
    UIViewControllerPtr parent() const { return parent_.lock(); }
    const std::vector<UIViewControllerPtr>& children() const { return children_; }
    /// Adds a child (calling its willMove(toParent:)); the caller adds the view and calls didMove.
    void addChild(const UIViewControllerPtr& child);
    /// Leaves the parent and calls didMove(toParent: null); the caller called willMove and removed the view.
    void removeFromParent();
    virtual void willMoveToParentViewController(const UIViewControllerPtr& /*parent*/) {}
    virtual void didMoveToParentViewController(const UIViewControllerPtr& /*parent*/) {}
    /// The nearest navigation or tab bar controller among the ancestors.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;
    std::shared_ptr<UIResponder> nextResponder() const override;

    // Traits and size.
    /// The view's traits, else the screen's.
    UITraitCollection traitCollection() const;
    virtual void traitCollectionDidChange(const std::optional<UITraitCollection>& /*previous*/) {}
    /// The size is changing; animations added to the coordinator run alongside. The default
    /// forwards to the children.
    virtual void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator& coordinator);

    // The status bar.
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::defaultStyle; }
    virtual bool prefersStatusBarHidden() const { return false; }
    /// The child whose style counts instead of this controller's.
    virtual UIViewControllerPtr childForStatusBarStyle() const { return nullptr; }
    virtual UIViewControllerPtr childForStatusBarHidden() const { return nullptr; }
    void setNeedsStatusBarAppearanceUpdate();
    /// The controller whose style and visibility the status bar shows: the top full-screen
    /// presentation above this one, then down the childForStatusBarStyle chain.
    UIViewControllerPtr statusBarStyleController() const;
    /// How often setNeedsStatusBarAppearanceUpdate was called.
    int statusBarAppearanceUpdateCount() const { return statusBarUpdates_; }

    // Orientations.
    virtual unsigned long supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotate() const { return true; }
    virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return UIInterfaceOrientation::portrait;
    }

    // Editing.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    /// A bar item titled "Edit" (or "Done" while editing) that toggles editing, animated.
    const std::shared_ptr<UIBarButtonItem>& editButtonItem() const;
    void toggleEditingFromEditButton();

    // Items shown by containers.
    const std::shared_ptr<UINavigationItem>& navigationItem() const;
    const std::shared_ptr<UITabBarItem>& tabBarItem() const;
    void setTabBarItem(std::shared_ptr<UITabBarItem> item);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

    // Preferred content size.
    CGSize preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(CGSize size);
    /// A child's preferred size changed; the default does nothing.
    virtual void preferredContentSizeDidChangeForChildContentContainer(UIViewController& /*child*/) {}

    // Presentation.
    void present(const UIViewControllerPtr& controller, bool animated,
                 foundation::UniqueFunction<void()> completion = nullptr);
    /// Dismisses what this controller presents, else this controller from its presenter.
    void dismiss(bool animated, foundation::UniqueFunction<void()> completion = nullptr);
    UIViewControllerPtr presentedViewController() const { return presented_; }
    UIViewControllerPtr presentingViewController() const;
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }
    /// A modal controller the user cannot swipe away.
    bool isModalInPresentation() const { return modalInPresentation_; }
    void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
    std::shared_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate() const {
        return transitioningDelegate_.lock();
    }
    void setTransitioningDelegate(std::weak_ptr<UIViewControllerTransitioningDelegate> delegate) {
        transitioningDelegate_ = std::move(delegate);
    }
    /// The controller that will present or presents this one (made on first use, for the style then).
    std::shared_ptr<UIPresentationController> presentationController();
    /// The presentation controller as a popover's, when the style is popover.
    std::shared_ptr<UIPopoverPresentationController> popoverPresentationController();
    /// The coordinator of the transition in progress, else null.
    std::shared_ptr<UIViewControllerTransitionCoordinator> transitionCoordinator() const;

    // Interface files.
    /// The storyboard the controller came from; the controller keeps it, so its
    /// view and later scenes still load after the caller lets the storyboard go.
    std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
    /// The identifier of the storyboard scene the controller came from, else none.
    const std::optional<std::string>& storyboardIdentifier() const { return storyboardIdentifier_; }
    /// Runs the segue the storyboard's builder registered under `identifier`; an unknown one raises
    /// NSInvalidArgumentException ("Receiver (…) has no segue with identifier '…'").
    void performSegue(const std::string& identifier, const std::shared_ptr<foundation::NSObject>& sender);
    virtual bool shouldPerformSegue(const std::string& /*identifier*/,
                                    const std::shared_ptr<foundation::NSObject>& /*sender*/) {
        return true;
    }
    virtual void prepare(UIStoryboardSegue& /*segue*/, const std::shared_ptr<foundation::NSObject>& /*sender*/) {}
    /// Called once the builder has set the outlets.
    virtual void awakeFromNib() {}
    /// Pushes when in a navigation stack, else presents (the show segue's action).
    void show(const UIViewControllerPtr& controller, const std::shared_ptr<foundation::NSObject>& sender);

    // State restoration.
    const std::optional<std::string>& restorationIdentifier() const { return restorationIdentifier_; }
    void setRestorationIdentifier(std::optional<std::string> identifier) {
        restorationIdentifier_ = std::move(identifier);
    }
    /// The registered class name that rebuilds the controller on restoration, else the
    /// application delegate is asked.
    const std::optional<std::string>& restorationClass() const { return restorationClass_; }
    void setRestorationClass(std::optional<std::string> className) { restorationClass_ = std::move(className); }
    virtual void encodeRestorableState(foundation::NSKeyedArchiver& /*coder*/) {}
    virtual void decodeRestorableState(foundation::NSKeyedUnarchiver& /*coder*/) {}
    virtual void applicationFinishedRestoringState() {}
    /// The controllers restoration visits below this one, in order (containers list their stack).
    virtual std::vector<UIViewControllerPtr> childrenForRestoration() const;
    /// The identifiers from the window's root down to this controller, as last saved or restored.
    const std::vector<std::string>& restorationPath() const { return restorationPath_; }
    /// While a restoration decodes: the controller restored for `path`, else null.
    static UIViewControllerPtr restoredViewControllerWithPath(const std::vector<std::string>& path);

    /// The controller as a shared pointer (controllers always live in one).
    UIViewControllerPtr sharedController() const;

protected:
    /// The children that take the appearance calls with this controller.
    virtual std::vector<UIViewControllerPtr> childrenForAppearance() const;
    /// Containers set this around their own transitions, so views moving in and
    /// out of the window do not start appearance calls of their own.
    void setManagesChildAppearance(bool manages) { managesChildAppearance_ = manages; }
    bool managesChildAppearance() const { return managesChildAppearance_; }
    /// Called when the view's bounds changed while in a window; lays out children and containers.
    virtual void viewDidChangeSize() {}

private:
    friend class UIView;
    friend class UIWindow;
    friend class UINavigationController;
    friend class UITabBarController;
    friend class UIStoryboard;
    friend class UIPresentationController;
    friend struct PresentationEngine;
    friend struct RestorationEngine;

    enum class Appearance { disappeared, appearing, appeared, disappearing };

    /// Registers the storyboard scene's prototype cells with the tables of the loaded view.
    void registerScenePrototypeCells();
    // What the root view reaches of its controller.
    std::shared_ptr<UIResponder> hostResponder() const override { return sharedController(); }
    UIEdgeInsets hostBarInsets() const override { return containerSafeAreaInsets_; }
    UIEdgeInsets hostAdditionalSafeAreaInsets() const override { return additionalSafeAreaInsets_; }
    void releaseHostedView() override { view_.reset(); }
    /// The root view joined or left a window: a child of an appeared parent appears or disappears.
    void hostedViewDidMoveToWindow(bool inWindow) override;
    void hostedViewTraitCollectionDidChange(const std::optional<UITraitCollection>& previous) override {
        traitCollectionDidChange(previous);
    }
    /// The view's layout pass: will-layout and did-layout around it.
    void hostedViewLayoutWillRun() override { viewWillLayoutSubviews(); }
    void hostedViewLayoutDidRun() override { viewDidLayoutSubviews(); }
    void hostedViewSafeAreaInsetsDidChange() override { viewSafeAreaInsetsDidChange(); }
    /// Containers record here how far their bars reach into the child's view (its own edges).
    void setContainerSafeAreaInsets(UIEdgeInsets insets);

    UIViewPtr view_;
    bool loadingView_ = false;
    UIEdgeInsets additionalSafeAreaInsets_{};
    UIEdgeInsets containerSafeAreaInsets_{};
    std::optional<std::string> title_;
    Appearance appearance_ = Appearance::disappeared;
    bool appearanceAnimated_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool managesChildAppearance_ = false;
    std::weak_ptr<UIViewController> parent_;
    std::vector<UIViewControllerPtr> children_;
    int statusBarUpdates_ = 0;
    bool editing_ = false;
    mutable std::shared_ptr<UIBarButtonItem> editButtonItem_;
    mutable std::shared_ptr<UINavigationItem> navigationItem_;
    mutable std::shared_ptr<UITabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    CGSize preferredContentSize_{};
    UIViewControllerPtr presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::shared_ptr<UIPresentationController> presentationController_;
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator_;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::automatic;
    UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyle::coverVertical;
    bool definesPresentationContext_ = false;
    bool modalInPresentation_ = false;
    std::weak_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate_;
    std::shared_ptr<UIStoryboard> storyboard_;
    std::optional<std::string> storyboardIdentifier_;
    std::optional<std::string> nibName_;
    std::shared_ptr<foundation::Bundle> nibBundle_;
    std::optional<std::string> restorationIdentifier_;
    std::optional<std::string> restorationClass_;
    std::vector<std::string> restorationPath_;
    /// Operations that arrived during a transition, run when it ends.
    std::vector<foundation::UniqueFunction<void()>> pendingPresentationCalls_;
    bool presentationInFlight_ = false;
};

/// Rebuilds a controller for a restoration path (the platform's restoration class).
using UIViewControllerRestorationFactory = std::function<UIViewControllerPtr(
    const std::vector<std::string>& identifierComponents, foundation::NSKeyedUnarchiver& coder)>;
/// Registers the restoration class `name`; a second registration of a name is refused (false).
bool UIViewControllerRegisterRestorationClass(const std::string& name, UIViewControllerRestorationFactory factory);

/// The root view controller's view fills the window: the window installs it,
/// with the appearance calls when the window is visible.
void UIWindowInstallRootViewController(UIWindow& window, const UIViewControllerPtr& oldRoot,
                                       const UIViewControllerPtr& newRoot);

}  // namespace uikit
