#pragma once
// The application's named storyboards, and the names by which controllers and
// views are found in interface files: a type's own name, without namespace.

#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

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

}  // namespace qmuibase
