#pragma once
// One object per file in the application's documents folder, kept as a keyed
// archive. Reading accepts only the SDK's own record types (and arrays of
// them): a file that holds anything else, random bytes or nothing reads as
// absent. The store has no lock; each file has one owner that decides when to
// read and write.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace tervonativesdk {

class TervoNativePersistentStore {
public:
    explicit TervoNativePersistentStore(std::string filename);
    TervoNativePersistentStore(std::string filename, std::optional<std::string> extension);
    static std::shared_ptr<TervoNativePersistentStore> initWithFilename(std::string filename);
    static std::shared_ptr<TervoNativePersistentStore> initWithFilename(std::string filename,
                                                                        std::optional<std::string> extension);

    /// The documents folder, then the file name, then the extension when it is not empty.
    static foundation::URL urlWithFilename(const std::string& filename, const std::optional<std::string>& extension);
    static foundation::URL documentsURL();

    const std::string& filename() const { return filename_; }
    const foundation::URL& url() const { return url_; }

    /// The archived root object, or null when the file is missing, unreadable, corrupt or of
    /// another kind.
    foundation::Value readObject() const;
    /// Archives `object` (null gives an archive whose root is absent) and writes it atomically.
    bool saveObject(const foundation::Value& object) const;
    template <class T>
    bool saveObject(const std::shared_ptr<T>& object) const {
        return saveObject(object ? foundation::Value::object(object) : foundation::Value());
    }
    /// Removes the file.
    foundation::Result<void> deleteObjectWithError() const;

private:
    std::string filename_;
    foundation::URL url_;
};

/// The SDK's archivable record classes, registered with the archiver on first use.
const std::vector<foundation::ArchiveClass>& tervoNativeRecordClasses();
/// The classes of JSON-shaped values inside records: dictionaries, arrays, texts, numbers and nulls.
const std::vector<foundation::ArchiveClass>& tervoNativeJSONValueClasses();

}  // namespace tervonativesdk
