#include "QuelmoDAL/Classes/DataContextHandlers/QMCPDataContextHandler.hpp"

#include <ctime>
#include <utility>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "QMCore/Classes/QMCLog.hpp"

namespace quelmodal {

using coredata::NSManagedObjectContext;
using coredata::NSManagedObjectContextConcurrencyType;

namespace {

constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

// "ObjectData.sqlite" becomes "ObjectData.unreadable-20240305T140709Z.sqlite", with a
// counter when that name is taken.
std::string asideName(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();

    const auto seconds = static_cast<std::time_t>(foundation::Date::now().timeIntervalSince1970());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);

    auto& files = foundation::FileManager::defaultManager();
    std::string candidate = stem + ".unreadable-" + stamp + extension;
    for (int counter = 2; files.fileExists(candidate); ++counter) {
        candidate = stem + ".unreadable-" + stamp + "-" + std::to_string(counter) + extension;
    }
    return candidate;
}

// Moves the file and its side files aside; side files that stay behind are removed so
// they are never applied to the new file. Returns where the file went, or nothing.
std::optional<std::string> moveStoreAside(const std::string& path) {
    auto& files = foundation::FileManager::defaultManager();
    std::optional<std::string> moved;
    if (files.fileExists(path)) {
        const std::string aside = asideName(path);
        if (auto done = files.moveItem(path, aside); done) {
            moved = aside;
        } else {
            qmcore::logWarning("Could not move the unreadable store " + path +
                               " aside: " + done.error()->localizedDescription());
            return std::nullopt;
        }
    }
    for (const char* suffix : kSideFileSuffixes) {
        const std::string side = path + suffix;
        if (!files.fileExists(side)) continue;
        if (moved && files.moveItem(side, *moved + suffix)) continue;
        (void)files.removeItem(side);
    }
    return moved;
}

}  // namespace

QMCPDataContextHandler::QMCPDataContextHandler() = default;
QMCPDataContextHandler::~QMCPDataContextHandler() = default;

std::string QMCPDataContextHandler::className() const {
    std::string name = foundation::demangledTypeName(typeid(*this));
    const auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

foundation::URL QMCPDataContextHandler::dataModelURL() const {
    foundation::NSException::raise(
        std::string(QMCPDataContextHandlerDataModelURLNotImplementedException),
        "The dynamic property 'dataModelURL' must be implemented by subclasses of '" + className() + "'.");
}

std::shared_ptr<const coredata::NSManagedObjectModel> QMCPDataContextHandler::managedObjectModel() {
    std::lock_guard lock(mutex_);
    if (!managedObjectModel_) {
        const foundation::URL url = dataModelURL();
        auto model = coredata::NSManagedObjectModel::modelWithContentsOfURL(url);
        if (model) {
            managedObjectModel_ = model.value();
        } else {
            qmcore::logWarning("Could not load the data model " + url.absoluteString() + ": " +
                               model.error()->localizedDescription());
        }
    }
    return managedObjectModel_;
}

std::shared_ptr<coredata::NSPersistentStoreCoordinator> QMCPDataContextHandler::persistentStoreCoordinator() {
    std::lock_guard lock(mutex_);
    if (!persistentStoreCoordinator_) {
        if (auto model = managedObjectModel()) {
            persistentStoreCoordinator_ = coredata::NSPersistentStoreCoordinator::create(std::move(model));
        }
    }
    return persistentStoreCoordinator_;
}

std::shared_ptr<NSManagedObjectContext> QMCPDataContextHandler::managedObjectContext() {
    std::lock_guard lock(mutex_);
    if (!managedObjectContext_) {
        if (auto coordinator = persistentStoreCoordinator()) {
            managedObjectContext_ = NSManagedObjectContext::create(NSManagedObjectContextConcurrencyType::mainQueue);
            managedObjectContext_->setPersistentStoreCoordinator(std::move(coordinator));
        }
    }
    return managedObjectContext_;
}

void QMCPDataContextHandler::setManagedObjectContext(std::shared_ptr<NSManagedObjectContext> context) {
    std::lock_guard lock(mutex_);
    if (context == managedObjectContext_) return;
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator) return;
    managedObjectContext_ = std::move(context);
    if (managedObjectContext_) managedObjectContext_->setPersistentStoreCoordinator(std::move(coordinator));
}

std::shared_ptr<coredata::NSPersistentStore> QMCPDataContextHandler::persistentStore() const {
    std::lock_guard lock(mutex_);
    return persistentStore_;
}

void QMCPDataContextHandler::setPersistentStore(std::shared_ptr<coredata::NSPersistentStore> store) {
    std::lock_guard lock(mutex_);
    persistentStore_ = std::move(store);
}

std::optional<foundation::URL> QMCPDataContextHandler::dataStoreURL() const {
    std::lock_guard lock(mutex_);
    return dataStoreURL_;
}

void QMCPDataContextHandler::setDataStoreURL(std::optional<foundation::URL> url) {
    std::lock_guard lock(mutex_);
    dataStoreURL_ = std::move(url);
}

bool QMCPDataContextHandler::configurePersistentStoreCoordinatorForURL(
    const foundation::URL& url, std::string_view persistentStoreType,
    const std::optional<std::string>& modelConfiguration, const foundation::Value::Dictionary& storeOptions,
    foundation::ErrorPtr* error) {
    setDataStoreURL(url);
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator) return false;
    if (auto recorded = persistentStore()) {
        if (auto removed = coordinator->removePersistentStore(recorded); !removed) {
            if (error) *error = removed.error();
            return false;
        }
    }
    auto added = coordinator->addPersistentStore(persistentStoreType, modelConfiguration, url, storeOptions);
    if (!added) {
        const std::string path = url.path();
        auto aside = moveStoreAside(path);
        qmcore::logWarning("The store " + path + " cannot be opened (" + added.error()->localizedDescription() + "); " +
                           (aside ? "it was moved to " + *aside : std::string("nothing was moved")) +
                           " and a new store is created");
        added = coordinator->addPersistentStore(persistentStoreType, modelConfiguration, url, storeOptions);
        if (!added) {
            qmcore::logWarning("The new store " + path +
                               " cannot be created either: " + added.error()->localizedDescription());
            if (error) *error = added.error();
            return false;
        }
        qmcore::logWarning("The store " + path + " is a new, empty one" +
                           (aside ? "; the unreadable one is kept as " + *aside : std::string()));
    }
    setPersistentStore(added.value());
    return true;
}

void QMCPDataContextHandler::saveData() {
    auto context = managedObjectContext();
    if (!context) return;
    context->performAndWait([&context] {
        if (!context->hasChanges()) return;
        // A failed save keeps its changes in the context for the next attempt.
        (void)context->save();
    });
}

bool QMCPDataContextHandler::hasChanges() {
    auto context = managedObjectContext();
    if (!context) return false;
    bool changes = false;
    context->performAndWait([&] { changes = context->hasChanges(); });
    return changes;
}

}  // namespace quelmodal
