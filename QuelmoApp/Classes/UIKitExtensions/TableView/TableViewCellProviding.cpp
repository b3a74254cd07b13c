/*
 * Finds the cell provider for an item by its runtime type and dequeues nib cells. The composite
 * copies its providers into a map that its callback owns, so later changes to the caller's list
 * have no effect. Items or cells of an unexpected type end in a fatal error.
 */
#include "QuelmoApp/Classes/UIKitExtensions/TableView/TableViewCellProviding.hpp"

namespace quelmoapp {

namespace tableviewcellproviding_detail {

void failUnregisteredItemType(const std::type_info& type) {
    foundation::fatalError("Trying to get a cell provider for type " + cellregistration::classNameOfType(type) +
                           " which is not registered");
}

void failItemOfWrongType(const std::type_info& expected, const std::type_info& given) {
    foundation::fatalError("A cell provider for " + cellregistration::classNameOfType(expected) + " was given a " +
                           cellregistration::classNameOfType(given));
}

TableCellPtr dequeueRegisteringNib(uikit::UITableView& tableView, const std::string& identifier,
                                   const std::shared_ptr<uikit::UINib>& nib) {
    if (auto cell = tableView.dequeueReusableCell(identifier)) return cell;
    // A table has no cell to give for an identifier it does not know. Once the nib is registered,
    // the second dequeue can create one from it.
    tableView.registerNib(nib, identifier);
    return tableView.dequeueReusableCell(identifier);
}

}  // namespace tableviewcellproviding_detail

std::shared_ptr<AnyTableViewCellProvider> AnyTableViewCellProvider::composite(
    const std::vector<std::shared_ptr<AnyTableViewCellProvider>>& providers) {
    std::map<std::type_index, std::shared_ptr<AnyTableViewCellProvider>> byType;
    // insert_or_assign replaces an earlier entry for the same type, where a plain insert would
    // keep the first.
    for (const auto& provider : providers) byType.insert_or_assign(provider->itemType(), from(provider));
    return std::make_shared<AnyTableViewCellProvider>(
        typeid(std::any), [byType = std::move(byType)](uikit::UITableView& tableView, const uikit::IndexPath& indexPath,
                                                       const std::any& item) {
            auto found = byType.find(std::type_index(item.type()));
            // This call does not return, so the end iterator is not dereferenced below. An empty
            // std::any is looked up as type void.
            if (found == byType.end()) tableviewcellproviding_detail::failUnregisteredItemType(item.type());
            return found->second->cell(tableView, indexPath, item);
        });
}

}  // namespace quelmoapp
