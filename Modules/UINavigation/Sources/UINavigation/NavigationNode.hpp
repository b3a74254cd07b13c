#pragma once
// Screens as nodes of a navigation graph. A node builds its view controller
// from an input, a navigator (the handle through which the built screen moves
// on) and a publisher on which later screens hand results back to it. The
// container type says what holds the built screen: Void (a root or a
// presented screen), a UINavigationController (a pushed screen) or a
// UITabBarController (a tab).
//
// Ownership: a navigator holds its controller and its container weakly (the
// screen that keeps its navigator lives in that container), so a released
// screen dies and the navigator builds a new one on the next read. The module
// keeps no navigator once the controller is returned; a builder that wants
// its screen to navigate later hands the navigator to the screen. Each built
// controller carries the node's identity and its result subject.
//
// Actions (push, present, back) change nothing until called; the screen calls
// them, on the main thread, as often as it likes.

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Modules/UINavigation/Sources/UINavigation/UIViewController+Navigation.hpp"
#include "Platform/Combine/Publisher.hpp"
#include "Platform/Combine/Subjects.hpp"
#include "Platform/Foundation/AnyHashable.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"

namespace uinavigation {

using combine::Void;

/// How a container is handed over (a shared pointer, or nothing) and kept (weakly).
template <class Container>
struct ContainerTraits {
    static_assert(std::is_base_of_v<uikit::UIViewController, Container>, "containers are view controllers");
    using Reference = std::shared_ptr<Container>;
    using Stored = std::weak_ptr<Container>;
    static Reference load(const Stored& stored) { return stored.lock(); }
};
template <>
struct ContainerTraits<Void> {
    using Reference = Void;
    using Stored = Void;
    static Reference load(const Stored&) { return {}; }
};
template <class Container>
using ContainerReference = typename ContainerTraits<Container>::Reference;

/// A step a screen takes later: given an input, or nothing for Void.
template <class Input>
using Action = std::conditional_t<std::is_same_v<Input, Void>, std::function<void()>, std::function<void(Input)>>;

namespace detail {
[[noreturn]] void nodeIsNotImplemented();
/// Stops the program: a builder made no controller.
[[noreturn]] void builderMadeNothing();
void pushBuilt(uikit::UINavigationController& navigation, const UIViewControllerPtr& controller, bool animated);
void pushBuiltList(uikit::UINavigationController& navigation, std::vector<UIViewControllerPtr> controllers,
                   bool animated);

template <class Input, class F>
Action<Input> makeAction(F run) {
    if constexpr (std::is_same_v<Input, Void>) {
        return [run = std::move(run)]() mutable { run(Void()); };
    } else {
        return [run = std::move(run)](Input input) mutable { run(input); };
    }
}
}  // namespace detail

/// What lists of nodes hold (the nodes pushed at once, the tabs of a tab container).
template <class Container, class Input>
class AnyNavigationNode {
public:
    using ContainerType = Container;
    using InputType = Input;

    AnyNavigationNode() = default;
    virtual ~AnyNavigationNode() = default;
    AnyNavigationNode(const AnyNavigationNode&) = delete;
    AnyNavigationNode& operator=(const AnyNavigationNode&) = delete;

    /// Builds the node's controller; a node that is only this base stops the program.
    virtual UIViewControllerPtr makeViewController(const Input& /*input*/,
                                                   ContainerReference<Container> /*container*/) const {
        detail::nodeIsNotImplemented();
    }
};
template <class Container, class Input>
using AnyNavigationNodePtr = std::shared_ptr<const AnyNavigationNode<Container, Input>>;

/// What a screen navigates with: it offers the controller it built.
class ViewControllerNavigator {
public:
    virtual ~ViewControllerNavigator() = default;
    virtual UIViewControllerPtr viewController() = 0;
};

template <class Container, class Input, class Output>
class NavigationNode;

template <class Container>
class Navigator final : public ViewControllerNavigator, public std::enable_shared_from_this<Navigator<Container>> {
public:
    using Factory = std::function<UIViewControllerPtr(const std::shared_ptr<Navigator>&)>;

    Navigator(ContainerReference<Container> container, Factory makeViewController)
        : container_(std::move(container)), makeViewController_(std::move(makeViewController)) {}
    static std::shared_ptr<Navigator> create(ContainerReference<Container> container, Factory makeViewController) {
        return std::make_shared<Navigator>(std::move(container), std::move(makeViewController));
    }

    /// The container (null once it has gone).
    ContainerReference<Container> container() const { return ContainerTraits<Container>::load(container_); }

    /// The controller the factory made while it lives; else a new one (kept weakly).
    UIViewControllerPtr viewController() override {
        if (auto live = viewController_.lock()) return live;
        auto made = makeViewController_(this->shared_from_this());
        viewController_ = made;
        return made;
    }

    // Pushing (for screens in a navigation stack).

