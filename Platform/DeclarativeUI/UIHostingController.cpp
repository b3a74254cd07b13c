#include "Platform/DeclarativeUI/UIHostingController.hpp"

#include <cmath>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"

namespace declarativeui {

namespace {
// Fitting sizes come as zero or as a huge "no limit" from UIKit's callers.
std::optional<CGFloat> hostingProposalLength(CGFloat length) {
    if (length <= 0 || !std::isfinite(length) || length >= 1e6) return std::nullopt;
    return length;
}
}  // namespace

UIHostingView::UIHostingView(AnyView rootView, CGRect frame)
    : uikit::UIView(frame), graph_(ViewGraph::create(std::move(rootView), frame.size)) {}

void UIHostingView::setRootView(AnyView rootView) {
    graph_->setRootView(std::move(rootView));
    setNeedsLayout();
}

void UIHostingView::layoutSubviews() {
    if (!(graph_->size() == bounds().size)) graph_->setSize(bounds().size);
    graph_->updateIfNeeded();
}

CGSize UIHostingView::sizeThatFits(CGSize size) const {
    return graph_->sizeThatFits({hostingProposalLength(size.width), hostingProposalLength(size.height)});
}

CGSize UIHostingView::intrinsicContentSize() const { return graph_->sizeThatFits({}); }

UIHostingController::UIHostingController(AnyView rootView) : rootView_(std::move(rootView)) {}

void UIHostingController::loadView() {
    setView(std::make_shared<UIHostingView>(rootView_));
    installEnvironment();
}

// Closures hold the controller weakly: the graph lives in the controller's view.
void UIHostingController::installEnvironment() {
    EnvironmentValues environment;
    environment.openURL.handler = [](const std::string& address) {
        if (auto url = foundation::URL::create(address)) uikit::UIApplication::sharedApplication()->open(*url);
    };
    std::weak_ptr<UIHostingController> weak = std::static_pointer_cast<UIHostingController>(shared_from_this());
    environment.presentationMode.isPresented = true;
    environment.presentationMode.dismissAction = [weak] {
        auto controller = weak.lock();
        if (!controller) return;
        auto navigation = controller->navigationController();
        if (navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == controller) {
            navigation->popViewController(true);
        } else if (controller->presentingViewController()) {
            controller->dismiss(true);
        }
    };
    std::static_pointer_cast<UIHostingView>(view())->graph()->setEnvironment(std::move(environment));
}

std::shared_ptr<ViewGraph> UIHostingController::graph() {
    return std::static_pointer_cast<UIHostingView>(view())->graph();
}

void UIHostingController::setRootView(AnyView rootView) {
    rootView_ = rootView;
    if (isViewLoaded()) std::static_pointer_cast<UIHostingView>(view())->setRootView(std::move(rootView));
}

CGSize UIHostingController::sizeThatFits(CGSize size) { return view()->sizeThatFits(size); }

void UIHostingController::viewDidLayoutSubviews() {
    if (filledNavigationItem_) return;
    filledNavigationItem_ = true;
    fillNavigationItem();
}

void UIHostingController::fillNavigationItem() {
    auto graph = this->graph();
    graph->updateIfNeeded();
    const auto& item = navigationItem();
    if (auto title = graph->navigationTitle()) item->setTitle(*title);
    if (graph->navigationBarBackButtonHidden()) item->setHidesBackButton(true);
    std::vector<std::shared_ptr<uikit::UIBarButtonItem>> leading, trailing;
    for (const auto& toolbarItem : graph->toolbarItems()) {
        auto hosting = std::make_shared<UIHostingView>(toolbarItem.content);
        CGSize size = hosting->sizeThatFits({});
        hosting->setFrame(CGRect(0, 0, std::ceil(size.width), std::ceil(size.height)));
        switch (toolbarItem.placement) {
            case ToolbarItemPlacement::principal:
                item->setTitleView(hosting);
                break;
            case ToolbarItemPlacement::navigationBarLeading:
                leading.push_back(uikit::UIBarButtonItem::withCustomView(hosting));
                break;
            case ToolbarItemPlacement::navigationBarTrailing:
                trailing.push_back(uikit::UIBarButtonItem::withCustomView(hosting));
                break;
        }
    }
    if (!leading.empty()) item->setLeftBarButtonItems(std::move(leading));
    if (!trailing.empty()) item->setRightBarButtonItems(std::move(trailing));
}

}  // namespace declarativeui
