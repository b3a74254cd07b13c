/*
 * Keeps the record of completed scenarios in memory and mirrors it to a property-list file. The
 * constructor loads the file once; after that, answers come from the dictionary alone and the file
 * is only written. Load and save both get their path from manifestFileURL. Errors end in the log
 * and are not reported to the caller.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingManifest.hpp"

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"

namespace qmuiviewcontrollers {

QMUIVCOnboardingManifest::QMUIVCOnboardingManifest() { load(); }

bool QMUIVCOnboardingManifest::isScenarioCompleted(const QMUIVCOnboardingScenario& scenario) const {
    if (!scenario.scenarioID()) return false;
    return keyValueStore_[*scenario.scenarioID()].asBool().value_or(false);
}

const std::optional<foundation::URL>& QMUIVCOnboardingManifest::manifestFileURL() {
    // The flag is set before the folder is looked at, so a failure is remembered too: later calls
    // return the empty optional without searching again.
    if (!manifestFileURLResolved_) {
        manifestFileURLResolved_ = true;
        const auto documents = foundation::Sandbox::documentsDirectory();
        bool isDirectory = false;
        if (foundation::FileManager::defaultManager().fileExists(documents, isDirectory) && isDirectory) {
            manifestFileURL_ = foundation::URL::fileURLWithPath(documents, true)
                                   .appendingPathComponent(QMUIVCOnboardingManifestFileName, false);
        } else {
            qmcore::logError("Document Directory not found!");
        }
    }
    return manifestFileURL_;
}

void QMUIVCOnboardingManifest::load() {
    const auto& url = manifestFileURL();
    if (!url) {
        qmcore::logError("Can't load data: Unable to setup Manifest File URL!");
        return;
    }
    const auto path = url->path();
    // No file is the normal state before the first save, hence no log entry.
    if (!foundation::FileManager::defaultManager().fileExists(path)) {
        keyValueStore_.clear();
        return;
    }
    auto contents = foundation::PropertyListSerialization::propertyListWithContentsOfFile(path);
    // An unreadable file or a root that is not a dictionary leaves the store as it was, which at
    // construction means empty.
    if (!contents.ok() || !contents.value().isDictionary()) {
        qmcore::logError("Unable to init dictionary with contents of file: " + url->absoluteString());
        return;
    }
    keyValueStore_ = *contents.value().asDictionary();
}

void QMUIVCOnboardingManifest::save() {
    const auto& url = manifestFileURL();
    if (!url) {
        qmcore::logError("Can't save data: Unable to setup Manifest File URL!");
        return;
    }
    auto encoded = foundation::PropertyListSerialization::data(foundation::Value(keyValueStore_),
                                                               foundation::PropertyListFormat::xml);
    // An encoding error is passed on as the write's result, so the one check below covers both.
    // After a failure the record in memory still holds for the life of this object.
    auto written = encoded ? foundation::writePrivateFile(url->path(), encoded.value().view())
                           : foundation::Result<void>(encoded.error());
    if (!written.ok()) {
        qmcore::logError("Unable to write Manifest Data to location: " + url->absoluteString());
    }
}

}  // namespace qmuiviewcontrollers
