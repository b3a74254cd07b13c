#include "Platform/UIKit/UIViewController.hpp"

#include <algorithm>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UISystemTexts.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

unsigned long UIInterfaceOrientationMaskOf(UIInterfaceOrientation orientation) {
    switch (orientation) {
        case UIInterfaceOrientation::portrait:
            return UIInterfaceOrientationMaskPortrait;
        case UIInterfaceOrientation::portraitUpsideDown:
            return UIInterfaceOrientationMaskPortraitUpsideDown;
        case UIInterfaceOrientation::landscapeLeft:
            return UIInterfaceOrientationMaskLandscapeLeft;
        case UIInterfaceOrientation::landscapeRight:
            return UIInterfaceOrientationMaskLandscapeRight;
        case UIInterfaceOrientation::unknown:
            break;
    }
    return 0;
}

UIViewController::UIViewController() { foundation::dispatchPreconditionOnMain("UIViewController.init"); }

UIViewController::UIViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::Bundle> bundle)
    : UIViewController() {
    nibName_ = std::move(nibName);
    nibBundle_ = std::move(bundle);
}

UIViewController::~UIViewController() {
    for (const auto& child : children_) child->parent_.reset();
}

UIViewControllerPtr UIViewController::sharedController() const {
    return std::static_pointer_cast<UIViewController>(std::const_pointer_cast<UIResponder>(shared_from_this()));
}

// ---- the view ----

UIViewPtr UIViewController::view() {
    foundation::dispatchPreconditionOnMain("UIViewController.view");
    loadViewIfNeeded();
    return view_;
}

void UIViewController::loadViewIfNeeded() {
    if (view_ || loadingView_) return;
    loadingView_ = true;
    loadView();
    if (!view_) setView(UIView::create(UIScreen::mainScreen().bounds()));
    // Whichever way the view came, its tables know the scene's prototype cells by viewDidLoad.
    registerScenePrototypeCells();
    loadingView_ = false;
    viewDidLoad();
}

void UIViewController::setView(UIViewPtr view) {
    foundation::dispatchPreconditionOnMain("UIViewController.setView");
    if (view_ == view) return;
    if (view_) view_->viewController_.reset();
    view_ = std::move(view);
    if (view_) {
        detail::UIViewControllerHost* host = this;
        if (auto owner = view_->viewController_.lock(); owner && owner.get() != host) owner->releaseHostedView();
        view_->viewController_ = std::shared_ptr<detail::UIViewControllerHost>(sharedController(), host);
    }
}

// ---- appearance ----

bool UIViewController::isAppeared() const { return appearance_ == Appearance::appeared; }

std::vector<UIViewControllerPtr> UIViewController::childrenForAppearance() const {
    std::vector<UIViewControllerPtr> visible;
    if (!view_) return visible;
    for (const auto& child : children_) {
        if (child->view_ && child->view_->isDescendantOfView(*view_)) visible.push_back(child);
    }
    return visible;
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    foundation::dispatchPreconditionOnMain("UIViewController.beginAppearanceTransition");
    if (isAppearing) {
        if (appearance_ == Appearance::appeared || appearance_ == Appearance::appearing) return;
        loadViewIfNeeded();
        appearance_ = Appearance::appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::disappeared || appearance_ == Appearance::disappearing) return;
        appearance_ = Appearance::disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    for (const auto& child : childrenForAppearance()) child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
    foundation::dispatchPreconditionOnMain("UIViewController.endAppearanceTransition");
    bool animated = appearanceAnimated_;
    bool appearing;
    if (appearance_ == Appearance::appearing) {
        appearance_ = Appearance::appeared;
        appearing = true;
        viewDidAppear(animated);
    } else if (appearance_ == Appearance::disappearing) {
        appearance_ = Appearance::disappeared;
        appearing = false;
        viewDidDisappear(animated);
    } else {
        return;
    }
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    for (const auto& child : children_) {
        bool pending =
            appearing ? child->appearance_ == Appearance::appearing : child->appearance_ == Appearance::disappearing;
        if (pending) child->endAppearanceTransition();
    }
}

