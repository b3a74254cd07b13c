#pragma once
// Shared pieces of the object-store tests: captured log lines, the store file's
// place and raw contents, and small fetch helpers on the main context.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "TestSupport/Log/CapturedLog.hpp"

namespace objectstoretest {

/// Receives the lines of the core library's logger while it lives.
using CapturedLog = quelmo::test::CapturedLog;

inline std::string storeFile() { return foundation::Sandbox::documentsDirectory() + "/ObjectData.sqlite"; }

/// The bytes of the store file and its write-ahead log.
inline std::string storeBytes() {
    std::string bytes;
    for (const std::string& path : {storeFile(), storeFile() + "-wal"}) {
        auto data = foundation::FileManager::defaultManager().contentsOfFile(path);
        bytes += data ? data.value().toString() : std::string("<none>");
    }
    return bytes;
}

inline std::vector<std::shared_ptr<coredata::NSManagedObject>> fetchAll(coredata::NSManagedObjectContext& context,
                                                                        const std::string& entity) {
    auto fetched = context.executeFetchRequest(coredata::NSFetchRequest(entity));
    EXPECT_TRUE(fetched.ok());
    return fetched.ok() ? fetched.value() : std::vector<std::shared_ptr<coredata::NSManagedObject>>{};
}

}  // namespace objectstoretest
