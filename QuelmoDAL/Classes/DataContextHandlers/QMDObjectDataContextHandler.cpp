#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"

#include <utility>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"

namespace quelmodal {

using coredata::NSManagedObject;
using coredata::NSManagedObjectContext;

namespace {

const std::string& searchParameterEntity() {
    static const std::string* name = new std::string(entityNameForClassName("QMDESearchParameter"));
    return *name;
}
const std::string& searchHistoryEntity() {
    static const std::string* name = new std::string(entityNameForClassName("QMDESearchHistory"));
    return *name;
}
const std::string& subscriptionEntity() {
    static const std::string* name = new std::string(entityNameForClassName("QMDESNSSubscription"));
    return *name;
}

// The history's parameters, whichever kind of to-many the model gives them.
bool addMember(NSManagedObject& owner, const std::string& key, const std::shared_ptr<NSManagedObject>& member) {
    if (auto ordered = owner.mutableOrderedSetValueForKey(key)) return ordered->addObject(member);
    if (auto set = owner.mutableSetValueForKey(key)) return set->addObject(member);
    return false;
}

void removeMember(NSManagedObject& owner, const std::string& key, const std::shared_ptr<NSManagedObject>& member) {
    if (auto ordered = owner.mutableOrderedSetValueForKey(key)) {
        ordered->removeObject(member);
    } else if (auto set = owner.mutableSetValueForKey(key)) {
        set->removeObject(member);
    }
}

// The objects of a fetch as T; objects of another class are left out.
template <class T>
std::vector<std::shared_ptr<T>> typedObjects(const std::vector<std::shared_ptr<NSManagedObject>>& objects) {
    std::vector<std::shared_ptr<T>> typed;
    typed.reserve(objects.size());
    for (const auto& object : objects) {
        if (auto cast = std::dynamic_pointer_cast<T>(object)) typed.push_back(std::move(cast));
    }
    return typed;
}

}  // namespace

std::shared_ptr<QMDObjectDataContextHandler> QMDObjectDataContextHandler::create() {
    registerRuntimeClasses();
    std::shared_ptr<QMDObjectDataContextHandler> handler(new QMDObjectDataContextHandler());
    const foundation::URL storeURL = foundation::URL::fileURLWithPath(foundation::Sandbox::documentsDirectory(), true)
                                         .appendingPathComponent(storeFileName);
    const foundation::Value::Dictionary options = {
        {coredata::NSMigratePersistentStoresAutomaticallyOption, foundation::Value(true)},
        {coredata::NSInferMappingModelAutomaticallyOption, foundation::Value(true)},
    };
    if (!handler->configurePersistentStoreCoordinatorForURL(storeURL, coredata::NSSQLiteStoreType, std::nullopt,
                                                            options, nullptr)) {
        return nullptr;
    }
    const std::shared_ptr<QMCPDataContextHandler> target = handler;
    auto& center = foundation::NotificationCenter::defaultCenter();
    center->addObserver(target, &QMCPDataContextHandler::saveData,
                        std::string(uikit::UIApplicationWillTerminateNotification));
    center->addObserver(target, &QMCPDataContextHandler::saveData,
                        std::string(uikit::UIApplicationDidEnterBackgroundNotification));
    return handler;
}

QMDObjectDataContextHandler::~QMDObjectDataContextHandler() {
    foundation::NotificationCenter::defaultCenter()->removeObserver(static_cast<const QMCPDataContextHandler*>(this));
}

foundation::URL QMDObjectDataContextHandler::dataModelURL() const {
    if (auto url = foundation::Bundle::mainBundle()->URLForResource(dataModelName, dataModelExtension)) return *url;
    if (auto resources = foundation::Bundle::named("QuelmoDAL")) {
        if (auto url = resources->URLForResource(dataModelName, dataModelExtension)) return *url;
    }
    // Missing everywhere: the main bundle's place, which the model loader reports.
    return foundation::Bundle::mainBundle()->bundleURL().appendingPathComponent(
        std::string(dataModelName) + "." + std::string(dataModelExtension), true);
}

std::shared_ptr<NSManagedObjectContext> QMDObjectDataContextHandler::privateManagedObjectContext() {
    if (privateManagedObjectContext_) return privateManagedObjectContext_;
    auto main = managedObjectContext();
    auto coordinator = persistentStoreCoordinator();
    if (!main || !coordinator) return nullptr;
    privateManagedObjectContext_ =
        NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::privateQueue);
    privateManagedObjectContext_->setPersistentStoreCoordinator(std::move(coordinator));
    return privateManagedObjectContext_;
}

void QMDObjectDataContextHandler::setPrivateManagedObjectContext(std::shared_ptr<NSManagedObjectContext> context) {
    privateManagedObjectContext_ = std::move(context);
}

