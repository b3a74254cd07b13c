/*
 * Opens and closes the one SQLite store a coordinator may hold, and makes and resolves object
 * identifiers for it. addPersistentStore checks its arguments, opens the file through
 * detail::SQLiteStore and publishes the result in store_; newObjectID then draws permanent keys
 * from it, and managedObjectIDForURIRepresentation matches URIs against its identifier. While no
 * store is attached, new identifiers are temporary. The mutex guards store_, its SQLite handle and
 * the temporary key counter, while the model is read without it.
 */
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"

#include <utility>

#include "Platform/CoreData/SQLiteStore.hpp"

namespace coredata {

using foundation::Result;
using foundation::Value;

namespace {

// A missing key, or a value that reads as neither boolean nor double, counts as off. A double is
// on unless it is zero, so 0.5 is on.
bool optionIsOn(const Value::Dictionary& options, std::string_view key) {
    const Value* value = options.find(key);
    if (!value) return false;
    if (auto b = value->asBool()) return *b;
    if (auto d = value->asDouble()) return *d != 0;
    return false;
}

}  // namespace

NSPersistentStore::NSPersistentStore(std::string type, std::optional<std::string> configurationName,
                                     foundation::URL url, Value::Dictionary options)
    : type_(std::move(type)),
      configurationName_(std::move(configurationName)),
      url_(std::move(url)),
      options_(std::move(options)) {}

// Defined here, where SQLiteStore is a complete type: the unique_ptr member cannot delete the type
// the header only forward-declares.
NSPersistentStore::~NSPersistentStore() = default;

NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(std::shared_ptr<const NSManagedObjectModel> model)
    : model_(std::move(model)) {}

NSPersistentStoreCoordinator::~NSPersistentStoreCoordinator() = default;

std::shared_ptr<NSPersistentStoreCoordinator> NSPersistentStoreCoordinator::create(
    std::shared_ptr<const NSManagedObjectModel> model) {
    // managedObjectIDForURIRepresentation dereferences model_ unchecked and relies on this
    // refusal.
    if (!model) return nullptr;
    return std::shared_ptr<NSPersistentStoreCoordinator>(new NSPersistentStoreCoordinator(std::move(model)));
}

Result<std::shared_ptr<NSPersistentStore>> NSPersistentStoreCoordinator::addPersistentStore(
    std::string_view storeType, const std::optional<std::string>& configuration, const foundation::URL& storeURL,
    const Value::Dictionary& options) {
    if (storeType != NSSQLiteStoreType) {
        return coreDataError(NSPersistentStoreInvalidTypeError, "Unsupported store type " + std::string(storeType));
    }
    if (configuration && !configuration->empty() && *configuration != "Default" &&
        *configuration != "PF_DEFAULT_CONFIGURATION_NAME") {
        return coreDataError(NSPersistentStoreOperationError, "The model has no configuration " + *configuration);
    }
    if (!storeURL.isFileURL()) {
        return coreDataError(NSPersistentStoreOperationError,
                             "A store needs a file URL, not " + storeURL.absoluteString());
    }
    const std::string path = storeURL.path();
    // Held from the check of store_ through the opening, so two concurrent calls cannot both find
    // the place free. Other users of the coordinator wait while the file opens or migrates.
    std::lock_guard lock(mutex_);
    if (store_) return coreDataError(NSPersistentStoreOperationError, "The coordinator has a store already");
    detail::SQLiteStore::Options storeOptions;
    storeOptions.migrateAutomatically = optionIsOn(options, NSMigratePersistentStoresAutomaticallyOption);
    storeOptions.inferMappingModel = optionIsOn(options, NSInferMappingModelAutomaticallyOption);
    auto sqlite = detail::SQLiteStore::open(path, model_, storeOptions);
    if (!sqlite) {
        // The error is rebuilt with the same code, description and underlying error, adding only
        // the path of the file that failed.
        foundation::UserInfo info = sqlite.error()->userInfo();
        info[NSPersistentStoreFileErrorKey] = path;
        return coreDataError(sqlite.error()->code(), sqlite.error()->localizedDescription(), std::move(info),
                             sqlite.error()->underlyingError());
    }
    std::shared_ptr<NSPersistentStore> store(
        new NSPersistentStore(std::string(storeType), configuration, storeURL, options));
    // The identifier must be copied before the next line moves the handle away, which leaves
    // sqlite.value() null.
    store->identifier_ = sqlite.value()->identifier();
    store->sqlite_ = std::move(sqlite.value());
    // Published last, so a failure above leaves the coordinator without a store and free for
    // another attempt.
    store_ = store;
    return store;
}

Result<void> NSPersistentStoreCoordinator::removePersistentStore(const std::shared_ptr<NSPersistentStore>& store) {
    std::lock_guard lock(mutex_);
    // The null test is needed besides the comparison: with nothing attached, a null argument would
    // equal the null store_ and be dereferenced below.
    if (!store || store != store_) {
        return coreDataError(NSPersistentStoreOperationError, "The store is not attached to this coordinator");
    }
    // Callers may still hold the NSPersistentStore, so its handle is dropped explicitly instead of
    // waiting for the last reference to go. Their object keeps its URL, options and identifier.
    store_->sqlite_.reset();
    store_.reset();
    return {};
}

std::vector<std::shared_ptr<NSPersistentStore>> NSPersistentStoreCoordinator::persistentStores() const {
    std::lock_guard lock(mutex_);
    if (!store_) return {};
    return {store_};
}

std::optional<NSManagedObjectID> NSPersistentStoreCoordinator::managedObjectIDForURIRepresentation(
    const foundation::URL& url) const {
    constexpr std::string_view prefix = "x-coredata://";
    const std::string& text = url.absoluteString();
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string rest = text.substr(prefix.size());
    const auto firstSlash = rest.find('/');
    const auto secondSlash = firstSlash == std::string::npos ? std::string::npos : rest.find('/', firstSlash + 1);
    if (secondSlash == std::string::npos) return std::nullopt;
    const std::string storeIdentifier = rest.substr(0, firstSlash);
    const std::string entityName = rest.substr(firstSlash + 1, secondSlash - firstSlash - 1);
    const std::string key = rest.substr(secondSlash + 1);
    // A 'p' and at most 18 digits: the largest such number, 999999999999999999, fits std::int64_t,
    // so the loop below cannot overflow.
    if (key.size() < 2 || key.size() > 19 || key[0] != 'p') return std::nullopt;
    std::int64_t primaryKey = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return std::nullopt;
        primaryKey = primaryKey * 10 + (key[i] - '0');
    }
    // Keys start above zero, so "p0" is refused, as is an entity the model does not know.
    if (primaryKey <= 0 || !model_->entityForName(entityName)) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!store_ || store_->identifier_ != storeIdentifier) return std::nullopt;
    return NSManagedObjectID(entityName, storeIdentifier, primaryKey, false);
}

// With an open store the key comes from that store's allocation for the entity. Otherwise one
// counter serves all entities, starting at 1, and the identifier carries no store and is flagged
// temporary.
NSManagedObjectID NSPersistentStoreCoordinator::newObjectID(const std::string& entityName) {
    std::lock_guard lock(mutex_);
    if (store_ && store_->sqlite_) {
        return NSManagedObjectID(entityName, store_->identifier_, store_->sqlite_->allocatePrimaryKey(entityName),
                                 false);
    }
    return NSManagedObjectID(entityName, "", ++temporaryKeys_, true);
}

}  // namespace coredata