void UIViewController::hostedViewDidMoveToWindow(bool inWindow) {
    auto parent = parent_.lock();
    if (!parent || parent->managesChildAppearance_ || !parent->shouldAutomaticallyForwardAppearanceMethods()) return;
    if (inWindow && parent->appearance_ == Appearance::appeared && appearance_ == Appearance::disappeared) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!inWindow && appearance_ == Appearance::appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

void UIViewController::setAdditionalSafeAreaInsets(UIEdgeInsets insets) {
    foundation::dispatchPreconditionOnMain("UIViewController.setAdditionalSafeAreaInsets");
    if (insets == additionalSafeAreaInsets_) return;
    additionalSafeAreaInsets_ = insets;
    if (view_) view_->setNeedsLayout();
}

void UIViewController::setContainerSafeAreaInsets(UIEdgeInsets insets) {
    if (insets == containerSafeAreaInsets_) return;
    containerSafeAreaInsets_ = insets;
    if (view_) view_->setNeedsLayout();
}

// ---- containment ----

void UIViewController::addChild(const UIViewControllerPtr& child) {
    foundation::dispatchPreconditionOnMain("UIViewController.addChild");
    if (!child || child.get() == this)
        foundation::fatalError("UIViewController.addChild: a controller is not its own child");
    if (child->parent_.lock().get() == this) return;
    if (child->parent_.lock()) child->removeFromParent();
    child->willMoveToParentViewController(sharedController());
    children_.push_back(child);
    child->parent_ = sharedController();
}

void UIViewController::removeFromParent() {
    foundation::dispatchPreconditionOnMain("UIViewController.removeFromParent");
    auto parent = parent_.lock();
    if (!parent) return;
    auto self = sharedController();  // the parent may hold the last reference
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    parent_.reset();
    containerSafeAreaInsets_ = {};
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_) {
        if (auto superview = view_->superview()) return superview;
    }
    if (auto parent = parent_.lock()) return parent;
    return presenting_.lock();
}

// ---- traits, size, status bar, editing ----

UITraitCollection UIViewController::traitCollection() const {
    if (view_) return view_->traitCollection();
    return UITraitCollection::system();
}

void UIViewController::viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator& coordinator) {
    for (const auto& child : children_) child->viewWillTransitionToSize(size, coordinator);
    if (presented_) presented_->viewWillTransitionToSize(size, coordinator);
}

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
    foundation::dispatchPreconditionOnMain("UIViewController.setNeedsStatusBarAppearanceUpdate");
    ++statusBarUpdates_;
}

namespace {
std::string editButtonTitle(bool editing) { return editing ? system_texts::done() : system_texts::edit(); }
}  // namespace

void UIViewController::setEditing(bool editing, bool /*animated*/) {
    editing_ = editing;
    if (editButtonItem_) {
        editButtonItem_->setTitle(editButtonTitle(editing));
        editButtonItem_->setStyle(editing ? UIBarButtonItemStyle::done : UIBarButtonItemStyle::plain);
    }
}

const std::shared_ptr<UIBarButtonItem>& UIViewController::editButtonItem() const {
    if (!editButtonItem_) {
        editButtonItem_ = UIBarButtonItem::withTitle(
            editButtonTitle(editing_), editing_ ? UIBarButtonItemStyle::done : UIBarButtonItemStyle::plain,
            sharedController(),
            selector<&UIViewController::toggleEditingFromEditButton>("toggleEditingFromEditButton"));
    }
    return editButtonItem_;
}

void UIViewController::toggleEditingFromEditButton() { setEditing(!editing_, true); }

const std::shared_ptr<UINavigationItem>& UIViewController::navigationItem() const {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<UINavigationItem>(title_);
    }
    return navigationItem_;
}

std::vector<UIViewControllerPtr> UIViewController::childrenForRestoration() const {
    auto list = children_;
    if (presented_) list.push_back(presented_);
    return list;
}

std::shared_ptr<UIViewControllerTransitionCoordinator> UIViewController::transitionCoordinator() const {
    if (coordinator_) return coordinator_;
    if (auto parent = parent_.lock()) return parent->transitionCoordinator();
    return nullptr;
}

// ---- the window's root ----

void UIWindowInstallRootViewController(UIWindow& window, const UIViewControllerPtr& oldRoot,
                                       const UIViewControllerPtr& newRoot) {
    bool visible = !window.isHidden();
    if (oldRoot && oldRoot != newRoot) {
        bool shown = oldRoot->isAppeared();
        if (shown) oldRoot->beginAppearanceTransition(false, false);
        if (auto view = oldRoot->viewIfLoaded(); view && view->superview().get() == &window)
            view->removeFromSuperview();
        if (shown) oldRoot->endAppearanceTransition();
    }
    if (!newRoot) return;
    if (!visible) {
        if (newRoot->isAppeared()) {
            newRoot->beginAppearanceTransition(false, false);
            newRoot->endAppearanceTransition();
        }
        return;
    }
    if (newRoot->isAppeared()) return;
    auto view = newRoot->view();
    newRoot->beginAppearanceTransition(true, false);
    if (view->superview().get() != &window) {
        view->setFrame(window.bounds());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        window.addSubview(view);
    }
    window.layoutIfNeeded();
    newRoot->endAppearanceTransition();
}

}  // namespace uikit
