#include "Platform/UIKit/UIStoryboard.hpp"

#include <mutex>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace uikit {

namespace {

struct InterfaceFileRegistry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const UIStoryboardDefinition>> storyboards;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const UINibBuilder>> nibs;
};

InterfaceFileRegistry& interfaceFileRegistry() {
    static auto* registry = new InterfaceFileRegistry();
    return *registry;
}

std::string interfaceBundlePath(const std::shared_ptr<foundation::Bundle>& bundle) {
    auto resolved = bundle ? bundle : foundation::Bundle::mainBundle();
    return resolved ? resolved->bundlePath() : std::string();
}

std::string describeBundleForException(const std::string& path) { return "NSBundle <" + path + "> (loaded)"; }

}  // namespace

// ---- views from interface files, and the nibs tables make their cells from ----

UIView::UIView(UICoder& coder) : UIView(coder.frame()) {}

UITableViewCell::UITableViewCell(UICoder& coder)
    : UIView(coder), style_(UITableViewCellStyle::defaultStyle), reuseIdentifier_(coder.identifier().value_or("")) {
    applyAppearance();
}

UITableViewHeaderFooterView::UITableViewHeaderFooterView(UICoder& coder)
    : UIView(coder), reuseIdentifier_(coder.identifier().value_or("")) {}

void UITableView::registerNib(const std::shared_ptr<UINib>& nib, const std::string& reuseIdentifier) {
    if (!nib) {
        registrations_.erase(reuseIdentifier);
        return;
    }
    registerCellFactory(
        [nib](const std::string& identifier) -> std::shared_ptr<UITableViewCell> {
            for (const auto& object : nib->instantiateWithOwner(nullptr))
                if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(object)) return cell;
            foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                           "invalid nib registered for identifier (" + identifier +
                                               ") - nib must contain exactly one top level object which must be a "
                                               "UITableViewCell instance");
        },
        reuseIdentifier);
}

void UITableView::registerNibForHeaderFooterViewReuseIdentifier(const std::shared_ptr<UINib>& nib,
                                                                const std::string& reuseIdentifier) {
    if (!nib) {
        headerFooterRegistrations_.erase(reuseIdentifier);
        return;
    }
    registerHeaderFooterFactory(
        [nib](const std::string& identifier) -> std::shared_ptr<UITableViewHeaderFooterView> {
            for (const auto& object : nib->instantiateWithOwner(nullptr))
                if (auto view = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(object)) return view;
            foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                           "invalid nib registered for identifier (" + identifier +
                                               ") - nib must contain exactly one top level object which must be a "
                                               "UITableViewHeaderFooterView instance");
        },
        reuseIdentifier);
}

void UIViewAwakeFromNibTree(const UIViewPtr& view) {
    if (!view) return;
    view->awakeFromNib();
    for (const auto& child : std::vector<UIViewPtr>(view->subviews())) UIViewAwakeFromNibTree(child);
}

// ---- segues ----

UIStoryboardSegue::UIStoryboardSegue(std::optional<std::string> identifier, UIViewControllerPtr source,
                                     UIViewControllerPtr destination)
    : identifier_(std::move(identifier)), source_(std::move(source)), destination_(std::move(destination)) {}

std::shared_ptr<UIStoryboardSegue> UIStoryboardSegue::segueWithIdentifier(std::optional<std::string> identifier,
                                                                          UIViewControllerPtr source,
                                                                          UIViewControllerPtr destination,
                                                                          foundation::UniqueFunction<void()> handler) {
    auto segue = std::make_shared<UIStoryboardSegue>(std::move(identifier), std::move(source), std::move(destination));
    segue->handler_ = std::move(handler);
    return segue;
}

void UIStoryboardSegue::perform() {
    if (handler_) {
        auto handler = std::move(handler_);
        handler_ = nullptr;
        handler();
    }
}

void UIStoryboardSceneBuilder::embed(const UIViewPtr& container, std::string destination,
                                     std::optional<std::string> identifier) {
    embeds_.push_back({container, std::move(destination), std::move(identifier)});
}

// ---- storyboards ----

bool UIStoryboard::registerStoryboard(const std::string& bundlePath, const std::string& name,
                                      UIStoryboardDefinition definition) {
    auto& registry = interfaceFileRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.storyboards
        .emplace(std::make_pair(bundlePath, name),
                 std::make_shared<const UIStoryboardDefinition>(std::move(definition)))
        .second;
}

