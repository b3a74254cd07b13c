// State restoration, memory warnings and rotation: what the application does
// to the controllers on screen.
//
// Saving (on entering the background, when the delegate allows) encodes every
// controller reached from the windows' roots through an unbroken chain of
// restoration identifiers, each into its own keyed archive, by path. The next
// launch, between will- and did-finish-launching, makes or finds a
// controller for each path (its restoration class, else the delegate, else
// the controller already there), then decodes them all (so containers find
// their restored children), then tells each that restoration has finished.

#include <map>
#include <mutex>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStateRestorationInternal.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

namespace {

struct RestorationClassRegistry {
    std::mutex mutex;
    std::map<std::string, UIViewControllerRestorationFactory> factories;
};

RestorationClassRegistry& restorationClassRegistry() {
    static auto* registry = new RestorationClassRegistry();
    return *registry;
}

// The controllers of the restoration being decoded, by joined path.
std::map<std::string, UIViewControllerPtr>*& currentRestoredControllers() {
    static std::map<std::string, UIViewControllerPtr>* current = nullptr;
    return current;
}

std::string joinRestorationPath(const std::vector<std::string>& path) {
    std::string joined;
    for (const auto& part : path) {
        joined += '/';
        joined += part;
    }
    return joined;
}

std::vector<UIViewControllerPtr> windowRootControllers() {
    std::vector<UIViewControllerPtr> roots;
    auto key = UIWindow::keyWindow();
    if (key && key->rootViewController()) roots.push_back(key->rootViewController());
    for (const auto& window : UIWindow::visibleWindows()) {
        if (window != key && window->rootViewController()) roots.push_back(window->rootViewController());
    }
    return roots;
}

UIViewControllerPtr findControllerByPath(const UIViewControllerPtr& controller, const std::vector<std::string>& path,
                                         std::size_t index) {
    if (!controller || index >= path.size() || controller->restorationIdentifier() != path[index]) return nullptr;
    if (index + 1 == path.size()) return controller;
    for (const auto& child : controller->childrenForRestoration()) {
        if (auto found = findControllerByPath(child, path, index + 1)) return found;
    }
    return nullptr;
}

}  // namespace

bool UIViewControllerRegisterRestorationClass(const std::string& name, UIViewControllerRestorationFactory factory) {
    auto& registry = restorationClassRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.factories.emplace(name, std::move(factory)).second;
}

UIViewControllerPtr UIViewController::restoredViewControllerWithPath(const std::vector<std::string>& path) {
    auto* current = currentRestoredControllers();
    if (!current) return nullptr;
    auto it = current->find(joinRestorationPath(path));
    return it == current->end() ? nullptr : it->second;
}

struct RestorationEngine {
    static void setPath(UIViewController& controller, std::vector<std::string> path) {
        controller.restorationPath_ = std::move(path);
    }
    static void encode(const UIViewControllerPtr& controller, std::vector<std::string> path,
                       foundation::Value::Array& records) {
        if (!controller || !controller->restorationIdentifier()) return;
        path.push_back(*controller->restorationIdentifier());
        controller->restorationPath_ = path;
        foundation::NSKeyedArchiver coder(false);
        controller->encodeRestorableState(coder);
        auto data = coder.encodedData();
        if (!data) {
            UIKitLogLine("State restoration: the state of " + controller->className() +
                         " could not be encoded: " + data.error()->localizedDescription());
        } else {
            foundation::Value::Array components;
            for (const auto& part : path) components.emplace_back(part);
            foundation::Value::Dictionary record;
            record.set("path", foundation::Value(std::move(components)));
            record.set("class", foundation::Value(controller->restorationClass().value_or(controller->className())));
            record.set("state", foundation::Value(std::move(data.value())));
            records.emplace_back(std::move(record));
        }
        for (const auto& child : controller->childrenForRestoration()) encode(child, path, records);
    }

    static UIViewControllerPtr make(UIApplication& application, const std::vector<std::string>& path,
                                    const std::string& className, foundation::NSKeyedUnarchiver& coder,
                                    const std::map<std::string, UIViewControllerPtr>& restored) {
        UIViewControllerRestorationFactory factory;
        {
            auto& registry = restorationClassRegistry();
            std::lock_guard lock(registry.mutex);
            auto it = registry.factories.find(className);
            if (it != registry.factories.end()) factory = it->second;
        }
        if (factory) return factory(path, coder);
        if (auto d = application.delegate()) {
            if (auto made = d->applicationViewControllerWithRestorationIdentifierPath(application, path, coder)) {
                return made;
            }
        }
        for (const auto& root : windowRootControllers()) {
            if (auto found = findControllerByPath(root, path, 0)) return found;
        }
        // Below a controller restored a moment ago (not on screen yet).
        for (std::size_t length = path.size() - 1; length > 0; --length) {
            std::vector<std::string> prefix(path.begin(), path.begin() + static_cast<long>(length));
            auto it = restored.find(joinRestorationPath(prefix));
            if (it == restored.end()) continue;
            if (auto found = findControllerByPath(it->second, path, length - 1)) return found;
        }
        return nullptr;
    }
};

