#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/Categories/NSFetchedResultsController+QMUIVCDeletion.hpp"

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "QMCore/Classes/QMCLog.hpp"

namespace qmuiviewcontrollers {

void deleteObjectAt(coredata::NSFetchedResultsController& controller, const foundation::IndexPath& indexPath,
                    bool saveChanges) {
    auto object = controller.objectAtIndexPath(indexPath);
    if (!object) foundation::fatalError("Object must be a NSManagedObject subclass !");
    deleteObject(controller, object, saveChanges);
}

void deleteObject(coredata::NSFetchedResultsController& controller,
                  const std::shared_ptr<coredata::NSManagedObject>& object, bool saveChanges) {
    const auto& context = controller.managedObjectContext();
    if (!context || !object) return;
    context->deleteObject(object);
    if (!saveChanges) return;
    // The caller has no way to hear of a failed save, so it goes to the error log instead of being lost.
    if (auto saved = context->save(); !saved.ok()) {
        qmcore::QMCLog::logError("Deleting a fetched object: saving the context failed: %s",
                                 saved.error()->localizedDescription().c_str());
    }
}

}  // namespace qmuiviewcontrollers
