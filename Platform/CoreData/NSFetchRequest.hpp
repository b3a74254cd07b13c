#pragma once
// Fetch requests (entity, predicate, sort descriptors, limit, batch size) and
// batch-delete requests with their results.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/CoreData/NSPredicate.hpp"

namespace coredata {

class NSFetchRequest {
public:
    NSFetchRequest() = default;
    explicit NSFetchRequest(std::string entityName) : entityName_(std::move(entityName)) {}
    static NSFetchRequest fetchRequestWithEntityName(std::string entityName) {
        return NSFetchRequest(std::move(entityName));
    }

    const std::string& entityName() const { return entityName_; }
    void setEntityName(std::string name) { entityName_ = std::move(name); }
    /// None matches every object.
    const std::optional<NSPredicate>& predicate() const { return predicate_; }
    void setPredicate(std::optional<NSPredicate> predicate) { predicate_ = std::move(predicate); }
    const std::vector<NSSortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::vector<NSSortDescriptor> descriptors) { sortDescriptors_ = std::move(descriptors); }
    /// 0: no limit.
    std::size_t fetchLimit() const { return fetchLimit_; }
    void setFetchLimit(std::size_t limit) { fetchLimit_ = limit; }
    /// Accepted for the callers' sake; results are always complete lists.
    std::size_t fetchBatchSize() const { return fetchBatchSize_; }
    void setFetchBatchSize(std::size_t size) { fetchBatchSize_ = size; }

private:
    std::string entityName_;
    std::optional<NSPredicate> predicate_;
    std::vector<NSSortDescriptor> sortDescriptors_;
    std::size_t fetchLimit_ = 0;
    std::size_t fetchBatchSize_ = 0;
};

enum class NSBatchDeleteRequestResultType { resultTypeStatusOnly, resultTypeObjectIDs, resultTypeCount };

class NSBatchDeleteRequest {
public:
    explicit NSBatchDeleteRequest(NSFetchRequest fetchRequest) : fetchRequest_(std::move(fetchRequest)) {}
    const NSFetchRequest& fetchRequest() const { return fetchRequest_; }
    NSBatchDeleteRequestResultType resultType() const { return resultType_; }
    void setResultType(NSBatchDeleteRequestResultType type) { resultType_ = type; }

private:
    NSFetchRequest fetchRequest_;
    NSBatchDeleteRequestResultType resultType_ = NSBatchDeleteRequestResultType::resultTypeStatusOnly;
};

/// What a batch delete gives, by its request's result type: the status, the
/// identifiers of the deleted objects, or their number.
struct NSBatchDeleteResult {
    NSBatchDeleteRequestResultType resultType = NSBatchDeleteRequestResultType::resultTypeStatusOnly;
    bool status = true;
    std::optional<std::vector<NSManagedObjectID>> objectIDs;
    std::optional<std::size_t> count;
};

}  // namespace coredata