bool UIStoryboard::exists(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle) {
    auto& registry = interfaceFileRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.storyboards.count({interfaceBundlePath(bundle), name}) > 0;
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name,
                                                               const std::shared_ptr<foundation::Bundle>& bundle) {
    auto path = interfaceBundlePath(bundle);
    std::shared_ptr<const UIStoryboardDefinition> definition;
    {
        auto& registry = interfaceFileRegistry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.storyboards.find({path, name});
        if (it != registry.storyboards.end()) definition = it->second;
    }
    if (!definition) {
        foundation::NSException::raise(
            std::string(foundation::NSInvalidArgumentException),
            "Could not find a storyboard named '" + name + "' in bundle " + describeBundleForException(path));
    }
    return std::make_shared<UIStoryboard>(path, name, std::move(definition));
}

UIStoryboard::UIStoryboard(std::string bundlePath, std::string name,
                           std::shared_ptr<const UIStoryboardDefinition> definition)
    : bundlePath_(std::move(bundlePath)), name_(std::move(name)), definition_(std::move(definition)) {}

const UIStoryboardScene* UIStoryboard::scene(const std::string& identifier) const {
    auto it = definition_->scenes.find(identifier);
    return it == definition_->scenes.end() ? nullptr : &it->second;
}

UIViewControllerPtr UIStoryboard::instantiate(const std::string& identifier) {
    foundation::dispatchPreconditionOnMain("UIStoryboard.instantiate");
    const auto* found = scene(identifier);
    if (!found || !found->makeController) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
        foundation::NSException::raise(std::string(foundation::NSInvalidArgumentException),
                                       std::string("Storyboard (<UIStoryboard: ") + address +
                                           ">) doesn't contain a view controller with identifier '" + identifier + "'");
    }
    UICoder coder(shared_from_this(), identifier, found->restorationIdentifier);
    auto controller = found->makeController(coder);
    if (!controller) foundation::fatalError("UIStoryboard: the builder of '" + identifier + "' made no controller");
    controller->storyboard_ = shared_from_this();
    controller->storyboardIdentifier_ = identifier;
    if (found->restorationIdentifier && !controller->restorationIdentifier()) {
        controller->setRestorationIdentifier(found->restorationIdentifier);
    }
    controller->awakeFromNib();
    return controller;
}

UIViewControllerPtr UIStoryboard::instantiateInitialViewController() {
    if (!definition_->initialScene) return nullptr;
    return instantiate(*definition_->initialScene);
}

UIViewControllerPtr UIStoryboard::instantiateViewControllerWithIdentifier(const std::string& identifier) {
    return instantiate(identifier);
}

UIViewPtr UIStoryboard::instantiatePrototypeCell(const std::string& sceneIdentifier,
                                                 const std::string& reuseIdentifier) {
    const auto* found = scene(sceneIdentifier);
    if (!found) return nullptr;
    auto it = found->prototypeCells.find(reuseIdentifier);
    if (it == found->prototypeCells.end()) return nullptr;
    UICoder coder(shared_from_this(), reuseIdentifier);
    auto cell = it->second(coder);
    UIViewAwakeFromNibTree(cell);
    return cell;
}

std::vector<std::string> UIStoryboard::prototypeCellIdentifiers(const std::string& sceneIdentifier) const {
    std::vector<std::string> names;
    if (const auto* found = scene(sceneIdentifier)) {
        for (const auto& [name, builder] : found->prototypeCells) names.push_back(name);
    }
    return names;
}

namespace {
void collectTablesOfStoryboardScene(const UIViewPtr& view, const UIViewController& owner,
                                    std::vector<std::shared_ptr<UITableView>>& tables) {
    if (!view) return;
    if (auto other = std::dynamic_pointer_cast<UIViewController>(view->nextResponder());
        other && other.get() != &owner) {
        return;  // an embedded controller's tree holds its own scene's cells
    }
    if (auto table = std::dynamic_pointer_cast<UITableView>(view)) tables.push_back(table);
    for (const auto& child : view->subviews()) collectTablesOfStoryboardScene(child, owner, tables);
}
}  // namespace

void UIStoryboard::registerPrototypeCells(UIViewController& controller, const std::string& sceneIdentifier) {
    const auto* found = scene(sceneIdentifier);
    if (!found || found->prototypeCells.empty()) return;
    std::vector<std::shared_ptr<UITableView>> tables;
    collectTablesOfStoryboardScene(controller.viewIfLoaded(), controller, tables);
    auto self = shared_from_this();
    for (const auto& table : tables) {
        for (const auto& [reuseIdentifier, builder] : found->prototypeCells) {
            table->registerCellFactory(
                // An init-capture: clang 14 cannot capture a structured binding by name.
                [self, sceneIdentifier,
                 reuseIdentifier = reuseIdentifier](const std::string&) -> std::shared_ptr<UITableViewCell> {
                    auto cell = std::dynamic_pointer_cast<UITableViewCell>(
                        self->instantiatePrototypeCell(sceneIdentifier, reuseIdentifier));
                    if (!cell) {
                        foundation::fatalError("UIStoryboard: the prototype '" + reuseIdentifier + "' of scene '" +
                                               sceneIdentifier + "' is no table cell");
                    }
                    return cell;
                },
                reuseIdentifier);
        }
    }
}

