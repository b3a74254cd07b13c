#pragma once
// The delivery of touches: hit testing, the recognizers of a touch sequence
// (the rules between them live with the recognizers), then the views.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIEvent.hpp"

namespace uikit {

class UIWindow;

class UIEventDispatch {
public:
    /// Delivers the changed touches (their phase set) of `event`, whose
    /// allTouches are the touches down or changing now. Began touches are hit-tested here.
    static void deliver(const std::shared_ptr<UIWindow>& window, const UITouchSet& changed, UIEvent& event);
};

}  // namespace uikit
