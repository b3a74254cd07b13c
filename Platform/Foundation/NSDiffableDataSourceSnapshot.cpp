#include "Platform/Foundation/NSDiffableDataSourceSnapshot.hpp"

#include <algorithm>
#include <unordered_set>

#include "Platform/Foundation/Exception.hpp"

namespace foundation {

namespace {
[[noreturn]] void raiseSnapshotInconsistency(std::string reason) {
    NSException::raise(std::string(NSInternalInconsistencyException), std::move(reason));
}
}  // namespace

long NSDiffableDataSourceSnapshot::numberOfItems() const {
    long n = 0;
    for (const auto& s : sections_) n += static_cast<long>(s.items.size());
    return n;
}

long NSDiffableDataSourceSnapshot::numberOfItemsInSection(const AnyHashable& section) const {
    auto index = indexOfSection(section);
    if (!index) raiseSnapshotInconsistency("Invalid section identifier queried");
    return static_cast<long>(sections_[*index].items.size());
}

std::vector<AnyHashable> NSDiffableDataSourceSnapshot::sectionIdentifiers() const {
    std::vector<AnyHashable> ids;
    for (const auto& s : sections_) ids.push_back(s.identifier);
    return ids;
}

std::vector<AnyHashable> NSDiffableDataSourceSnapshot::itemIdentifiers() const {
    std::vector<AnyHashable> ids;
    for (const auto& s : sections_) ids.insert(ids.end(), s.items.begin(), s.items.end());
    return ids;
}

std::vector<AnyHashable> NSDiffableDataSourceSnapshot::itemIdentifiersInSection(const AnyHashable& section) const {
    auto index = indexOfSection(section);
    if (!index) raiseSnapshotInconsistency("Invalid section identifier queried");
    return sections_[*index].items;
}

std::optional<AnyHashable> NSDiffableDataSourceSnapshot::sectionIdentifierForSectionContainingItem(
    const AnyHashable& item) const {
    auto* s = sectionOf(item, nullptr);
    if (!s) return std::nullopt;
    return s->identifier;
}

std::optional<long> NSDiffableDataSourceSnapshot::indexOfItem(const AnyHashable& item) const {
    long flat = 0;
    for (const auto& s : sections_) {
        auto it = std::find(s.items.begin(), s.items.end(), item);
        if (it != s.items.end()) return flat + static_cast<long>(it - s.items.begin());
        flat += static_cast<long>(s.items.size());
    }
    return std::nullopt;
}

std::optional<long> NSDiffableDataSourceSnapshot::indexOfSection(const AnyHashable& section) const {
    for (std::size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].identifier == section) return static_cast<long>(i);
    return std::nullopt;
}

std::optional<std::pair<long, long>> NSDiffableDataSourceSnapshot::positionOfItem(const AnyHashable& item) const {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& items = sections_[s].items;
        auto it = std::find(items.begin(), items.end(), item);
        if (it != items.end()) return std::pair<long, long>{static_cast<long>(s), static_cast<long>(it - items.begin())};
    }
    return std::nullopt;
}

NSDiffableDataSourceSnapshot::Section* NSDiffableDataSourceSnapshot::sectionOf(const AnyHashable& item, long* index) {
    return const_cast<Section*>(std::as_const(*this).sectionOf(item, index));
}

const NSDiffableDataSourceSnapshot::Section* NSDiffableDataSourceSnapshot::sectionOf(const AnyHashable& item,
                                                                                    long* index) const {
    for (const auto& s : sections_) {
        auto it = std::find(s.items.begin(), s.items.end(), item);
        if (it != s.items.end()) {
            if (index) *index = static_cast<long>(it - s.items.begin());
            return &s;
        }
    }
    return nullptr;
}

void NSDiffableDataSourceSnapshot::requireNewItems(const std::vector<AnyHashable>& items) const {
    std::unordered_set<AnyHashable, AnyHashableHasher> seen;
    long duplicates = 0;
    for (const auto& item : items)
        if (!seen.insert(item).second || sectionOf(item, nullptr)) ++duplicates;
    if (duplicates > 0)
        raiseSnapshotInconsistency("Fatal: supplied item identifiers are not unique. Duplicate identifiers: " +
                                   std::to_string(duplicates));
}

