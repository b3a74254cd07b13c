#pragma once
// Declarative views inside UIKit. The hosting view owns a ViewGraph: its
// layout sizes the graph to its bounds and brings it up to date, and it
// answers fitting sizes from the graph's measured layout. It draws the
// graph's nodes, lists them as accessibility elements for the screen driver
// (and its drawn texts for the screen audit),
// routes its touches to them and, for a tapped text field, takes the keyboard
// as a UIKit text input. The graph runs onAppear only while the view is in a
// window. A graph update redraws the view; it never asks for another layout
// pass unless the fitting size changed, so a hosted screen settles.
//
// The hosting controller's view is a hosting view on the system background
// (its backgroundColor; clear lets what is below show); on its first layout it
// fills its navigationItem from the views' title, back-button hiding and
// toolbar, and while a view's alert flag is true it presents a
// UIAlertController.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"
#include "Platform/UIKit/UIDrawnText.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace foundation {
class NotificationObserverToken;
}
namespace uikit {
class UIAlertController;
}

namespace declarativeui {

class UIHostingView : public uikit::UIView,
                      public uikit::UIAccessibilityContainer,
                      public uikit::UIKeyInput,
                      public uikit::UIDrawnTextSource {
public:
    explicit UIHostingView(AnyView rootView, CGRect frame = {});
    ~UIHostingView() override;
    const std::shared_ptr<ViewGraph>& graph() const { return graph_; }
    void setRootView(AnyView rootView);
    /// Whether the views lie inside the safe area (below bars, above the home
    /// indicator and, while it shows, the keyboard) rather than over the whole
    /// bounds; off unless set.
    bool laysOutInSafeArea() const { return laysOutInSafeArea_; }
    void setLaysOutInSafeArea(bool inside);
    /// Where the graph's origin lies in the view: the safe area's top-left corner, or zero.
    CGPoint contentOrigin() const;
    void layoutSubviews() override;
    /// A zero or unbounded length of `size` leaves that dimension unconstrained.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void didMoveToWindow() override;
    void draw(CGRect rect) override;
    std::vector<uikit::UIAccessibilityElement> accessibilityElements() const override;
    /// The texts and fields' texts or placeholders the graph draws, for the screen audit.
    std::vector<uikit::UIDrawnText> drawnTexts() const override;

    void touchesBegan(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesMoved(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesEnded(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesCancelled(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;

    // The focused text field's text input.
    bool canBecomeFirstResponder() const override { return !focusedField_.expired(); }
    bool hasText() const override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    /// The text field that has the keyboard, if any.
    std::shared_ptr<ViewNode> focusedField() const { return focusedField_.lock(); }

    /// Called after each graph update, once the view has asked to redraw.
    void setGraphUpdateObserver(std::function<void()> observer) { updateObserver_ = std::move(observer); }

private:
    CGPoint graphPoint(CGPoint point) const;
    /// How far the keyboard covers the view's bottom now.
    CGFloat keyboardOverlap() const;
    /// The safe area's insets with the keyboard's overlap at the bottom.
    uikit::UIEdgeInsets layoutInsets() const;
    void graphDidUpdate();
    void syncFocus();
    void didResignFirstResponder() override;
    void focus(const std::shared_ptr<ViewNode>& field);
    std::shared_ptr<ViewGraph> graph_;
    std::function<void()> updateObserver_;
    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> keyboardObservers_;
    std::weak_ptr<ViewNode> focusedField_;
    std::shared_ptr<uikit::UITouch> trackedTouch_;
    CGSize lastFittingSize_;
    bool laysOutInSafeArea_ = false;
};

class UIHostingController : public uikit::UIViewController {
public:
    explicit UIHostingController(AnyView rootView);
    static std::shared_ptr<UIHostingController> create(AnyView rootView) {
        return std::make_shared<UIHostingController>(std::move(rootView));
    }

    const AnyView& rootView() const { return rootView_; }
    /// Replaces the root; nodes that keep their keys keep their state.
    void setRootView(AnyView rootView);
    /// The hosting view's graph (loads the view).
    std::shared_ptr<ViewGraph> graph();
    CGSize sizeThatFits(CGSize size);

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    /// The hosting view's setting (loads the view).
    void setLaysOutInSafeArea(bool inside);

    /// The alert presented for a view's alert flag, while it shows.
    std::shared_ptr<uikit::UIAlertController> presentedAlert() const { return alert_.lock(); }

private:
    void fillNavigationItem();
    void installEnvironment();
    void syncAlert();
    AnyView rootView_;
    bool filledNavigationItem_ = false;
    std::weak_ptr<uikit::UIAlertController> alert_;
};

}  // namespace declarativeui