    /// Builds the node's controller with the action's input and pushes it.
    template <class Node>
    requires std::is_same_v<Container, uikit::UINavigationController> &&
        std::is_same_v<typename Node::ContainerType, uikit::UINavigationController>
            Action<typename Node::InputType> push(std::shared_ptr<Node> node, bool animated) {
        using Input = typename Node::InputType;
        auto self = this->shared_from_this();
        AnyNavigationNodePtr<uikit::UINavigationController, Input> erased = std::move(node);
        return detail::makeAction<Input>([self, erased, animated](const Input& input) {
            auto navigation = self->container();
            if (!navigation || !erased) return;
            detail::pushBuilt(*navigation, erased->makeViewController(input, navigation), animated);
        });
    }
    /// Appends the nodes' controllers to the stack at once, in one setViewControllers.
    void push(const std::vector<AnyNavigationNodePtr<uikit::UINavigationController, Void>>& nodes,
              bool animated) requires std::is_same_v<Container, uikit::UINavigationController> {
        auto navigation = container();
        if (!navigation) return;
        std::vector<UIViewControllerPtr> built;
        for (const auto& node : nodes) {
            if (node) built.push_back(node->makeViewController(Void(), navigation));
        }
        detail::pushBuiltList(*navigation, std::move(built), animated);
    }
    /// An action that asks `nodes` for the list (from its input, or from nothing) and pushes it.
    template <class Input = Void, class Nodes>
    requires std::is_same_v<Container, uikit::UINavigationController> &&
        (std::is_invocable_v<Nodes&, const Input&> || std::is_invocable_v<Nodes&>)Action<Input> push(bool animated,
                                                                                                     Nodes nodes) {
        auto self = this->shared_from_this();
        return detail::makeAction<Input>([self, nodes = std::move(nodes), animated](const Input& input) mutable {
            if constexpr (std::is_invocable_v<Nodes&, const Input&>) {
                self->push(nodes(input), animated);
            } else {
                self->push(nodes(), animated);
            }
        });
    }

    // Presenting and going back (any navigator).

    /// Builds the node's controller with the action's input; this navigator's controller presents it.
    template <class Node>
    requires std::is_same_v<typename Node::ContainerType, Void> Action<typename Node::InputType> present(
        std::shared_ptr<Node> node, bool animated) {
        using Input = typename Node::InputType;
        auto self = this->shared_from_this();
        AnyNavigationNodePtr<Void, Input> erased = std::move(node);
        return detail::makeAction<Input>([self, erased, animated](const Input& input) {
            if (!erased) return;
            auto presented = erased->makeViewController(input, Void());
            self->viewController()->present(presented, animated);
        });
    }

    /// Unwinds to the controller carrying the node's identity and sends it the action's value
    /// when it has a subject for the node's output; a node found nowhere changes nothing.
    template <class Node>
    requires requires(const Node& node) {
        typename Node::OutputType;
        { node.id() } -> std::convertible_to<foundation::AnyHashable>;
    }
    Action<typename Node::OutputType> back(std::shared_ptr<Node> node, bool animated) {
        using Output = typename Node::OutputType;
        auto self = this->shared_from_this();
        return detail::makeAction<Output>([self, id = node->id(), animated](const Output& value) {
            auto found = unwindToControllerWithIdentifier(self->viewController(), id, animated);
            if (!found) return;
            if (auto subject = callbackSubject<Output>(*found)) subject->send(value);
        });
    }

private:
    typename ContainerTraits<Container>::Stored container_;
    Factory makeViewController_;
    std::weak_ptr<uikit::UIViewController> viewController_;
};

template <class Container, class Input, class Output>
class NavigationNode : public AnyNavigationNode<Container, Input> {
public:
    using OutputType = Output;
    using NavigatorType = Navigator<Container>;
    using Builder = std::function<UIViewControllerPtr(const Input&, const std::shared_ptr<NavigatorType>&,
                                                      combine::AnyPublisher<Output, combine::Never>)>;

    NavigationNode(foundation::AnyHashable id, Builder viewController)
        : id_(std::move(id)), viewController_(std::move(viewController)) {}
    static std::shared_ptr<NavigationNode> create(foundation::AnyHashable id, Builder viewController) {
        return std::make_shared<NavigationNode>(std::move(id), std::move(viewController));
    }

    const foundation::AnyHashable& id() const { return id_; }
    const Builder& viewController() const { return viewController_; }

    /// A navigator holding `container` whose factory builds this node's controller from
    /// `input`, with a new result subject, and attaches the identity and the subject.
    std::shared_ptr<NavigatorType> makeNavigator(const Input& input, ContainerReference<Container> container) const {
        return NavigatorType::create(std::move(container), [builder = viewController_, id = id_,
                                                            input](const std::shared_ptr<NavigatorType>& navigator) {
            auto subject = combine::PassthroughSubject<Output, combine::Never>::create();
            auto controller = builder(input, navigator, combine::AnyPublisher<Output, combine::Never>(subject));
            if (!controller) detail::builderMadeNothing();
            setIdentifier(*controller, id);
            setCallbackSubject<Output>(*controller, std::move(subject));
            return controller;
        });
    }
    UIViewControllerPtr makeViewController(const Input& input, ContainerReference<Container> container) const override {
        return makeNavigator(input, std::move(container))->viewController();
    }
    std::shared_ptr<NavigatorType> makeNavigator() const
        requires(std::is_same_v<Container, Void>&& std::is_same_v<Input, Void>) {
        return makeNavigator(Void(), Void());
    }
    UIViewControllerPtr makeViewController() const
        requires(std::is_same_v<Container, Void>&& std::is_same_v<Input, Void>) {
        return makeViewController(Void(), Void());
    }

    /// A node without input, with this identity and output, that builds this node's
    /// controller from `input`.
    AnyNavigationNodePtr<Container, Void> with(Input input) const {
        auto builder = viewController_;
        return std::make_shared<NavigationNode<Container, Void, Output>>(
            id_, [builder, input](const Void&, const std::shared_ptr<NavigatorType>& navigator,
                                  combine::AnyPublisher<Output, combine::Never> publisher) {
                return builder(input, navigator, std::move(publisher));
            });
    }

private:
    foundation::AnyHashable id_;
    Builder viewController_;
};

}  // namespace uinavigation
