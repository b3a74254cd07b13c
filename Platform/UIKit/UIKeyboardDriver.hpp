#pragma once
// A person at the keyboard, for tests and the host: input goes to the first
// responder when it takes text (UIKeyInput), through the same path as the
// keyboard's, so delegates see every change. Typing sends one user-perceived
// character (grapheme) at a time, exactly as given; a paste is one change;
// return is the return key. Each answers false when no first responder takes
// text. Main thread only.

#include <memory>
#include <string_view>

#include "Platform/UIKit/UIResponder.hpp"

namespace uikit {

class UIKeyboardDriver {
public:
    bool type(std::string_view text);
    bool paste(std::string_view text);
    bool deleteBackward(int times = 1);
    bool pressReturn();
    /// The first responder when it takes text.
    static UIKeyInput* textInput();
};

}  // namespace uikit
