#pragma once
// Errors of the object-graph store: NSCocoaErrorDomain errors with the
// platform's codes. An error from SQLite carries it as the underlying error
// in the "NSSQLiteErrorDomain" domain with SQLite's result code.

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"

namespace coredata {

inline constexpr const char* NSSQLiteErrorDomain = "NSSQLiteErrorDomain";
/// User-info keys of validation errors.
inline constexpr const char* NSValidationKeyErrorKey = "NSValidationErrorKey";
inline constexpr const char* NSValidationObjectErrorKey = "NSValidationErrorObject";
/// User-info key naming the store file.
inline constexpr const char* NSPersistentStoreFileErrorKey = "NSFilePath";

// Codes in NSCocoaErrorDomain.
inline constexpr long NSFileReadCorruptFileError = 259;
inline constexpr long NSManagedObjectValidationError = 1550;
inline constexpr long NSValidationMissingMandatoryPropertyError = 1570;
inline constexpr long NSValidationRelationshipDeniedDeleteError = 1600;
inline constexpr long NSManagedObjectContextLockingError = 132000;
inline constexpr long NSPersistentStoreCoordinatorLockingError = 132010;
inline constexpr long NSManagedObjectReferentialIntegrityError = 133000;
inline constexpr long NSManagedObjectExternalRelationshipError = 133010;
inline constexpr long NSManagedObjectMergeError = 133020;
inline constexpr long NSPersistentStoreInvalidTypeError = 134000;
inline constexpr long NSPersistentStoreTypeMismatchError = 134010;
inline constexpr long NSPersistentStoreIncompatibleSchemaError = 134020;
inline constexpr long NSPersistentStoreSaveError = 134030;
inline constexpr long NSPersistentStoreIncompleteSaveError = 134040;
inline constexpr long NSCoreDataError = 134060;
inline constexpr long NSPersistentStoreOperationError = 134070;
inline constexpr long NSPersistentStoreOpenError = 134080;
inline constexpr long NSPersistentStoreIncompatibleVersionHashError = 134100;
inline constexpr long NSMigrationError = 134110;
inline constexpr long NSSQLiteError = 134180;
inline constexpr long NSInferredMappingModelError = 134190;

/// An NSCocoaErrorDomain error with a description.
foundation::ErrorPtr coreDataError(long code, std::string description, foundation::UserInfo userInfo = {},
                                   foundation::ErrorPtr underlying = nullptr);

}  // namespace coredata
