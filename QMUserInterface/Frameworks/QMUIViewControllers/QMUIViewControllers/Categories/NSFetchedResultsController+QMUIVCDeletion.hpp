#pragma once
// Deleting a fetched-results controller's objects from its context, saved at
// once or left for a later save. Call on the context's queue.

#include <memory>

#include "Platform/CoreData/NSFetchedResultsController.hpp"
#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/Foundation/IndexPath.hpp"

namespace qmuiviewcontrollers {

/// Deletes the object at the index path; a path without a managed object is a programming error.
void deleteObjectAt(coredata::NSFetchedResultsController& controller, const foundation::IndexPath& indexPath,
                    bool saveChanges);
/// Deletes the object from the controller's context and, with `saveChanges`, saves the context;
/// a failed save is logged as an error.
void deleteObject(coredata::NSFetchedResultsController& controller,
                  const std::shared_ptr<coredata::NSManagedObject>& object, bool saveChanges);

}  // namespace qmuiviewcontrollers
