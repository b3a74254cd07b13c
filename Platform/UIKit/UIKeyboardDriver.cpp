#include "Platform/UIKit/UIKeyboardDriver.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/Text.hpp"

namespace uikit {

UIKeyInput* UIKeyboardDriver::textInput() {
    foundation::dispatchPreconditionOnMain("UIKeyboardDriver");
    return dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get());
}

bool UIKeyboardDriver::type(std::string_view text) {
    foundation::dispatchPreconditionOnMain("UIKeyboardDriver.type");
    for (const auto& character : foundation::characters(text)) {
        // Each key may move first responder (a return, a delegate): ask again every time.
        auto keep = UIResponder::currentFirstResponder();
        auto* input = textInput();
        if (!input) return false;
        input->insertText(character);
    }
    return true;
}

bool UIKeyboardDriver::paste(std::string_view text) {
    foundation::dispatchPreconditionOnMain("UIKeyboardDriver.paste");
    auto keep = UIResponder::currentFirstResponder();
    auto* input = textInput();
    if (!input) return false;
    input->insertText(std::string(text));
    return true;
}

bool UIKeyboardDriver::deleteBackward(int times) {
    foundation::dispatchPreconditionOnMain("UIKeyboardDriver.deleteBackward");
    for (int i = 0; i < times; ++i) {
        auto keep = UIResponder::currentFirstResponder();
        auto* input = textInput();
        if (!input) return false;
        input->deleteBackward();
    }
    return true;
}

bool UIKeyboardDriver::pressReturn() {
    foundation::dispatchPreconditionOnMain("UIKeyboardDriver.pressReturn");
    auto keep = UIResponder::currentFirstResponder();
    auto* input = textInput();
    if (!input) return false;
    input->insertText("\n");
    return true;
}

}  // namespace uikit
