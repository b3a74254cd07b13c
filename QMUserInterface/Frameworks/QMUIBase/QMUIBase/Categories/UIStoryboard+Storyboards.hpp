#pragma once
// The application's named storyboards, and the names by which controllers and
// views are found in interface files: a type's own name, without namespace.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuibase {

/// The application's storyboards, in this order.
enum class Storyboard { splashScreen, gradientActivityIndicator, navigationTabBar, objectPreview };

std::string_view rawValue(Storyboard storyboard);
/// None for a text that is none of the four raw values.
std::optional<Storyboard> storyboardFromRawValue(std::string_view rawValue);
/// "QMA", the raw value with its first letter upper-cased, "Storyboard".
std::string filename(Storyboard storyboard);

/// The bare name of a type as the platform describes it: without namespace or template arguments.
std::string bareTypeName(const std::type_info& type);

/// A controller's storyboard identifier and a view's nib name: the type's own name.
template <class T>
std::string storyboardIdentifier() {
    return bareTypeName(typeid(T));
}
template <class T>
std::string xibIdentifier() {
    return bareTypeName(typeid(T));
}

/// The storyboard of the case in the bundle (the main bundle when null). A storyboard the
/// bundle lacks raises the platform's NSInvalidArgumentException.
std::shared_ptr<uikit::UIStoryboard> storyboard(Storyboard storyboard,
                                                const std::shared_ptr<foundation::Bundle>& bundle = nullptr);

/// Stops the program: the shipped storyboard's controller is not of the type asked for.
[[noreturn]] void failedToInstantiateViewController(const std::string& identifier);
/// Stops the program: the shipped nib yields no view of the type asked for.
[[noreturn]] void failedToLoadView(const std::string& typeName);

/// The controller whose identifier is T's name, as a T. An identifier the storyboard does not
/// know raises the platform's exception first; a controller of another type stops the program.
template <class T>
std::shared_ptr<T> instantiateViewController(uikit::UIStoryboard& storyboard) {
    const auto identifier = storyboardIdentifier<T>();
    auto typed = std::dynamic_pointer_cast<T>(storyboard.instantiateViewControllerWithIdentifier(identifier));
    if (!typed) failedToInstantiateViewController(identifier);
    return typed;
}

/// The first top-level object of the nib named after T (no owner), as a T; the main bundle
/// when null. A missing nib raises the platform's exception first; no object, or one of
/// another type, stops the program.
std::vector<std::shared_ptr<foundation::NSObject>> topLevelObjectsOfNib(
    const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle);

template <class T>
std::shared_ptr<T> loadView(const std::shared_ptr<foundation::Bundle>& bundle = nullptr) {
    const auto name = xibIdentifier<T>();
    auto objects = topLevelObjectsOfNib(name, bundle);
    std::shared_ptr<T> view = objects.empty() ? nullptr : std::dynamic_pointer_cast<T>(objects.front());
    if (!view) failedToLoadView(name);
    return view;
}

}  // namespace qmuibase
