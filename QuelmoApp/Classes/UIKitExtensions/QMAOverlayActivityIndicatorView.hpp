#pragma once
// The one process-wide loading box: it blocks the key window from `show` until
// `hide()`, also when the box sits in another view. Showing again replaces it.

#include <optional>
#include <string>

#include "Platform/UIKit/UIView.hpp"

namespace quelmoapp {

class QMAOverlayActivityIndicatorView {
public:
    /// Over the key window; without one, logs "No main window." and shows nothing.
    static void show();
    static void showWith(const std::string& loadingText);
    static void showIn(const uikit::UIViewPtr& view);
    static void show(const uikit::UIViewPtr& view, const std::optional<std::string>& loadingText);
    static void hide();

    static uikit::UIViewPtr overlay();
    static uikit::UIViewPtr overlayTarget();
    static std::optional<std::string> loadingText();
};

}  // namespace quelmoapp