void NSDiffableDataSourceSnapshot::requireItem(const AnyHashable& item, const char* what) const {
    if (!sectionOf(item, nullptr)) raiseSnapshotInconsistency(std::string("Invalid item identifier specified for ") + what);
}

void NSDiffableDataSourceSnapshot::appendSections(const std::vector<AnyHashable>& sections) {
    for (const auto& s : sections) {
        if (indexOfSection(s)) raiseSnapshotInconsistency("Fatal: supplied section identifiers are not unique.");
        sections_.push_back({s, {}});
    }
}

void NSDiffableDataSourceSnapshot::insertSectionsBeforeSection(const std::vector<AnyHashable>& sections,
                                                               const AnyHashable& before) {
    auto at = indexOfSection(before);
    if (!at) raiseSnapshotInconsistency("Invalid parameter not satisfying: section exists for insertion");
    long i = *at;
    for (const auto& s : sections) {
        if (indexOfSection(s)) raiseSnapshotInconsistency("Fatal: supplied section identifiers are not unique.");
        sections_.insert(sections_.begin() + i++, Section{s, {}});
    }
}

void NSDiffableDataSourceSnapshot::deleteSections(const std::vector<AnyHashable>& sections) {
    std::erase_if(sections_, [&](const Section& s) {
        return std::find(sections.begin(), sections.end(), s.identifier) != sections.end();
    });
}

void NSDiffableDataSourceSnapshot::appendItems(const std::vector<AnyHashable>& items,
                                               const std::optional<AnyHashable>& section) {
    if (sections_.empty()) raiseSnapshotInconsistency("There are currently no sections in the data source. Please add a section first.");
    requireNewItems(items);
    Section* target = &sections_.back();
    if (section) {
        auto index = indexOfSection(*section);
        if (!index) raiseSnapshotInconsistency("Invalid section identifier specified for appending items");
        target = &sections_[*index];
    }
    target->items.insert(target->items.end(), items.begin(), items.end());
}

void NSDiffableDataSourceSnapshot::insertItemsBeforeItem(const std::vector<AnyHashable>& items,
                                                         const AnyHashable& before) {
    requireItem(before, "insertion");
    requireNewItems(items);
    long index = 0;
    auto* s = sectionOf(before, &index);
    s->items.insert(s->items.begin() + index, items.begin(), items.end());
}

void NSDiffableDataSourceSnapshot::insertItemsAfterItem(const std::vector<AnyHashable>& items,
                                                        const AnyHashable& after) {
    requireItem(after, "insertion");
    requireNewItems(items);
    long index = 0;
    auto* s = sectionOf(after, &index);
    s->items.insert(s->items.begin() + index + 1, items.begin(), items.end());
}

void NSDiffableDataSourceSnapshot::deleteItems(const std::vector<AnyHashable>& items) {
    for (auto& s : sections_)
        std::erase_if(s.items, [&](const AnyHashable& i) { return std::find(items.begin(), items.end(), i) != items.end(); });
}

void NSDiffableDataSourceSnapshot::deleteAllItems() {
    sections_.clear();
    reloaded_.clear();
    reconfigured_.clear();
}

void NSDiffableDataSourceSnapshot::moveItemBeforeItem(const AnyHashable& item, const AnyHashable& before) {
    requireItem(item, "move");
    requireItem(before, "move");
    if (item == before) return;
    deleteItems({item});
    long index = 0;
    auto* s = sectionOf(before, &index);
    s->items.insert(s->items.begin() + index, item);
}

void NSDiffableDataSourceSnapshot::moveItemAfterItem(const AnyHashable& item, const AnyHashable& after) {
    requireItem(item, "move");
    requireItem(after, "move");
    if (item == after) return;
    deleteItems({item});
    long index = 0;
    auto* s = sectionOf(after, &index);
    s->items.insert(s->items.begin() + index + 1, item);
}

void NSDiffableDataSourceSnapshot::reloadItems(const std::vector<AnyHashable>& items) {
    for (const auto& i : items) {
        requireItem(i, "reload");
        reloaded_.push_back(i);
    }
}

void NSDiffableDataSourceSnapshot::reconfigureItems(const std::vector<AnyHashable>& items) {
    for (const auto& i : items) {
        requireItem(i, "reconfigure");
        reconfigured_.push_back(i);
    }
}

void NSDiffableDataSourceSnapshot::clearReloadMarks() {
    reloaded_.clear();
    reconfigured_.clear();
}

}  // namespace foundation
