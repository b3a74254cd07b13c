/*
 * Lists a folder's files as URLs, optionally sorted by modification date and filtered by name. The
 * first overload does the reading and checking, and the other two start from its result, so
 * failures reach them as an empty list.
 */
#include "QMCore/Categories/FileManager+Additions.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace qmcore {
namespace {

std::vector<foundation::URL> newestFirst(const foundation::FileManager& manager, std::vector<foundation::URL> files) {
    std::vector<std::pair<foundation::URL, foundation::Date>> dated;
    dated.reserve(files.size());
    for (auto& url : files) {
        auto attributes = manager.attributesOfItem(url.path());
        // A file without readable attributes gets the oldest date and so sorts last.
        const foundation::Date date =
            attributes ? attributes.value().modificationDate : foundation::Date::distantPast();
        // Dates are read once, ahead of the sort, so the comparator sees fixed values and does not
        // go back to the disk. The URL is moved only after its path has been used.
        dated.emplace_back(std::move(url), date);
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<foundation::URL> sorted;
    sorted.reserve(dated.size());
    for (auto& entry : dated) sorted.push_back(std::move(entry.first));
    return sorted;
}

std::vector<foundation::URL> ofType(std::vector<foundation::URL> files, std::string_view type) {
    // This is a substring test, not a suffix test: ".txt" also keeps "a.txt.bak".
    std::erase_if(files,
                  [&](const foundation::URL& url) { return url.lastPathComponent().find(type) == std::string::npos; });
    return files;
}

}  // namespace

std::vector<foundation::URL> filesAtPath(const foundation::FileManager& manager, std::string_view folder) {
    if (folder.empty()) return {};
    auto url = foundation::URL::create(folder);
    if (!url || !url->isFileURL()) return {};
    const std::string path = url->path();
    auto names = manager.contentsOfDirectory(path, true);
    if (!names) return {};
    std::vector<foundation::URL> files;
    for (const auto& name : names.value()) {
        // Only the folder flag is read: an entry whose existence test fails stays.
        bool isDirectory = false;
        (void)manager.fileExists(path + "/" + name, isDirectory);
        if (isDirectory) continue;
        // Built from the folder's URL, while the existence test above needs the plain path.
        files.push_back(url->appendingPathComponent(name));
    }
    return files;
}

std::vector<foundation::URL> filesAtPath(const foundation::FileManager& manager, std::string_view folder,
                                         bool sortedByDate) {
    auto files = filesAtPath(manager, folder);
    if (files.empty() || !sortedByDate) return files;
    return newestFirst(manager, std::move(files));
}

std::vector<foundation::URL> filesAtPath(const foundation::FileManager& manager, std::string_view folder,
                                         std::string_view type, bool sortedByDate) {
    auto files = filesAtPath(manager, folder);
    if (files.empty()) return files;
    if (sortedByDate) files = newestFirst(manager, std::move(files));
    if (type.empty()) return files;
    // Filtering keeps the relative order, so a list sorted before it stays sorted.
    return ofType(std::move(files), type);
}

}  // namespace qmcore