bool UIStoryboard::loadViewOfController(UIViewController& controller, const std::string& sceneIdentifier) {
    const auto* found = scene(sceneIdentifier);
    if (!found || !found->buildView) return false;
    UIStoryboardSceneBuilder builder;
    found->buildView(controller, builder);
    if (!controller.viewIfLoaded()) {
        foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                       "The scene '" + sceneIdentifier + "' of storyboard '" + name_ +
                                           "' built no view for " + controller.className());
    }
    UIViewAwakeFromNibTree(controller.viewIfLoaded());
    auto parent = controller.sharedController();
    for (const auto& embed : builder.embeds_) {
        auto container = embed.container.lock();
        if (!container) continue;
        auto child = instantiate(embed.destination);
        UIStoryboardSegue segue(embed.identifier, parent, child);
        controller.prepare(segue, nullptr);
        controller.addChild(child);
        auto childView = child->view();
        childView->setFrame(container->bounds());
        childView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->addSubview(childView);
        child->didMoveToParentViewController(parent);
    }
    return true;
}

bool UIStoryboard::performSegue(UIViewController& source, const std::string& sceneIdentifier,
                                const std::string& identifier, const std::shared_ptr<foundation::NSObject>& sender) {
    const auto* found = scene(sceneIdentifier);
    if (!found) return false;
    auto it = found->segues.find(identifier);
    if (it == found->segues.end()) return false;
    auto definition = it->second;  // the scene table outlives this call, but keep the copy simple
    auto destination = instantiate(definition.destination);
    auto sourcePtr = source.sharedController();
    auto segue = UIStoryboardSegue::segueWithIdentifier(identifier, sourcePtr, destination,
                                                        [sourcePtr, destination, definition, sender] {
                                                            switch (definition.kind) {
                                                                case UIStoryboardSegueKind::show:
                                                                    sourcePtr->show(destination, sender);
                                                                    break;
                                                                case UIStoryboardSegueKind::present:
                                                                    sourcePtr->present(destination, true);
                                                                    break;
                                                                case UIStoryboardSegueKind::embed:
                                                                    break;
                                                                case UIStoryboardSegueKind::custom:
                                                                    if (definition.perform)
                                                                        definition.perform(sourcePtr, destination);
                                                                    break;
                                                            }
                                                        });
    source.prepare(*segue, sender);
    segue->perform();
    return true;
}

// ---- nibs ----

bool UINib::registerNib(const std::string& bundlePath, const std::string& name, UINibBuilder builder) {
    auto& registry = interfaceFileRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.nibs
        .emplace(std::make_pair(bundlePath, name), std::make_shared<const UINibBuilder>(std::move(builder)))
        .second;
}

bool UINib::exists(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle) {
    auto& registry = interfaceFileRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.nibs.count({interfaceBundlePath(bundle), name}) > 0;
}

std::shared_ptr<UINib> UINib::nibWithName(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle) {
    auto path = interfaceBundlePath(bundle);
    std::shared_ptr<const UINibBuilder> builder;
    {
        auto& registry = interfaceFileRegistry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.nibs.find({path, name});
        if (it != registry.nibs.end()) builder = it->second;
    }
    return std::make_shared<UINib>(path, name, std::move(builder));
}

UINib::UINib(std::string bundlePath, std::string name, std::shared_ptr<const UINibBuilder> builder)
    : bundlePath_(std::move(bundlePath)), name_(std::move(name)), builder_(std::move(builder)) {}

std::vector<std::shared_ptr<foundation::NSObject>> UINib::instantiateWithOwner(
    const std::shared_ptr<foundation::NSObject>& owner) {
    foundation::dispatchPreconditionOnMain("UINib.instantiate");
    if (!builder_) {
        foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                       "Could not load NIB in bundle: '" + describeBundleForException(bundlePath_) +
                                           "' with name '" + name_ + "'");
    }
    auto objects = (*builder_)(owner);
    for (const auto& object : objects) {
        if (auto view = std::dynamic_pointer_cast<UIView>(object)) UIViewAwakeFromNibTree(view);
    }
    return objects;
}

}  // namespace uikit
