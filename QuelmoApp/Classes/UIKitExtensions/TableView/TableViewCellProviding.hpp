#pragma once
// Typed list items to table cells. A screen describes its cells once as
// providers; composites let items of several types share one table, `mapItems`
// adapts a provider to another item type, and nib providers register their nib
// on the first miss per table.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/UIKit/IndexPath.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITableViewDiffableDataSource.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/NibLoadedView.hpp"

namespace quelmoapp {

using TableCellPtr = std::shared_ptr<uikit::UITableViewCell>;

template <class ItemT>
class TableViewCellProviding {
public:
    using Item = ItemT;
    virtual ~TableViewCellProviding() = default;
    /// Never null.
    virtual TableCellPtr cell(uikit::UITableView& tableView, const uikit::IndexPath& indexPath, const Item& item) = 0;
};

/// A cell that shows an `ItemType` and needs a `Context` besides (in practice a delegate).
template <class C>
concept ItemConfigurableCell = requires(C& cell, const typename C::ItemType& item, const typename C::Context& context,
                                        const uikit::IndexPath& indexPath, uikit::UITableView& tableView) {
    cell.configure(item, context, indexPath, tableView);
};

namespace tableviewcellproviding_detail {
[[noreturn]] void failUnregisteredItemType(const std::type_info& type);
[[noreturn]] void failItemOfWrongType(const std::type_info& expected, const std::type_info& given);
/// A reusable cell for the identifier, registering the nib at the first miss; null when even that gives none.
TableCellPtr dequeueRegisteringNib(uikit::UITableView& tableView, const std::string& identifier,
                                   const std::shared_ptr<uikit::UINib>& nib);
}  // namespace tableviewcellproviding_detail

/// A type-erased provider: items are any values; `itemType` is the type it serves.
class AnyTableViewCellProvider : public TableViewCellProviding<std::any> {
public:
    using Callback = std::function<TableCellPtr(uikit::UITableView&, const uikit::IndexPath&, const std::any&)>;

    /// From a typed callback: the item is cast to `T` (a programming error when it is none).
    template <class T>
    static std::shared_ptr<AnyTableViewCellProvider> withCell(
        std::function<TableCellPtr(uikit::UITableView&, const uikit::IndexPath&, const T&)> typed) {
        return std::make_shared<AnyTableViewCellProvider>(
            typeid(T),
            [typed = std::move(typed)](uikit::UITableView& table, const uikit::IndexPath& path, const std::any& item) {
                const T* value = std::any_cast<T>(&item);
                if (!value) tableviewcellproviding_detail::failItemOfWrongType(typeid(T), item.type());
                return typed(table, path, *value);
            });
    }

    /// Around any provider: serves its `Item`.
    template <class P>
    requires std::is_base_of_v<TableViewCellProviding<typename P::Item>, P>
    static std::shared_ptr<AnyTableViewCellProvider> from(std::shared_ptr<P> provider) {
        using T = typename P::Item;
        if constexpr (std::is_same_v<T, std::any>) {
            return std::make_shared<AnyTableViewCellProvider>(
                provider->itemTypeOfProvider(),
                [provider](uikit::UITableView& table, const uikit::IndexPath& path, const std::any& item) {
                    return provider->cell(table, path, item);
                });
        } else {
            return withCell<T>([provider](uikit::UITableView& table, const uikit::IndexPath& path, const T& item) {
                return provider->cell(table, path, item);
            });
        }
    }

    /// Picks among the providers by the item's exact dynamic type; the later of two for one type wins.
    static std::shared_ptr<AnyTableViewCellProvider> composite(
        const std::vector<std::shared_ptr<AnyTableViewCellProvider>>& providers);

    /// A nib provider for a cell that configures itself with the given context.
    template <class C>
    requires ItemConfigurableCell<C>
    static std::shared_ptr<AnyTableViewCellProvider> selfConfiguredNibLoaded(typename C::Context context);

    AnyTableViewCellProvider(std::type_index itemType, Callback cell) : cell_(std::move(cell)), itemType_(itemType) {}

    std::type_index itemType() const { return itemType_; }
    std::type_index itemTypeOfProvider() const { return itemType_; }
    TableCellPtr cell(uikit::UITableView& tableView, const uikit::IndexPath& indexPath, const std::any& item) override {
        return cell_(tableView, indexPath, item);
    }

private:
    Callback cell_;
    std::type_index itemType_;
};

struct TableViewCellProviders {
    TableViewCellProviders() = delete;

