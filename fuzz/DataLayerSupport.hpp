#pragma once
// What the data layer's fuzz targets share: the application's object store in
// the fuzz home (made once, kept for the process), emptied after each input,
// and a read-back that compares every stored attribute of the saved records with
// what a fresh context reads from the file.

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "fuzz/FuzzSupport.hpp"

namespace quelmofuzz {

inline quelmodal::QMDObjectDataContextHandler& objectStore() {
    static auto* store = [] {
        home();
        auto made = quelmodal::QMDObjectDataContextHandler::create();
        if (!made || !made->managedObjectContext()) broken("the object store opens in the fuzz home");
        return new std::shared_ptr<quelmodal::QMDObjectDataContextHandler>(std::move(made));
    }();
    return **store;
}

inline coredata::NSManagedObjectContext& mainContext() { return *objectStore().managedObjectContext(); }

inline std::vector<std::shared_ptr<coredata::NSManagedObject>> fetchAll(coredata::NSManagedObjectContext& context,
                                                                        const std::string& entity) {
    auto fetched = context.executeFetchRequest(coredata::NSFetchRequest(entity));
    check(fetched.ok(), "a fetch of every record of an entity succeeds");
    return fetched.value();
}

/// Every saved record of `entity` as a fresh context reads it from the file: the same
/// records, each stored attribute the same value (addresses the same text, transformed
/// values present alike).
inline void checkReadsBack(const std::string& entity) {
    auto fresh = coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
    fresh->setPersistentStoreCoordinator(objectStore().persistentStoreCoordinator());
    auto kept = fetchAll(mainContext(), entity);
    auto read = fetchAll(*fresh, entity);
    check(kept.size() == read.size(), "the file holds the saved records");
    for (const auto& record : read) {
        auto original = mainContext().objectRegisteredForID(record->objectID());
        check(original != nullptr, "a record read from the file is one that was saved");
        for (const auto& attribute : record->entity()->attributes()) {
            const auto stored = record->valueForKey(attribute.name);
            const auto saved = original->valueForKey(attribute.name);
            if (attribute.attributeType == coredata::NSAttributeType::URI) {
                const auto storedURL = record->URLForKey(attribute.name);
                const auto savedURL = original->URLForKey(attribute.name);
                check(storedURL.has_value() == savedURL.has_value() &&
                          (!storedURL || storedURL->absoluteString() == savedURL->absoluteString()),
                      "an address attribute reads back as it was saved");
            } else if (attribute.attributeType == coredata::NSAttributeType::transformable) {
                check(stored.isNull() == saved.isNull(),
                      "a transformed attribute reads back as present as it was saved");
            } else {
                check(sameValue(stored, saved), "a stored attribute reads back as it was saved");
            }
        }
    }
}

/// Deletes every record of the entities, saves, and runs the work the saves posted.
inline void emptyStore(const std::vector<std::string>& entities) {
    auto& context = mainContext();
    for (const auto& entity : entities)
        for (const auto& record : fetchAll(context, entity)) context.deleteObject(record);
    check(context.save().ok(), "deleting every record saves");
    foundation::RunLoop::main().runOnce();
}

}  // namespace quelmofuzz
