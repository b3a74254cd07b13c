#pragma once
// The delivery of touches: hit testing, the recognizers of a touch sequence
// and the rules between them (see UIGestureRecognizer.hpp), then the views.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"

namespace uikit {

class UIEventDispatch {
public:
    /// Delivers the changed touches (their phase set) of `event`, whose
    /// allTouches are the touches down or changing now. Began touches are hit-tested here.
    static void deliver(const std::shared_ptr<UIWindow>& window, const UITouchSet& changed, UIEvent& event);
    /// Applies the rules to a recognizer's move from its current state.
    static void changeState(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);
    /// The recognizer's view left or the recognizer was disabled: cancel or fail it.
    static void abandon(UIGestureRecognizer& recognizer);
};

}  // namespace uikit
