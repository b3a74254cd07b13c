#pragma once
// Sections of items by identifier, as a plain value. Identifiers are unique
// across the snapshot; adding one twice raises NSInternalInconsistencyException.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/AnyHashable.hpp"

namespace foundation {

class NSDiffableDataSourceSnapshot {
public:
    long numberOfSections() const { return static_cast<long>(sections_.size()); }
    long numberOfItems() const;
    long numberOfItemsInSection(const AnyHashable& section) const;
    std::vector<AnyHashable> sectionIdentifiers() const;
    std::vector<AnyHashable> itemIdentifiers() const;
    std::vector<AnyHashable> itemIdentifiersInSection(const AnyHashable& section) const;
    std::optional<AnyHashable> sectionIdentifierForSectionContainingItem(const AnyHashable& item) const;
    std::optional<long> indexOfItem(const AnyHashable& item) const;
    std::optional<long> indexOfSection(const AnyHashable& section) const;
    /// The section and index of an item, for the data sources' look-ups.
    std::optional<std::pair<long, long>> positionOfItem(const AnyHashable& item) const;

    void appendSections(const std::vector<AnyHashable>& sections);
    void insertSectionsBeforeSection(const std::vector<AnyHashable>& sections, const AnyHashable& before);
    void deleteSections(const std::vector<AnyHashable>& sections);
    /// To the last section, or to `section`.
    void appendItems(const std::vector<AnyHashable>& items, const std::optional<AnyHashable>& section = std::nullopt);
    void insertItemsBeforeItem(const std::vector<AnyHashable>& items, const AnyHashable& before);
    void insertItemsAfterItem(const std::vector<AnyHashable>& items, const AnyHashable& after);
    void deleteItems(const std::vector<AnyHashable>& items);
    void deleteAllItems();
    void moveItemBeforeItem(const AnyHashable& item, const AnyHashable& before);
    void moveItemAfterItem(const AnyHashable& item, const AnyHashable& after);
    /// Marks items whose cells must be asked for again on the next apply.
    void reloadItems(const std::vector<AnyHashable>& items);
    /// Marks items whose existing cells are configured again on the next apply.
    void reconfigureItems(const std::vector<AnyHashable>& items);
    const std::vector<AnyHashable>& reloadedItemIdentifiers() const { return reloaded_; }
    const std::vector<AnyHashable>& reconfiguredItemIdentifiers() const { return reconfigured_; }
    /// Forgets the reload marks (an applied snapshot keeps none).
    void clearReloadMarks();

private:
    struct Section {
        AnyHashable identifier;
        std::vector<AnyHashable> items;
    };
    Section* sectionOf(const AnyHashable& item, long* index);
    const Section* sectionOf(const AnyHashable& item, long* index) const;
    void requireNewItems(const std::vector<AnyHashable>& items) const;
    void requireItem(const AnyHashable& item, const char* what) const;
    std::vector<Section> sections_;
    std::vector<AnyHashable> reloaded_;
    std::vector<AnyHashable> reconfigured_;
};

}  // namespace foundation
