#include "Platform/UIKit/UIPageViewController.hpp"

#include <cmath>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

// The root view: lays the scroll view and its slots out with the bounds.
class UIPageViewControllerView final : public UIView {
public:
    UIPageViewControllerView(CGRect frame, std::weak_ptr<UIPageViewController> owner)
        : UIView(frame), owner_(std::move(owner)) {}
    void layoutSubviews() override {
        if (auto owner = owner_.lock()) owner->layoutPages();
    }

private:
    std::weak_ptr<UIPageViewController> owner_;
};

// Hears the scroll view's phases for the controller.
class UIPageViewController::Scroller final : public UIScrollViewDelegate {
public:
    explicit Scroller(std::weak_ptr<UIPageViewController> owner) : owner_(std::move(owner)) {}
    void scrollViewWillBeginDragging(UIScrollView&) override {
        if (auto owner = owner_.lock()) owner->userBeganDragging();
    }
    void scrollViewDidScroll(UIScrollView&) override {
        if (auto owner = owner_.lock()) owner->userScrolled();
    }
    void scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) override {
        if (willDecelerate) return;
        if (auto owner = owner_.lock()) owner->userTurnCameToRest();
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override {
        if (auto owner = owner_.lock()) owner->userTurnCameToRest();
    }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override {
        if (auto owner = owner_.lock()) owner->codeTurnFinished();
    }

private:
    std::weak_ptr<UIPageViewController> owner_;
};

UIPageViewController::UIPageViewController(UIPageViewControllerTransitionStyle style,
                                           UIPageViewControllerNavigationOrientation orientation)
    : style_(style), orientation_(orientation) {}

UIPageViewController::UIPageViewController(UICoder& coder, UIPageViewControllerTransitionStyle style,
                                           UIPageViewControllerNavigationOrientation orientation)
    : UIViewController(coder), style_(style), orientation_(orientation) {}

UIPageViewController::~UIPageViewController() = default;

std::vector<UIViewControllerPtr> UIPageViewController::viewControllers() const {
    if (!current_) return {};
    return {current_};
}

std::vector<UIViewControllerPtr> UIPageViewController::childrenForAppearance() const { return viewControllers(); }

std::shared_ptr<UIScrollView> UIPageViewController::pageScrollView() {
    loadViewIfNeeded();
    return scrollView_;
}

void UIPageViewController::loadView() {
    auto self = std::static_pointer_cast<UIPageViewController>(sharedController());
    setView(std::make_shared<UIPageViewControllerView>(UIScreen::mainScreen().bounds(), self));
    scrollView_ = UIScrollView::create(view()->bounds());
    scrollView_->setPagingEnabled(true);
    scrollView_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    // The content always answers a drag; the insets decide how far it may go.
    if (orientation_ == UIPageViewControllerNavigationOrientation::horizontal)
        scrollView_->setAlwaysBounceHorizontal(true);
    else
        scrollView_->setAlwaysBounceVertical(true);
    scroller_ = std::make_shared<Scroller>(self);
    scrollView_->setDelegate(scroller_);
    view()->addSubview(scrollView_);
    layoutPages();
}

CGFloat UIPageViewController::pageLength() const {
    if (!scrollView_) return 0;
    auto b = scrollView_->bounds();
    return orientation_ == UIPageViewControllerNavigationOrientation::horizontal ? b.width() : b.height();
}

CGPoint UIPageViewController::slotOffset(int slot) const {
    CGFloat along = static_cast<CGFloat>(slot) * pageLength();
    return orientation_ == UIPageViewControllerNavigationOrientation::horizontal ? CGPoint{along, 0}
                                                                                 : CGPoint{0, along};
}

void UIPageViewController::placeInSlot(const UIViewControllerPtr& page, int slot) {
    if (!page || !scrollView_) return;
    auto pageView = page->view();
    auto size = scrollView_->bounds().size;
    pageView->setFrame({slotOffset(slot), size});
    if (pageView->superview() != scrollView_) scrollView_->addSubview(pageView);
}

void UIPageViewController::allowTurning(bool before, bool after) {
    CGFloat length = pageLength();
    UIEdgeInsets inset{};
    if (orientation_ == UIPageViewControllerNavigationOrientation::horizontal) {
        inset.left = before ? 0 : -length;
        inset.right = after ? 0 : -length;
    } else {
        inset.top = before ? 0 : -length;
        inset.bottom = after ? 0 : -length;
    }
    scrollView_->setContentInset(inset);
}

void UIPageViewController::layoutPages() {
    auto root = viewIfLoaded();
    if (!root || !scrollView_) return;
    scrollView_->setFrame(root->bounds());
    auto size = root->bounds().size;
    scrollView_->setContentSize(orientation_ == UIPageViewControllerNavigationOrientation::horizontal
                                    ? CGSize{size.width * 3, size.height}
                                    : CGSize{size.width, size.height * 3});
    if (!userTurning_ && !codeTarget_) recentre();
}

void UIPageViewController::recentre() {
    if (!scrollView_) return;
    recentring_ = true;
    for (const auto& neighbour : {before_, after_}) {
        if (neighbour && neighbour != current_ && neighbour->viewIfLoaded())
            neighbour->viewIfLoaded()->removeFromSuperview();
    }
    before_ = after_ = nullptr;
    heading_ = 0;
    placeInSlot(current_, 1);
    allowTurning(false, false);
    scrollView_->setContentOffset(slotOffset(1));
    recentring_ = false;
}

