#pragma once
// The interface files of the view-controller resource bundle (the location
// suggestion storyboard and the nibs of its cells and tags), registered on
// first use, and the small lookups the screens built from them share.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view qmuiVCGeoAreaSuggestionStoryboardName = "QMUIVCGeoAreaSuggestion";
inline constexpr std::string_view qmuiVCTagBarCellNibName = "QMUIVCTagBarCell";
inline constexpr std::string_view qmuiVCGeoAreaSuggestionCellNibName = "QMUIVCGeoAreaSuggestionCell";
inline constexpr std::string_view qmuiVCGeoAreaCurrentLocationCellNibName = "QMUIVCGeoAreaCurrentLocationCell";

/// The bundle the library's interface files are registered with and loaded from: the resource
/// bundle, else the main bundle. The interface files are builders in code, so a missing resource
/// bundle costs only its images and descriptions, never a screen.
std::shared_ptr<foundation::Bundle> viewControllersInterfaceBundle();
/// The registry path of viewControllersInterfaceBundle (empty without any bundle).
std::string viewControllersInterfaceBundlePath();
/// The image `name` of the resource bundle; null when the bundle or the image is missing.
uikit::UIImagePtr viewControllersResourceImage(std::string_view name);
/// Registers the storyboard and the nibs with the bundle, once per process.
void registerViewControllersInterfaceFiles();
/// The main bundle's text of `key` from its default table; the key itself without a main bundle.
std::string viewControllersLocalized(std::string_view key);
/// The main bundle's text of `key`, empty by default.
std::string geoAreaSuggestionLocalizedString(std::string_view key);

}  // namespace qmuiviewcontrollers
