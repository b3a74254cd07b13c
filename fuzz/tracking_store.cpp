// The tracking SDK's stored records and its settings document: any bytes give a
// record, nothing or an error, never a crash. The first byte chooses the reader.

#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfigurationAgent.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace tervonativesdk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quelmofuzz::home();
    if (size == 0) return 0;
    const foundation::Data bytes(data + 1, size - 1);
    if (data[0] & 1) {
        foundation::ErrorPtr error;
        auto configuration = TervoNativeTrackingConfigurationAgent::parseConfigurationWithData(bytes, &error);
        (void)configuration;
        return 0;
    }
    // As the persistent store reads its file.
    std::vector<foundation::ArchiveClass> classes = tervoNativeRecordClasses();
    classes.push_back(foundation::ArchiveClass::NSArray());
    auto root = foundation::NSKeyedUnarchiver::unarchivedObject(classes, bytes);
    (void)root;
    return 0;
}
