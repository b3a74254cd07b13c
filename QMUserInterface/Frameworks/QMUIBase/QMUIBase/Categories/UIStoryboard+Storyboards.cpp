/*
 * Maps storyboard cases to raw values and file names, and turns C++ types into the bare names that
 * the header's templates use as identifiers. A storyboard is found by going from case to raw value
 * to file name to bundle. A typed load goes from typeid through bareTypeName to the platform, and
 * ends in one of the two fatal stops when the cast fails.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIStoryboard+Storyboards.hpp"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "Modules/QMUtils/Sources/QMUtils/String+Additions.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace qmuibase {

namespace {

// Both stops point at a defect of the shipped resources, named by the file that finds it.
constexpr std::string_view storyboardHelpersSourceFile = "QMUIBase/UIStoryboard+Storyboards";

// Both directions of the raw value lookup scan this table. A new case needs a row here and a
// higher array count; without a row its raw value is empty.
constexpr std::array<std::pair<Storyboard, std::string_view>, 4> storyboardRawValues{{
    {Storyboard::splashScreen, "splashScreen"},
    {Storyboard::gradientActivityIndicator, "gradientActivityIndicator"},
    {Storyboard::navigationTabBar, "navigationTabBar"},
    {Storyboard::objectPreview, "objectPreview"},
}};

}  // namespace

std::string_view rawValue(Storyboard storyboard) {
    for (const auto& [value, text] : storyboardRawValues) {
        if (value == storyboard) return text;
    }
    return {};
}

std::optional<Storyboard> storyboardFromRawValue(std::string_view rawValue) {
    for (const auto& [value, text] : storyboardRawValues) {
        if (text == rawValue) return value;
    }
    return std::nullopt;
}

std::string filename(Storyboard storyboard) {
    // navigationTabBar gives "QMANavigationTabBarStoryboard".
    return "QMA" + qmutils::capitalizedFirstLetter(rawValue(storyboard)) + "Storyboard";
}

std::string bareTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    // Template arguments go first because they may contain "::" themselves: a::Box<b::Item>
    // becomes a::Box and then Box, while cutting at the last "::" first would leave "Item>".
    if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
    if (auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

std::shared_ptr<uikit::UIStoryboard> storyboard(Storyboard storyboard,
                                                const std::shared_ptr<foundation::Bundle>& bundle) {
    return uikit::UIStoryboard::storyboardWithName(filename(storyboard),
                                                   bundle ? bundle : foundation::Bundle::mainBundle());
}

void failedToInstantiateViewController(const std::string& identifier) {
    foundation::fatalError("Couldnt instantiate view controller with identifier " + identifier + ": file " +
                           std::string(storyboardHelpersSourceFile));
}

void failedToLoadView(const std::string& typeName) {
    foundation::fatalError("Could not load view with type " + typeName + ": file " +
                           std::string(storyboardHelpersSourceFile));
}

std::vector<std::shared_ptr<foundation::NSObject>> topLevelObjectsOfNib(
    const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle) {
    return uikit::UINib::nibWithName(name, bundle ? bundle : foundation::Bundle::mainBundle())
        ->instantiateWithOwner(nullptr);
}

}  // namespace qmuibase