std::string UIApplication::restorationArchivePath() {
    return foundation::Sandbox::libraryDirectory() + "/Saved Application State/restoration.archive";
}

bool UIApplication::didSaveRestorableState() const {
    std::lock_guard lock(mutex_);
    return savedState_;
}

void UIApplication::discardRestorableState() {
    (void)foundation::FileManager::defaultManager().removeItem(restorationArchivePath());
    std::lock_guard lock(mutex_);
    savedState_ = false;
}

long UIApplication::statusBarOrientation() const {
    std::lock_guard lock(mutex_);
    return orientation_;
}

bool UIApplicationSaveState(UIApplication& application) {
    auto delegate = application.delegate();
    if (!delegate) return false;
    foundation::NSKeyedArchiver appCoder(false);
    if (!delegate->applicationShouldSaveApplicationState(application, appCoder)) {
        application.discardRestorableState();
        return false;
    }
    delegate->applicationWillEncodeRestorableState(application, appCoder);
    foundation::Value::Array records;
    for (const auto& root : windowRootControllers()) RestorationEngine::encode(root, {}, records);
    auto appData = appCoder.encodedData();
    foundation::Value::Dictionary archive;
    archive.set("controllers", foundation::Value(std::move(records)));
    if (appData) archive.set("application", foundation::Value(std::move(appData.value())));
    auto data = foundation::NSKeyedArchiver::archivedData(foundation::Value(std::move(archive)), false);
    if (!data) {
        UIKitLogLine("State restoration: the archive could not be made: " + data.error()->localizedDescription());
        return false;
    }
    const auto path = UIApplication::restorationArchivePath();
    (void)foundation::createPrivateDirectory(path.substr(0, path.rfind('/')));
    if (auto written = foundation::writePrivateFile(path, data.value().view()); !written) {
        UIKitLogLine("State restoration: the archive could not be written: " + written.error()->localizedDescription());
        return false;
    }
    return true;
}

void UIApplicationRestoreState(UIApplication& application) {
    auto delegate = application.delegate();
    if (!delegate) return;
    auto bytes = foundation::FileManager::defaultManager().contentsOfFile(UIApplication::restorationArchivePath());
    if (!bytes) return;  // nothing saved
    auto archive = foundation::NSKeyedUnarchiver::unarchivedObject(
        {foundation::ArchiveClass::NSDictionary(), foundation::ArchiveClass::NSArray(),
         foundation::ArchiveClass::NSString(), foundation::ArchiveClass::NSData()},
        bytes.value());
    if (!archive || !archive.value().isDictionary()) {
        // A damaged archive restores nothing and is not tried again.
        UIKitLogLine("State restoration: the saved state is unreadable and was discarded");
        application.discardRestorableState();
        return;
    }
    const auto& root = archive.value();
    foundation::Data appData;
    if (const auto* d = root["application"].asData()) appData = *d;
    auto appCoder = foundation::NSKeyedUnarchiver::create(appData);
    if (!appCoder) {
        auto empty = foundation::NSKeyedArchiver(false).encodedData();
        if (empty) appCoder = foundation::NSKeyedUnarchiver::create(empty.value());
    }
    if (!appCoder || !delegate->applicationShouldRestoreApplicationState(application, *appCoder.value())) return;

    struct Entry {
        std::vector<std::string> path;
        UIViewControllerPtr controller;
        std::shared_ptr<foundation::NSKeyedUnarchiver> coder;
    };
    std::vector<Entry> entries;
    std::map<std::string, UIViewControllerPtr> restored;
    const auto* records = root["controllers"].asArray();
    for (const auto& record : records ? *records : foundation::Value::Array{}) {
        Entry entry;
        if (const auto* components = record["path"].asArray()) {
            for (const auto& part : *components) {
                if (const auto* s = part.asString()) entry.path.push_back(*s);
            }
        }
        const auto* state = record["state"].asData();
        const auto* className = record["class"].asString();
        if (entry.path.empty() || !state || !className) continue;
        auto coder = foundation::NSKeyedUnarchiver::create(*state);
        if (!coder) continue;
        entry.coder = coder.value();
        entry.controller = RestorationEngine::make(application, entry.path, *className, *entry.coder, restored);
        if (!entry.controller) continue;  // nobody rebuilds this one: its state is dropped
        if (!entry.controller->restorationIdentifier()) entry.controller->setRestorationIdentifier(entry.path.back());
        RestorationEngine::setPath(*entry.controller, entry.path);
        restored[joinRestorationPath(entry.path)] = entry.controller;
        entries.push_back(std::move(entry));
    }
    currentRestoredControllers() = &restored;
    for (auto& entry : entries) entry.controller->decodeRestorableState(*entry.coder);
    currentRestoredControllers() = nullptr;
    for (auto& entry : entries) entry.controller->applicationFinishedRestoringState();
    delegate->applicationDidDecodeRestorableState(application, *appCoder.value());
}

