#pragma once
// What the recognizers of one touch sequence share with the delivery of its
// touches (UIEventDispatch.cpp): the sequence's arena and the state tests.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIGestureRecognizer.hpp"

namespace uikit::detail {

/// The touch sequence under way: its recognizers, its touches (and whether a
/// recognizer took each from its view), and the event being delivered.
struct GestureArena {
    struct TouchEntry {
        std::shared_ptr<UITouch> touch;
        bool cancelledInView = false;
    };
    bool active = false;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    std::vector<TouchEntry> touches;
    UIEvent* event = nullptr;
};

GestureArena& gestureArena();

/// A recognizer between began and its end, and one that waits for its reset.
inline bool gestureStateIsRunning(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::began || s == UIGestureRecognizerState::changed;
}

inline bool gestureStateIsFinished(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::ended || s == UIGestureRecognizerState::cancelled ||
           s == UIGestureRecognizerState::failed;
}

/// The mean window location of `touches`; zero for none.
CGPoint centroidOfTouches(const UITouchSet& touches);

}  // namespace uikit::detail
