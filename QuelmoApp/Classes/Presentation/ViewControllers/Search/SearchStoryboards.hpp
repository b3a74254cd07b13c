#pragma once
// The search entry's interface files: "SearchStoryboard_iPhone" (the tab, the
// container and the mask it embeds), "SearchMaskViewController" (the mask on
// its own, for the alert editor) and "MaskHeaderViewController" (the mask's
// header and the configuration block it embeds). Registered with the main
// bundle on first use. Main thread only.

#include <memory>
#include <string_view>

#include "Platform/UIKit/UIStoryboard.hpp"

namespace quelmoapp {

inline constexpr std::string_view searchStoryboardName = "SearchStoryboard_iPhone";
inline constexpr std::string_view searchViewControllerScene = "SearchViewController";
inline constexpr std::string_view searchContainerScene = "SearchContainerViewController";
inline constexpr std::string_view searchMaskScene = "SearchMaskViewController";
inline constexpr std::string_view searchMaskStoryboardName = "SearchMaskViewController";
inline constexpr std::string_view maskHeaderStoryboardName = "MaskHeaderViewController";
inline constexpr std::string_view searchMaskHeaderScene = "SearchMaskHeaderViewController";
inline constexpr std::string_view maskConfigurationScene = "MaskConfigurationViewController";

/// Registers the three storyboards once.
void registerSearchStoryboards();
/// "SearchStoryboard_iPhone", registered.
std::shared_ptr<uikit::UIStoryboard> searchStoryboard();
/// "MaskHeaderViewController", registered.
std::shared_ptr<uikit::UIStoryboard> maskHeaderStoryboard();

}  // namespace quelmoapp