// ---- containers ----

void UINavigationController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    foundation::Value::Array identifiers;
    for (const auto& controller : stack_) {
        if (controller->restorationIdentifier()) identifiers.emplace_back(*controller->restorationIdentifier());
    }
    coder.encodeObject(foundation::Value(std::move(identifiers)), "kViewControllersKey");
}

void UINavigationController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    auto identifiers = coder.decodeObjectOfClasses(
        {foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::NSString()}, "kViewControllersKey");
    const auto* list = identifiers.asArray();
    if (!list) return;
    std::vector<UIViewControllerPtr> stack;
    for (const auto& identifier : *list) {
        const auto* name = identifier.asString();
        if (!name) continue;
        auto path = restorationPath();
        path.push_back(*name);
        if (auto controller = restoredViewControllerWithPath(path)) stack.push_back(controller);
    }
    if (!stack.empty()) setViewControllers(std::move(stack), false);
}

void UITabBarController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    if (selectedIndex_ != NSNotFound) coder.encodeInteger(static_cast<std::int64_t>(selectedIndex_), "kSelectedIndex");
}

void UITabBarController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    if (!coder.containsValue("kSelectedIndex")) return;
    auto index = coder.decodeIntegerForKey("kSelectedIndex");
    if (index >= 0 && static_cast<std::size_t>(index) < controllers_.size())
        setSelectedIndex(static_cast<std::size_t>(index));
}

// ---- memory warnings and rotation ----

namespace {
void sendMemoryWarning(const UIViewControllerPtr& controller) {
    if (!controller) return;
    controller->didReceiveMemoryWarning();
    for (const auto& child : controller->children()) sendMemoryWarning(child);
    sendMemoryWarning(controller->presentedViewController());
}
}  // namespace

void UIApplicationDriver::receiveMemoryWarning() {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.receiveMemoryWarning");
    if (auto d = delegate()) d->applicationDidReceiveMemoryWarning(*application_);
    application_->post(UIApplicationDidReceiveMemoryWarningNotification);
    for (const auto& root : windowRootControllers()) sendMemoryWarning(root);
}

bool UIApplicationDriver::rotateToInterfaceOrientation(long orientation) {
    foundation::dispatchPreconditionOnMain("UIApplicationDriver.rotate");
    auto value = static_cast<UIInterfaceOrientation>(orientation);
    auto mask = UIInterfaceOrientationMaskOf(value);
    if (!mask) return false;
    auto window = UIWindow::keyWindow();
    if (window) {
        if (auto root = window->rootViewController(); root && !(root->supportedInterfaceOrientations() & mask)) {
            return false;
        }
        if (auto d = delegate();
            d && !(d->applicationSupportedInterfaceOrientationsForWindow(*application_, window) & mask)) {
            return false;
        }
    }
    {
        std::lock_guard lock(application_->mutex_);
        if (application_->orientation_ == orientation) return false;
        application_->orientation_ = orientation;
    }
    auto bounds = UIScreen::mainScreen().bounds();
    const CGFloat longSide = std::max(bounds.width(), bounds.height());
    const CGFloat shortSide = std::min(bounds.width(), bounds.height());
    const bool landscape =
        value == UIInterfaceOrientation::landscapeLeft || value == UIInterfaceOrientation::landscapeRight;
    CGSize size = landscape ? CGSize{longSide, shortSide} : CGSize{shortSide, longSide};
    auto coordinator = std::make_shared<UIViewControllerTransitionCoordinator>(UIKitTimings::rotation, true);
    for (const auto& root : windowRootControllers()) root->viewWillTransitionToSize(size, *coordinator);
    UIScreen::mainScreen().setBounds({0, 0, size.width, size.height});
    for (const auto& w : UIWindow::visibleWindows()) w->setFrame({0, 0, size.width, size.height});
    // Turning a phone sideways changes its vertical size class.
    for (const auto& w : UIWindow::visibleWindows()) w->traitEnvironmentDidChange();
    coordinator->runAlongsideAnimations();
    detail::beginUIWork();
    foundation::DispatchQueue::main()->asyncAfter(UIKitTimings::rotation, [coordinator] {
        coordinator->finish(false);
        detail::endUIWork();
    });
    return true;
}

}  // namespace uikit
