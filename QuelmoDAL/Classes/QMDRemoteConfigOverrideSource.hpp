#pragma once
// The local overrides of remote-configuration parameters, one entry per
// parameter name, kept in "RemoteConfigOverrideEntries.plist" in the documents
// folder: a dictionary from parameter name to the entry's dictionary form.
// Changes stay in memory until writeEntries (or until the store goes away);
// reloadEntries drops them. A missing, unreadable or oversized file is an empty
// store; a failed write keeps the file as it was and is logged.
//
// The shared store is created once, from any thread; everything else belongs
// on one thread (the application uses it on the main thread).

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideEntry.hpp"

namespace quelmodal {

class QMDRemoteConfigOverrideSource {
public:
    using Entries = std::map<std::string, std::shared_ptr<QMDRemoteConfigOverrideEntry>>;

    static constexpr std::string_view overrideFileName = "RemoteConfigOverrideEntries.plist";
    /// The file holds an entry per A/B switch of the application's defaults; one beyond either
    /// bound was not written by it and is not read (logged; the store starts empty), so that
    /// reading it cannot hold up the launch. The bounds of a remote-configuration answer.
    static constexpr std::size_t maximumOverrideFileBytes = 1024 * 1024;
    static constexpr std::size_t maximumOverrideEntries = 10000;

    /// Created on first use (loading the file) and kept for the rest of the process.
    static QMDRemoteConfigOverrideSource& sharedInstance();

    /// Loads the file.
    QMDRemoteConfigOverrideSource();
    /// Writes the entries.
    ~QMDRemoteConfigOverrideSource();
    QMDRemoteConfigOverrideSource(const QMDRemoteConfigOverrideSource&) = delete;
    QMDRemoteConfigOverrideSource& operator=(const QMDRemoteConfigOverrideSource&) = delete;

    /// By name, in descending order (entries without a name last).
    std::vector<std::shared_ptr<QMDRemoteConfigOverrideEntry>> allEntries() const;
    std::vector<std::string> allParameterNames() const;
    /// Stores the entry under its name, replacing one of the same name; an entry without a name
    /// (or none) is not stored.
    void addOverrideEntry(const std::shared_ptr<QMDRemoteConfigOverrideEntry>& entry);
    void removeOverrideEntryForParameterName(const std::optional<std::string>& name);
    std::shared_ptr<QMDRemoteConfigOverrideEntry> overrideEntryForParameterName(
        const std::optional<std::string>& name) const;

    void reloadEntries() { loadOverrideEntries(); }
    void writeEntries() const { writeOverrideEntries(); }

    const Entries& overrideEntries() const { return overrideEntries_; }
    void setOverrideEntries(Entries entries) { overrideEntries_ = std::move(entries); }

    void loadOverrideEntries();
    void writeOverrideEntries() const;
    /// The documents folder's "RemoteConfigOverrideEntries.plist".
    static std::string overrideFileURL();

private:
    Entries overrideEntries_;
};

}  // namespace quelmodal
