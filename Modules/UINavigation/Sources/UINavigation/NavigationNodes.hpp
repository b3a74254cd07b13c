#pragma once
// Navigation nodes as members of a construction scheme: a member's key path
// becomes the identity of the node it resolves to, and its builder can reach
// the other members through the scheme's supplier, which the node keeps.
//
//   struct AppScheme : construct::Scheme<AppScheme> {
//       NavigationNodes::ConstructNode<AppScheme> root{[](auto navigator, auto publisher, auto& supplier) {…}};
//   };
//   auto controller = AppScheme().construct(&AppScheme::root)->makeViewController();

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Modules/Construct/Sources/Construct/Scheme.hpp"
#include "Modules/UINavigation/Sources/UINavigation/NavigationNode.hpp"

namespace uinavigation::NavigationNodes {

template <class S, class Container = Void, class Input = Void, class Output = Void>
struct ConstructNode {
    using SchemeType = S;
    using Instance = NavigationNode<Container, Input, Output>;
    using NavigatorPtr = std::shared_ptr<Navigator<Container>>;
    using Publisher = combine::AnyPublisher<Output, combine::Never>;
    using Builder =
        std::function<UIViewControllerPtr(const Input&, const NavigatorPtr&, Publisher, construct::Supplier<S>&)>;
    using BuilderWithoutInput =
        std::function<UIViewControllerPtr(const NavigatorPtr&, Publisher, construct::Supplier<S>&)>;

    Builder viewController;

    explicit ConstructNode(Builder builder) : viewController(std::move(builder)) {}
    /// For nodes without input: the builder gets the navigator, the publisher and the supplier.
    template <class F>
    requires std::is_same_v<Input, Void> && std::is_invocable_r_v < UIViewControllerPtr, F&, const NavigatorPtr&,
        Publisher, construct::Supplier<S>
    & > explicit ConstructNode(F builder)
        : viewController([builder = std::move(builder)](const Input&, const NavigatorPtr& navigator,
                                                        Publisher publisher, construct::Supplier<S>& supplier) mutable {
              return builder(navigator, std::move(publisher), supplier);
          }) {}

    /// The member's node: identified by its key path, building through this value's builder
    /// with `supplier`, which it keeps.
    std::shared_ptr<Instance> instantiate(construct::Supplier<S>& supplier, const construct::AnyKeyPath& id) const {
        return Instance::create(foundation::AnyHashable(id),
                                [builder = viewController, supplier = supplier.shared_from_this()](
                                    const Input& input, const NavigatorPtr& navigator, Publisher publisher) {
                                    return builder(input, navigator, std::move(publisher), *supplier);
                                });
    }
    void configure(const std::shared_ptr<Instance>& /*instance*/, construct::Supplier<S>& /*supplier*/) const {}

    /// A tab bar controller made by `tabBarController`, whose tabs are the controllers of the
    /// nodes `tabNodes` gives, built in order with the tab bar controller as their container.
    static ConstructNode tabContainer(
        std::function<std::vector<AnyNavigationNodePtr<uikit::UITabBarController, Void>>(construct::Supplier<S>&)>
            tabNodes,
        std::function<std::shared_ptr<uikit::UITabBarController>()> tabBarController) requires
        std::is_same_v<Container, Void> {
        return ConstructNode(Builder(
            [tabNodes = std::move(tabNodes), tabBarController = std::move(tabBarController)](
                const Input&, const NavigatorPtr&, Publisher, construct::Supplier<S>& supplier) -> UIViewControllerPtr {
                auto tabs = tabBarController();
                std::vector<UIViewControllerPtr> controllers;
                for (const auto& node : tabNodes(supplier)) {
                    if (node) controllers.push_back(node->makeViewController(Void(), tabs));
                }
                tabs->setViewControllers(std::move(controllers));
                return tabs;
            }));
    }

    /// A navigation controller made by `stackViewController` whose one controller is built by
    /// the scheme member at `rootNodeID` (resolved through the supplier).
    template <class RootNode>
    requires std::is_same_v<typename RootNode::Instance::ContainerType, uikit::UINavigationController> &&
        std::is_same_v<typename RootNode::Instance::InputType, Void>
    static ConstructNode stackContainer(
        RootNode S::*rootNodeID, std::function<std::shared_ptr<uikit::UINavigationController>()> stackViewController) {
        return ConstructNode(Builder(
            [rootNodeID, stackViewController = std::move(stackViewController)](
                const Input&, const NavigatorPtr&, Publisher, construct::Supplier<S>& supplier) -> UIViewControllerPtr {
                auto navigation = stackViewController();
                auto root = supplier.object(rootNodeID);
                navigation->setViewControllers({root->makeViewController(Void(), navigation)});
                return navigation;
            }));
    }
};

}  // namespace uinavigation::NavigationNodes
