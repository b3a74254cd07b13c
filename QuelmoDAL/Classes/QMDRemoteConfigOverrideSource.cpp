/*
 * Keeps the overrides in a map by parameter name and moves that map as a whole between memory and
 * a property list. Construction loads it, edits touch the map alone, and a write encodes every
 * entry again, so the last write decides the content of the file. Loading fills a fresh map and
 * swaps it in at the end, so a refused or malformed file leaves an empty store, not a half-filled
 * one.
 */
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"

#include <algorithm>
#include <filesystem>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "QMCore/Classes/QMCLog.hpp"

namespace quelmodal {

QMDRemoteConfigOverrideSource& QMDRemoteConfigOverrideSource::sharedInstance() {
    // The instance is never deleted, so its destructor does not run at exit. Changes to the shared
    // store reach the disk only through an explicit writeEntries or writeOverrideEntries.
    static auto* source = new QMDRemoteConfigOverrideSource();
    return *source;
}

QMDRemoteConfigOverrideSource::QMDRemoteConfigOverrideSource() { loadOverrideEntries(); }

QMDRemoteConfigOverrideSource::~QMDRemoteConfigOverrideSource() { writeOverrideEntries(); }

std::string QMDRemoteConfigOverrideSource::overrideFileURL() {
    return foundation::Sandbox::documentsDirectory() + "/" + std::string(overrideFileName);
}

std::vector<std::shared_ptr<QMDRemoteConfigOverrideEntry>> QMDRemoteConfigOverrideSource::allEntries() const {
    std::vector<std::shared_ptr<QMDRemoteConfigOverrideEntry>> entries;
    entries.reserve(overrideEntries_.size());
    for (const auto& [key, entry] : overrideEntries_) entries.push_back(entry);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // A named entry goes before a nameless one, and two nameless entries compare as equal, so
        // the stable sort leaves them in key order: "a", none, "b" becomes "b", "a", none.
        if (!a->name() || !b->name()) return a->name().has_value() && !b->name().has_value();
        return *a->name() > *b->name();
    });
    return entries;
}

std::vector<std::string> QMDRemoteConfigOverrideSource::allParameterNames() const {
    std::vector<std::string> names;
    names.reserve(overrideEntries_.size());
    // The names come out ascending, the reverse of allEntries, and are the map's keys, which after
    // a load may differ from the entries' own names.
    for (const auto& [key, entry] : overrideEntries_) names.push_back(key);
    return names;
}

void QMDRemoteConfigOverrideSource::addOverrideEntry(const std::shared_ptr<QMDRemoteConfigOverrideEntry>& entry) {
    if (!entry || !entry->name()) return;
    overrideEntries_[*entry->name()] = entry;
}

void QMDRemoteConfigOverrideSource::removeOverrideEntryForParameterName(const std::optional<std::string>& name) {
    if (name) overrideEntries_.erase(*name);
}

std::shared_ptr<QMDRemoteConfigOverrideEntry> QMDRemoteConfigOverrideSource::overrideEntryForParameterName(
    const std::optional<std::string>& name) const {
    if (!name) return nullptr;
    auto found = overrideEntries_.find(*name);
    return found == overrideEntries_.end() ? nullptr : found->second;
}

void QMDRemoteConfigOverrideSource::loadOverrideEntries() {
    Entries loaded;
    const std::string path = overrideFileURL();
    std::error_code sizeError;
    // The overload with an error code does not throw. A missing file sets the error, which skips
    // the size check, and fileExists then ends the load without a log line.
    const auto bytes = std::filesystem::file_size(path, sizeError);
    // The bound itself is allowed: 1048576 bytes are read, 1048577 are not.
    if (!sizeError && bytes > maximumOverrideFileBytes) {
        qmcore::logError("RemoteConfigOverrideEntries.plist holds " + std::to_string(bytes) + " bytes, more than " +
                         std::to_string(maximumOverrideFileBytes) + "; it is not read and the overrides start empty");
    } else if (foundation::FileManager::defaultManager().fileExists(path)) {
        auto file = foundation::PropertyListSerialization::propertyListWithContentsOfFile(path);
        // A file that cannot be parsed gives a null root, as does one whose top level is not a
        // dictionary, so both end in the warning below.
        const foundation::ValueDictionary* root = file ? file.value().asDictionary() : nullptr;
        if (root && root->size() > maximumOverrideEntries) {
            qmcore::logError("RemoteConfigOverrideEntries.plist holds " + std::to_string(root->size()) +
                             " entries, more than " + std::to_string(maximumOverrideEntries) +
                             "; the overrides start empty");
        } else if (root) {
            // Walked in order rather than looked up key by key, which would search the file's dictionary each time.
            for (const auto& [key, value] : *root) {
                // An entry is kept under the file's key, whatever its "Name" says.
                if (const auto* form = value.asDictionary())
                    loaded[key] = QMDRemoteConfigOverrideEntry::initWithDictionary(*form);
            }
        } else {
            qmcore::logWarning("RemoteConfigOverrideEntries.plist is no dictionary; the overrides start empty");
        }
    }
    // No path returns early, so a reload replaces the old entries even when nothing was loaded.
    overrideEntries_ = std::move(loaded);
}

void QMDRemoteConfigOverrideSource::writeOverrideEntries() const {
    // The map's keys are unique, so each entry is appended without a search.
    foundation::ValueDictionary file;
    file.reserve(overrideEntries_.size());
    for (const auto& [key, entry] : overrideEntries_) {
        // setOverrideEntries takes its map unchecked, so a null entry can turn up here; it is left
        // out of the file.
        if (!entry) continue;
        if (auto form = entry->dictionaryRepresentation()) file.appendUnchecked(key, std::move(*form));
    }
    // The overrides are the developer's and the tester's, readable by them alone.
    auto encoded = foundation::PropertyListSerialization::data(foundation::Value(std::move(file)),
                                                               foundation::PropertyListFormat::xml);
    if (encoded) {
        // The application writes the entries at every start, mostly unchanged: a file that
        // holds these bytes already is left alone, which spares the start a flush to disk.
        auto current = foundation::Data::contentsOfFile(overrideFileURL());
        // Skipping the write also skips writePrivateFile, so the unchanged file is passed to
        // makeFilePrivate here instead.
        if (current && current.value().view() == encoded.value().view()) {
            (void)foundation::makeFilePrivate(overrideFileURL(), false);
            return;
        }
    }
    // An encoding failure is put into the same result type as a write failure, so one branch logs
    // both.
    auto written = encoded ? foundation::writePrivateFile(overrideFileURL(), encoded.value().view(),
                                                                   foundation::PrivateFileFlush::soon)
                           : foundation::Result<void>(encoded.error());
    if (!written) {
        qmcore::logWarning("RemoteConfigOverrideEntries.plist could not be written: " +
                           written.error()->localizedDescription());
    }
}

}  // namespace quelmodal