void UIPageViewController::makeCurrent(const UIViewControllerPtr& page) {
    auto old = current_;
    if (page == old) return;
    auto self = sharedController();
    auto root = viewIfLoaded();
    const bool onScreen = isAppeared() && root && root->window();
    setManagesChildAppearance(true);
    if (page->parent() != self) addChild(page);
    if (onScreen) {
        page->beginAppearanceTransition(true, true);
        if (old) old->beginAppearanceTransition(false, true);
    }
    current_ = page;
    if (old) {
        old->willMoveToParentViewController(nullptr);
        if (auto oldView = old->viewIfLoaded()) oldView->removeFromSuperview();
        old->removeFromParent();
    }
    if (scrollView_) placeInSlot(page, 1);
    page->didMoveToParentViewController(self);
    if (onScreen) {
        page->endAppearanceTransition();
        if (old) old->endAppearanceTransition();
    }
    setManagesChildAppearance(false);
}

void UIPageViewController::setViewControllers(const std::vector<UIViewControllerPtr>& viewControllers,
                                              UIPageViewControllerNavigationDirection direction, bool animated,
                                              foundation::UniqueFunction<void(bool)> completion) {
    foundation::dispatchPreconditionOnMain("UIPageViewController.setViewControllers");
    if (viewControllers.size() != 1 || !viewControllers.front()) {
        foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                       "The number of view controllers provided (" +
                                           std::to_string(viewControllers.size()) +
                                           ") doesn't match the number required (1) for the requested transition");
    }
    auto page = viewControllers.front();
    if (codeTarget_) codeTurnFinished();
    auto root = viewIfLoaded();
    const bool slides = animated && root && root->window() && current_ && page != current_ &&
                        UIView::areAnimationsEnabled() && !userTurning_;
    if (!slides) {
        if (userTurning_ && scrollView_) scrollView_->stopScrolling();
        userTurning_ = false;
        makeCurrent(page);
        recentre();
        if (completion)
            foundation::DispatchQueue::main()->async([done = std::move(completion)]() mutable { done(true); });
        return;
    }
    const bool forward = direction == UIPageViewControllerNavigationDirection::forward;
    const int slot = forward ? 2 : 0;
    placeInSlot(page, slot);
    (forward ? after_ : before_) = page;
    allowTurning(!forward, forward);
    codeTarget_ = page;
    codeCompletion_ = std::move(completion);
    scrollView_->setScrollEnabled(false);
    scrollView_->setContentOffset(slotOffset(slot), true);
}

void UIPageViewController::codeTurnFinished() {
    if (!codeTarget_) return;
    auto page = std::move(codeTarget_);
    codeTarget_ = nullptr;
    if (scrollView_) scrollView_->stopScrolling();
    makeCurrent(page);
    recentre();
    if (scrollView_) scrollView_->setScrollEnabled(true);
    if (auto completion = std::move(codeCompletion_)) completion(true);
}

void UIPageViewController::userBeganDragging() {
    userTurning_ = true;
    heading_ = 0;
    auto source = dataSource_.lock();
    if (source && current_) {
        before_ = source->pageViewControllerViewControllerBefore(*this, current_);
        after_ = source->pageViewControllerViewControllerAfter(*this, current_);
    }
    if (before_ == current_) before_ = nullptr;
    if (after_ == current_) after_ = nullptr;
    placeInSlot(before_, 0);
    placeInSlot(after_, 2);
    allowTurning(before_ != nullptr, after_ != nullptr);
}

void UIPageViewController::userScrolled() {
    if (recentring_ || !userTurning_ || !scrollView_) return;
    auto offset = scrollView_->contentOffset();
    CGFloat along = orientation_ == UIPageViewControllerNavigationOrientation::horizontal ? offset.x : offset.y;
    CGFloat delta = along - pageLength();
    int side = delta < 0 ? -1 : delta > 0 ? 1 : 0;
    const auto& pending = side < 0 ? before_ : after_;
    if (side == 0 || side == heading_ || !pending) return;
    heading_ = side;
    if (auto d = delegate_.lock()) d->pageViewControllerWillTransitionTo(*this, {pending});
}

void UIPageViewController::userTurnCameToRest() {
    if (!userTurning_ || !scrollView_) return;
    userTurning_ = false;
    auto offset = scrollView_->contentOffset();
    CGFloat along = orientation_ == UIPageViewControllerNavigationOrientation::horizontal ? offset.x : offset.y;
    CGFloat length = pageLength();
    long slot = length > 0 ? std::lround(along / length) : 1;
    UIViewControllerPtr landed = slot <= 0 ? before_ : slot >= 2 ? after_ : nullptr;
    const bool reported = heading_ != 0;
    auto previous = current_;
    if (landed) makeCurrent(landed);
    recentre();
    if (reported) {
        std::vector<UIViewControllerPtr> previousPages;
        if (previous) previousPages.push_back(previous);
        if (auto d = delegate_.lock())
            d->pageViewControllerDidFinishAnimating(*this, true, previousPages, landed != nullptr);
    }
}

}  // namespace uikit
