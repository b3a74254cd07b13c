#pragma once
// Pages shown one at a time, turned by a swipe or in code. The page view
// holds a paging scroll view with three slots: the page before, the shown
// page (a child controller) and the page after, which the data source gives
// when a drag begins. A user's swipe tells the delegate which page it heads
// for (again when it turns to the other side), settles on a page on the
// clock, and reports whether it completed; the shown page changes only when
// it did. Without a data source, or without a neighbour on that side, the
// page cannot be turned. Setting the pages in code tells the delegate
// nothing; its completion runs once the turn has finished (on the next turn
// of the main queue when not animated). Both transition styles turn by
// scrolling here. Main thread only.

#include <memory>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

class UIPageViewController;

enum class UIPageViewControllerTransitionStyle : long { pageCurl = 0, scroll };
enum class UIPageViewControllerNavigationOrientation : long { horizontal = 0, vertical };
enum class UIPageViewControllerNavigationDirection : long { forward = 0, reverse };

class UIPageViewControllerDataSource {
public:
    virtual ~UIPageViewControllerDataSource() = default;
    /// The page before `viewController`, or null for none.
    virtual UIViewControllerPtr pageViewControllerViewControllerBefore(UIPageViewController& pageViewController,
                                                                       const UIViewControllerPtr& viewController) = 0;
    /// The page after `viewController`, or null for none.
    virtual UIViewControllerPtr pageViewControllerViewControllerAfter(UIPageViewController& pageViewController,
                                                                      const UIViewControllerPtr& viewController) = 0;
};

/// Optional throughout.
class UIPageViewControllerDelegate {
public:
    virtual ~UIPageViewControllerDelegate() = default;
    virtual void pageViewControllerWillTransitionTo(
        UIPageViewController&, const std::vector<UIViewControllerPtr>& /*pendingViewControllers*/) {}
    virtual void pageViewControllerDidFinishAnimating(
        UIPageViewController&, bool /*finished*/, const std::vector<UIViewControllerPtr>& /*previousViewControllers*/,
        bool /*transitionCompleted*/) {}
};

class UIPageViewController : public UIViewController {
public:
    explicit UIPageViewController(
        UIPageViewControllerTransitionStyle style = UIPageViewControllerTransitionStyle::scroll,
        UIPageViewControllerNavigationOrientation orientation = UIPageViewControllerNavigationOrientation::horizontal);
    /// The archive constructor; the interface file's builder passes the style and orientation it gives.
    explicit UIPageViewController(
        UICoder& coder, UIPageViewControllerTransitionStyle style = UIPageViewControllerTransitionStyle::scroll,
        UIPageViewControllerNavigationOrientation orientation = UIPageViewControllerNavigationOrientation::horizontal);
    ~UIPageViewController() override;

    UIPageViewControllerTransitionStyle transitionStyle() const { return style_; }
    UIPageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }

    std::shared_ptr<UIPageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UIPageViewControllerDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    std::shared_ptr<UIPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIPageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    /// The shown page (none before the first setViewControllers).
    std::vector<UIViewControllerPtr> viewControllers() const;
    /// Shows the one page given (any other count raises NSInvalidArgumentException),
    /// sliding it in from the direction's side when animated.
    void setViewControllers(const std::vector<UIViewControllerPtr>& viewControllers,
                            UIPageViewControllerNavigationDirection direction, bool animated,
                            foundation::UniqueFunction<void(bool)> completion = nullptr);

    /// The scroll view that turns the pages, for drivers and tests.
    std::shared_ptr<UIScrollView> pageScrollView();

    void loadView() override;

protected:
    std::vector<UIViewControllerPtr> childrenForAppearance() const override;

private:
    class Scroller;
    friend class Scroller;
    friend class UIPageViewControllerView;

    void layoutPages();
    CGFloat pageLength() const;
    CGPoint slotOffset(int slot) const;
    void placeInSlot(const UIViewControllerPtr& page, int slot);
    void allowTurning(bool before, bool after);
    void recentre();
    void makeCurrent(const UIViewControllerPtr& page);
    void userBeganDragging();
    void userScrolled();
    void userTurnCameToRest();
    void codeTurnFinished();

    UIPageViewControllerTransitionStyle style_;
    UIPageViewControllerNavigationOrientation orientation_;
    std::weak_ptr<UIPageViewControllerDataSource> dataSource_;
    std::weak_ptr<UIPageViewControllerDelegate> delegate_;
    UIViewControllerPtr current_;
    UIViewControllerPtr before_;
    UIViewControllerPtr after_;
    // The side the user's swipe heads for: -1 before, +1 after, 0 neither.
    int heading_ = 0;
    bool userTurning_ = false;
    bool recentring_ = false;
    UIViewControllerPtr codeTarget_;
    foundation::UniqueFunction<void(bool)> codeCompletion_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<Scroller> scroller_;
};

}  // namespace uikit
