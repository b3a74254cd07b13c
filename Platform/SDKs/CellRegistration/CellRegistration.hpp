#pragma once
// Registration and dequeue of table and collection views by class. A view
// class adopts `Reusable` (its reuse identifier is its class name) and, when
// it is laid out in a nib, `NibLoadable` (its nib bears its class name, in the
// main bundle); `NibReusable` is both. A class may name them otherwise with
// static `defaultReuseIdentifier()`, `defaultNibName()` and `nibBundle()`.
//
// Registering a nib-loadable class registers its nib; any other class is
// registered as a class. A typed dequeue of an identifier whose cell is not
// of the asked class, or that nothing was registered for, is a programming
// error and stops the program with a message.

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/IndexPath.hpp"
#include "Platform/UIKit/UICollectionView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace cellregistration {

/// Adopted by views dequeued under their class name.
struct Reusable {};
/// Adopted by views laid out in a nib named after their class.
struct NibLoadable {};
struct NibReusable : Reusable, NibLoadable {};

/// The name a class goes by: the one it is registered under in the class
/// registry, else its C++ name without namespaces or template arguments.
std::string classNameOfType(const std::type_info& type);

template <class T>
std::string reuseIdentifier() {
    if constexpr (requires {
                      { T::defaultReuseIdentifier() } -> std::convertible_to<std::string>;
                  }) {
        return std::string(T::defaultReuseIdentifier());
    } else {
        return classNameOfType(typeid(T));
    }
}

template <class T>
std::string nibName() {
    if constexpr (requires {
                      { T::defaultNibName() } -> std::convertible_to<std::string>;
                  }) {
        return std::string(T::defaultNibName());
    } else {
        return classNameOfType(typeid(T));
    }
}

/// The class's nib in its bundle (the main bundle unless it names one).
template <class T>
std::shared_ptr<uikit::UINib> nib() {
    std::shared_ptr<foundation::Bundle> bundle;
    if constexpr (requires {
                      { T::nibBundle() } -> std::convertible_to<std::shared_ptr<foundation::Bundle>>;
                  }) {
        bundle = T::nibBundle();
    }
    return uikit::UINib::nibWithName(nibName<T>(), bundle);
}

namespace detail {
[[noreturn]] void failTypedDequeue(const std::string& what, const std::string& identifier,
                                   const std::string& expectedClass);
std::shared_ptr<foundation::NSObject> firstTopLevelObjectOfNib(
    const std::shared_ptr<uikit::UINib>& nib, const std::shared_ptr<foundation::NSObject>& owner,
    bool (*matches)(const foundation::NSObject&), const std::string& expectedClass);
}  // namespace detail

/// A new view from the class's nib: its first top-level object of that class,
/// after awakeFromNib; a nib without one is a programming error.
template <class View>
std::shared_ptr<View> loadFromNib(const std::shared_ptr<foundation::NSObject>& owner = nullptr) {
    static_assert(std::is_base_of_v<NibLoadable, View>, "loadFromNib needs a NibLoadable class");
    auto object = detail::firstTopLevelObjectOfNib(
        nib<View>(), owner, [](const foundation::NSObject& o) { return dynamic_cast<const View*>(&o) != nullptr; },
        classNameOfType(typeid(View)));
    return std::dynamic_pointer_cast<View>(object);
}

// ---- tables ----

template <class Cell>
void registerCell(uikit::UITableView& tableView) {
    static_assert(std::is_base_of_v<uikit::UITableViewCell, Cell>, "table cells derive from UITableViewCell");
    if constexpr (std::is_base_of_v<NibLoadable, Cell>)
        tableView.registerNib(nib<Cell>(), reuseIdentifier<Cell>());
    else
        tableView.registerClass<Cell>(reuseIdentifier<Cell>());
}

template <class View>
void registerHeaderFooterView(uikit::UITableView& tableView) {
    static_assert(std::is_base_of_v<uikit::UITableViewHeaderFooterView, View>,
                  "header and footer views derive from UITableViewHeaderFooterView");
    if constexpr (std::is_base_of_v<NibLoadable, View>)
        tableView.registerNibForHeaderFooterViewReuseIdentifier(nib<View>(), reuseIdentifier<View>());
    else
        tableView.registerHeaderFooterClass<View>(reuseIdentifier<View>());
}

template <class Cell>
std::shared_ptr<Cell> dequeueReusableCell(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    auto identifier = reuseIdentifier<Cell>();
    auto cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCell(identifier, indexPath));
    if (!cell) detail::failTypedDequeue("cell", identifier, classNameOfType(typeid(Cell)));
    return cell;
}

template <class View>
std::shared_ptr<View> dequeueReusableHeaderFooterView(uikit::UITableView& tableView) {
    auto identifier = reuseIdentifier<View>();
    auto view =
        std::dynamic_pointer_cast<View>(tableView.dequeueReusableHeaderFooterViewWithIdentifier(identifier));
    if (!view) detail::failTypedDequeue("header or footer view", identifier, classNameOfType(typeid(View)));
    return view;
}

// ---- collections ----

template <class Cell>
void registerCell(uikit::UICollectionView& collectionView) {
    static_assert(std::is_base_of_v<uikit::UICollectionViewCell, Cell>,
                  "collection cells derive from UICollectionViewCell");
    if constexpr (std::is_base_of_v<NibLoadable, Cell>)
        collectionView.registerNib(nib<Cell>(), reuseIdentifier<Cell>());
    else
        collectionView.registerClass<Cell>(reuseIdentifier<Cell>());
}

template <class Cell>
std::shared_ptr<Cell> dequeueReusableCell(uikit::UICollectionView& collectionView,
                                          const uikit::IndexPath& indexPath) {
    auto identifier = reuseIdentifier<Cell>();
    auto cell = std::dynamic_pointer_cast<Cell>(collectionView.dequeueReusableCell(identifier, indexPath));
    if (!cell) detail::failTypedDequeue("cell", identifier, classNameOfType(typeid(Cell)));
    return cell;
}

}  // namespace cellregistration