std::shared_ptr<QMDESearchParameter> QMDObjectDataContextHandler::insertEmptySearchParameterObject() {
    auto context = managedObjectContext();
    if (!context) return nullptr;
    return std::dynamic_pointer_cast<QMDESearchParameter>(
        context->insertNewObjectForEntityForName(searchParameterEntity()));
}

std::shared_ptr<NSManagedObject> QMDObjectDataContextHandler::objectForURIRepresentation(const foundation::URL& uri) {
    auto coordinator = persistentStoreCoordinator();
    auto context = managedObjectContext();
    if (!coordinator || !context) return nullptr;
    auto objectID = coordinator->managedObjectIDForURIRepresentation(uri);
    if (!objectID) return nullptr;
    auto object = context->existingObjectWithID(*objectID);
    return object ? object.value() : nullptr;
}

std::shared_ptr<NSManagedObject> QMDObjectDataContextHandler::searchParameterForURIRepresentation(
    const foundation::URL& uri) {
    return objectForURIRepresentation(uri);
}

std::shared_ptr<NSManagedObject> QMDObjectDataContextHandler::subscriptionForURIRepresentation(
    const foundation::URL& uri) {
    return objectForURIRepresentation(uri);
}

std::shared_ptr<QMDESearchHistory> QMDObjectDataContextHandler::searchHistory() {
    auto context = managedObjectContext();
    if (!context) return nullptr;
    coredata::NSFetchRequest request(searchHistoryEntity());
    request.setFetchLimit(1);
    auto fetched = context->executeFetchRequest(request);
    if (!fetched) return nullptr;
    if (!fetched.value().empty()) return std::dynamic_pointer_cast<QMDESearchHistory>(fetched.value().back());
    auto history =
        std::dynamic_pointer_cast<QMDESearchHistory>(context->insertNewObjectForEntityForName(searchHistoryEntity()));
    saveData();
    return history;
}

void QMDObjectDataContextHandler::addHistorySearchParameter(const std::shared_ptr<QMDESearchParameter>& parameter) {
    auto history = searchHistory();
    if (!history || !parameter) return;
    addMember(*history, "parameters", parameter);
    saveData();
}

void QMDObjectDataContextHandler::removeHistorySearchParameter(const std::shared_ptr<QMDESearchParameter>& parameter) {
    auto history = searchHistory();
    if (!history || !parameter) return;
    removeMember(*history, "parameters", parameter);
    if (auto context = managedObjectContext()) context->deleteObject(parameter);
    saveData();
}

std::optional<std::vector<std::shared_ptr<QMDESNSSubscription>>> QMDObjectDataContextHandler::snsSubscriptions() {
    auto context = managedObjectContext();
    if (!context) return std::nullopt;
    coredata::NSFetchRequest request(subscriptionEntity());
    request.setSortDescriptors({{"creationDate", false}});
    request.setFetchBatchSize(20);
    auto fetched = context->executeFetchRequest(request);
    if (!fetched) return std::nullopt;
    return typedObjects<QMDESNSSubscription>(fetched.value());
}

std::optional<std::vector<std::shared_ptr<QMDESearchParameter>>> QMDObjectDataContextHandler::allParameters() {
    auto context = managedObjectContext();
    if (!context) return std::nullopt;
    std::vector<std::shared_ptr<NSManagedObject>> fetched;
    context->performAndWait([&] {
        auto result = context->executeFetchRequest(coredata::NSFetchRequest(searchParameterEntity()));
        if (result) fetched = std::move(result.value());
    });
    if (fetched.empty()) return std::nullopt;
    std::vector<std::shared_ptr<QMDESearchParameter>> parameters;
    context->performAndWait([&] {
        parameters.reserve(fetched.size());
        for (const auto& parameter : fetched) {
            auto object = context->existingObjectWithID(parameter->objectID());
            if (!object) continue;
            if (auto typed = std::dynamic_pointer_cast<QMDESearchParameter>(object.value()))
                parameters.push_back(std::move(typed));
        }
    });
    return parameters;
}

void QMDObjectDataContextHandler::deleteStaleSearchParameterObjects() {
    auto parameters = allParameters();
    auto context = managedObjectContext();
    if (!context) return;
    context->performAndWait([&] {
        if (parameters) {
            for (const auto& parameter : *parameters) {
                if (!parameter->objectForKey("history") && !parameter->objectForKey("snsSubscription")) {
                    context->deleteObject(parameter);
                }
            }
        }
        if (auto saved = context->save(); !saved) {
            oslog::os_log(oslog::OSLogType::default_, oslog::OSLog::defaultLog(),
                          "Error deleting search params: " + saved.error()->localizedDescription());
        }
    });
}

}  // namespace quelmodal
