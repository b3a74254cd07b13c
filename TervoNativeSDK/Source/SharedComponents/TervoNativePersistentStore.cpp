/*
 * Maps a file name to a file in the documents folder and moves one object graph between that file
 * and memory. The constructor fixes the path once; reading, saving and deleting work on it.
 * Reading and saving both call for the shared record class list, whose first use registers the
 * classes, so neither depends on the other having run first. A failed read comes back as a null
 * value and a failed save as false, without a reason.
 */
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeDeviceInfo.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventQueue.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"

namespace tervonativesdk {

const std::vector<foundation::ArchiveClass>& tervoNativeRecordClasses() {
    // The initialiser of a function-local static runs once even under concurrent first calls, so
    // the registrations are not repeated. The list is heap-allocated and never freed, which keeps
    // the reference usable during process exit.
    static const auto* classes = [] {
        // A keyed archive stores classes by name, so changing one of these texts would keep files
        // saved under the old name from being matched to the class.
        foundation::registerArchivableClass<TervoNativeSession>("TervoNativeSession");
        foundation::registerArchivableClass<TervoNativeEvent>("TervoNativeEvent");
        foundation::registerArchivableClass<TervoNativeDeviceInfo>("TervoNativeDeviceInfo");
        foundation::registerArchivableClass<TervoNativeEventQueue>("TervoNativeEventQueue");
        foundation::registerArchivableClass<TervoNativeTrackingConfiguration>("TervoNativeTrackingConfiguration");
        return new std::vector<foundation::ArchiveClass>{
            foundation::ArchiveClass::of<TervoNativeSession>(),
            foundation::ArchiveClass::of<TervoNativeEvent>(),
            foundation::ArchiveClass::of<TervoNativeDeviceInfo>(),
            foundation::ArchiveClass::of<TervoNativeEventQueue>(),
            foundation::ArchiveClass::of<TervoNativeTrackingConfiguration>(),
        };
    }();
    return *classes;
}

const std::vector<foundation::ArchiveClass>& tervoNativeJSONValueClasses() {
    static const auto* classes = new std::vector<foundation::ArchiveClass>{
        foundation::ArchiveClass::NSDictionary(), foundation::ArchiveClass::NSArray(),
        foundation::ArchiveClass::NSString(),     foundation::ArchiveClass::NSNumber(),
        foundation::ArchiveClass::NSNull(),
    };
    return *classes;
}

TervoNativePersistentStore::TervoNativePersistentStore(std::string filename)
    : TervoNativePersistentStore(std::move(filename), std::nullopt) {}

// The path is built from filename_, not from the parameter, which has been moved from by then;
// this relies on filename_ being declared before url_.
TervoNativePersistentStore::TervoNativePersistentStore(std::string filename, std::optional<std::string> extension)
    : filename_(std::move(filename)), url_(urlWithFilename(filename_, extension)) {}

std::shared_ptr<TervoNativePersistentStore> TervoNativePersistentStore::initWithFilename(std::string filename) {
    return std::make_shared<TervoNativePersistentStore>(std::move(filename));
}

std::shared_ptr<TervoNativePersistentStore> TervoNativePersistentStore::initWithFilename(
    std::string filename, std::optional<std::string> extension) {
    return std::make_shared<TervoNativePersistentStore>(std::move(filename), std::move(extension));
}

foundation::URL TervoNativePersistentStore::documentsURL() {
    return foundation::URL::fileURLWithPath(foundation::Sandbox::documentsDirectory(), true);
}

foundation::URL TervoNativePersistentStore::urlWithFilename(const std::string& filename,
                                                            const std::optional<std::string>& extension) {
    foundation::URL url = documentsURL().appendingPathComponent(filename, false);
    // The name "queue" with "dat" gives queue.dat in the documents folder; with an absent or empty
    // extension the path ends in plain queue, with no dot added.
    if (extension && !extension->empty()) url = url.appendingPathExtension(*extension);
    return url;
}

foundation::Value TervoNativePersistentStore::readObject() const {
    auto data = foundation::Data::contentsOfFile(url_.path());
    if (!data) return {};
    // A copy, because the array class is added for this call only and must not enter the shared
    // list.
    std::vector<foundation::ArchiveClass> classes = tervoNativeRecordClasses();
    classes.push_back(foundation::ArchiveClass::NSArray());
    auto root = foundation::NSKeyedUnarchiver::unarchivedObject(classes, data.value());
    if (!root) return {};
    return std::move(root).value();
}

bool TervoNativePersistentStore::saveObject(const foundation::Value& object) const {
    // Called for its side effect: the classes must be registered before archiving, and a save may
    // come before the first read.
    tervoNativeRecordClasses();
    auto data = foundation::NSKeyedArchiver::archivedData(object, true);
    if (!data) return false;
    return foundation::writePrivateFile(url_.path(), data.value().view()).ok();
}

foundation::Result<void> TervoNativePersistentStore::deleteObjectWithError() const {
    return foundation::FileManager::defaultManager().removeItem(url_.path());
}

}  // namespace tervonativesdk
