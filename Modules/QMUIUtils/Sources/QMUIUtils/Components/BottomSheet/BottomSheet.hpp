#pragma once
// A modal sheet for declarative content: it slides up from the bottom edge
// over a dimmed background, takes the height its content needs (never more
// than the container's height minus 150 points) and goes away by a tap on the
// dimmed area, a drag down or the caller clearing its binding. Underneath it
// is a custom UIKit presentation from the key window's root view controller.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Platform/Combine/Published.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/DeclarativeUI/View.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace qmuiutils {

class BottomSheetAnimator;
class BottomSheetPresentationController;

/// The transitioning delegate of a sheet: its presentation controller, its
/// animators and the drag-driven dismissal. Keeps both only weakly.
class BottomSheetTransitionController final : public foundation::NSObject,
                                              public uikit::UIViewControllerTransitioningDelegate {
public:
    BottomSheetTransitionController() = default;

    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
        const uikit::UIViewControllerPtr& source) override;
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const uikit::UIViewControllerPtr& dismissed) override;
    std::shared_ptr<uikit::UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>& animator) override;
    std::shared_ptr<uikit::UIPresentationController> presentationControllerForPresented(
        const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
        const uikit::UIViewControllerPtr& source) override;

    std::shared_ptr<BottomSheetPresentationController> presentationController() const {
        return presentationController_.lock();
    }

private:
    std::weak_ptr<BottomSheetPresentationController> presentationController_;
    std::weak_ptr<BottomSheetAnimator> dismissingAnimator_;
};

/// Keeps the sheet in line with the caller's binding on every evaluation:
/// presents, updates in place (same id), replaces (another id: dismisses, then
/// presents the new one) or dismisses.
class BottomSheetCoordinator final : public combine::ObservableObject {
public:
    using Presenter = std::function<uikit::UIViewControllerPtr()>;
    /// The default presenter is the key window's root view controller.
    explicit BottomSheetCoordinator(Presenter presentingViewController = nullptr);

    struct Update {
        std::optional<std::string> itemId;
        std::function<declarativeui::AnyView()> sheet;  // the sheet of the bound item
        std::function<void()> rewriteItem;               // writes the bound item into the binding again
        std::function<void()> clearItem;                 // writes nothing into the binding
        std::function<void()> onDismiss;
    };
    void update(Update update);

    const std::shared_ptr<declarativeui::UIHostingController>& host() const { return host_; }
    const std::shared_ptr<BottomSheetTransitionController>& transitioningDelegate() const {
        return transitioningDelegate_;
    }

private:
    Presenter presentingViewController_;
    std::shared_ptr<declarativeui::UIHostingController> host_;
    std::string hostItemId_;
    std::shared_ptr<BottomSheetTransitionController> transitioningDelegate_;
};

namespace detail {
template <class Id>
std::string bottomSheetItemIdText(const Id& id) {
    if constexpr (std::is_same_v<Id, bool>)
        return id ? "true" : "false";
    else if constexpr (std::is_convertible_v<Id, std::string>)
        return std::string(id);
    else
        return std::to_string(id);
}
}  // namespace detail

/// Wraps the view the modifier was applied to and brings the sheet in line
/// with `item` on every evaluation. Item: identifiable (`id()`).
template <class Item>
struct BottomSheetManagingView {
    declarativeui::Binding<std::optional<Item>> item;
    std::function<void()> onDismiss;
    declarativeui::AnyView content;
    std::function<declarativeui::AnyView(const Item&)> sheetContent;
    declarativeui::StateObject<BottomSheetCoordinator> coordinator;

    auto dynamicProperties() { return std::tie(item, coordinator); }

    declarativeui::AnyView body() const {
        auto binding = item;
        auto bound = binding.get();
        BottomSheetCoordinator::Update update;
        if (bound) {
            update.itemId = detail::bottomSheetItemIdText(bound->id());
            auto make = sheetContent;
            Item value = *bound;
            update.sheet = [make, value] { return make(value); };
            update.rewriteItem = [binding, value] { binding.set(value); };
        }
        update.clearItem = [binding] { binding.set(std::nullopt); };
        update.onDismiss = onDismiss;
        coordinator->update(std::move(update));
        return content;
    }
};

/// Shows `content(item)` in a sheet while `item` holds an item.
template <class Item>
declarativeui::AnyView bottomSheet(
    declarativeui::AnyView view, declarativeui::Binding<std::optional<Item>> item, std::function<void()> onDismiss,
    std::function<declarativeui::AnyView(const Item&)> content) {
    return BottomSheetManagingView<Item>{
        std::move(item), onDismiss ? std::move(onDismiss) : [] {}, std::move(view), std::move(content),
        declarativeui::StateObject<BottomSheetCoordinator>(
            [] { return std::make_shared<BottomSheetCoordinator>(); })};
}

/// The one item of the truth-value form: every instance has the same id, so a
/// shown sheet is updated in place and never replaced.
struct BoolItem {
    bool id() const { return true; }
};

/// Shows `content()` in a sheet while `isPresented` is true; a dismissal by tap
/// or drag sets it to false.
declarativeui::AnyView bottomSheet(declarativeui::AnyView view, declarativeui::Binding<bool> isPresented,
                                   std::function<declarativeui::AnyView()> content);

}  // namespace qmuiutils