    /// Serves `Item` through a provider of the mapped type.
    template <class ItemT, class Mapped>
    class Map : public TableViewCellProviding<ItemT> {
    public:
        template <class P>
        Map(std::shared_ptr<P> provider, std::function<Mapped(const ItemT&)> transform)
            : transform_(std::move(transform)),
              cell_(
                  [provider = std::move(provider)](uikit::UITableView& table, const uikit::IndexPath& path,
                                                   const Mapped& item) { return provider->cell(table, path, item); }) {}

        TableCellPtr cell(uikit::UITableView& tableView, const uikit::IndexPath& indexPath,
                          const ItemT& item) override {
            return cell_(tableView, indexPath, transform_(item));
        }

    private:
        std::function<Mapped(const ItemT&)> transform_;
        std::function<TableCellPtr(uikit::UITableView&, const uikit::IndexPath&, const Mapped&)> cell_;
    };

    /// Cells of class `C` from its nib, dequeued under the class name.
    template <class ItemT>
    class NibLoaded : public TableViewCellProviding<ItemT> {
    public:
        template <class C>
        using Configurator = std::function<void(C&, const ItemT&, const uikit::IndexPath&, uikit::UITableView&)>;

        template <class C>
        requires std::is_base_of_v<uikit::UITableViewCell, C> && std::is_base_of_v<NibLoadedView, C>
        static std::shared_ptr<NibLoaded> make(Configurator<C> configurator) {
            return std::shared_ptr<NibLoaded>(new NibLoaded(
                cellregistration::reuseIdentifier<C>(), nibOf<C>(),
                [configurator = std::move(configurator)](uikit::UITableViewCell& cell, const ItemT& item,
                                                         const uikit::IndexPath& path, uikit::UITableView& table) {
                    auto* typed = dynamic_cast<C*>(&cell);
                    if (!typed) tableviewcellproviding_detail::failItemOfWrongType(typeid(C), typeid(cell));
                    configurator(*typed, item, path, table);
                }));
        }

        /// A cell that configures itself with the item and the given context.
        template <class C>
        requires ItemConfigurableCell<C> && std::is_same_v<typename C::ItemType, ItemT>
        static std::shared_ptr<NibLoaded> make(typename C::Context context) {
            return make<C>(
                Configurator<C>([context = std::move(context)](C& cell, const ItemT& item, const uikit::IndexPath& path,
                                                               uikit::UITableView& table) {
                    cell.configure(item, context, path, table);
                }));
        }

        TableCellPtr cell(uikit::UITableView& tableView, const uikit::IndexPath& indexPath,
                          const ItemT& item) override {
            auto cell = tableviewcellproviding_detail::dequeueRegisteringNib(tableView, cellType_, nib_);
            if (!cell) return std::make_shared<uikit::UITableViewCell>();
            configure_(*cell, item, indexPath, tableView);
            return cell;
        }

    private:
        using Configure =
            std::function<void(uikit::UITableViewCell&, const ItemT&, const uikit::IndexPath&, uikit::UITableView&)>;
        NibLoaded(std::string cellType, std::shared_ptr<uikit::UINib> nib, Configure configure)
            : cellType_(std::move(cellType)), nib_(std::move(nib)), configure_(std::move(configure)) {}

        std::string cellType_;
        std::shared_ptr<uikit::UINib> nib_;
        Configure configure_;
    };
};

template <class C>
requires ItemConfigurableCell<C> std::shared_ptr<AnyTableViewCellProvider>
AnyTableViewCellProvider::selfConfiguredNibLoaded(typename C::Context context) {
    return from(TableViewCellProviders::NibLoaded<typename C::ItemType>::template make<C>(std::move(context)));
}

/// The provider over items of type `T`, through `transform`.
template <class T, class P>
std::shared_ptr<TableViewCellProviders::Map<T, typename P::Item>> mapItems(
    std::shared_ptr<P> provider, std::function<typename P::Item(const T&)> transform) {
    return std::make_shared<TableViewCellProviders::Map<T, typename P::Item>>(std::move(provider),
                                                                              std::move(transform));
}

/// A diffable data source whose cells come from a provider of its item identifiers.
template <class P>
requires std::is_base_of_v<TableViewCellProviding<foundation::AnyHashable>, P>
    std::shared_ptr<uikit::UITableViewDiffableDataSource> makeDiffableDataSource(
        const std::shared_ptr<uikit::UITableView>& tableView, std::shared_ptr<P> cellProvider) {
    return uikit::UITableViewDiffableDataSource::create(
        tableView, [cellProvider = std::move(cellProvider)](uikit::UITableView& table, const uikit::IndexPath& path,
                                                            const foundation::AnyHashable& item) {
            return cellProvider->cell(table, path, item);
        });
}

}  // namespace quelmoapp
