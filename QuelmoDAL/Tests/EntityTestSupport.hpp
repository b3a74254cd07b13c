#pragma once
// Shared pieces of the stored-record tests: the real store in the test home,
// typed inserts and fetches, and a reopen that reads everything back through a
// new context from the file.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"

namespace entitytest {

inline std::shared_ptr<quelmodal::QMDObjectDataContextHandler> openStore() {
    auto store = quelmodal::QMDObjectDataContextHandler::create();
    EXPECT_TRUE(store);
    return store;
}

template <class T>
std::shared_ptr<T> insert(quelmodal::QMDObjectDataContextHandler& store) {
    auto object = quelmodal::insertNewObject<T>(*store.managedObjectContext());
    EXPECT_TRUE(object) << "the entity is bound to its class";
    return object;
}

template <class T>
std::vector<std::shared_ptr<T>> fetchAllOf(quelmodal::QMDObjectDataContextHandler& store) {
    auto fetched = quelmodal::fetchObjects<T>(*store.managedObjectContext(), std::nullopt);
    EXPECT_TRUE(fetched);
    return fetched ? *fetched : std::vector<std::shared_ptr<T>>{};
}

/// Saves, drops the store and every object of it, and opens the file again.
inline std::shared_ptr<quelmodal::QMDObjectDataContextHandler> saveAndReopen(
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler>& store) {
    store->saveData();
    EXPECT_FALSE(store->hasChanges()) << "the save went through";
    store.reset();
    return openStore();
}

/// The only record of T in the store.
template <class T>
std::shared_ptr<T> onlyOf(quelmodal::QMDObjectDataContextHandler& store) {
    auto all = fetchAllOf<T>(store);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : all.front();
}

inline foundation::URL url(const std::string& text) { return *foundation::URL::create(text); }

}  // namespace entitytest
