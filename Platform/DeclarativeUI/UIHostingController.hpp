#pragma once
// Declarative views inside UIKit. The hosting view owns a ViewGraph: its
// layout sizes the graph to its bounds and brings it up to date, and it
// answers fitting sizes from the graph's measured layout. The hosting
// controller's view is a hosting view; on its first layout it fills its
// navigationItem from the views' title, back-button hiding and toolbar.

#include <memory>

#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace declarativeui {

class UIHostingView : public uikit::UIView {
public:
    explicit UIHostingView(AnyView rootView, CGRect frame = {});
    const std::shared_ptr<ViewGraph>& graph() const { return graph_; }
    void setRootView(AnyView rootView);
    void layoutSubviews() override;
    /// A zero or unbounded length of `size` leaves that dimension unconstrained.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

private:
    std::shared_ptr<ViewGraph> graph_;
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

private:
    void fillNavigationItem();
    void installEnvironment();
    AnyView rootView_;
    bool filledNavigationItem_ = false;
};

}  // namespace declarativeui
