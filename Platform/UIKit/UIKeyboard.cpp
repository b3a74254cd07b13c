#include "Platform/UIKit/UIKeyboard.hpp"

#include <any>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

namespace {

struct KeyboardState {
    bool visible = false;
    CGFloat height = 0;
    std::uint64_t generation = 0;  // a newer move makes the pending did-notification stale
};

KeyboardState& keyboardState() {
    static auto* state = new KeyboardState();
    return *state;
}

/// The keyboard height the responder asks for; 0 for none.
CGFloat keyboardHeightFor(const std::shared_ptr<UIResponder>& responder) {
    if (!responder) return 0;
    auto input = responder->inputView();
    if (!input && !dynamic_cast<UIKeyInput*>(responder.get())) return 0;
    CGFloat height = input ? input->frame().height() : UIKeyboardHeight;
    if (auto accessory = responder->inputAccessoryView()) {
        auto size = accessory->frame().size;
        height += size.height > 0 ? size.height : accessory->intrinsicContentSize().height;
    }
    return std::max<CGFloat>(height, 1);
}

CGRect keyboardFrameOfHeight(CGFloat height, bool shown) {
    auto screen = UIScreen::mainScreen().bounds();
    return {0, shown ? screen.height() - height : screen.height(), screen.width(), height};
}

void postKeyboardNotification(std::string_view name, CGRect begin, CGRect end) {
    foundation::NotificationUserInfo info{
        {std::string(UIKeyboardFrameBeginUserInfoKey), begin},
        {std::string(UIKeyboardFrameEndUserInfoKey), end},
        {std::string(UIKeyboardAnimationDurationUserInfoKey), static_cast<double>(UIKitTimings::keyboard)},
        {std::string(UIKeyboardAnimationCurveUserInfoKey), UIKeyboardAnimationCurve},
        {std::string(UIKeyboardIsLocalUserInfoKey), true},
    };
    foundation::NotificationCenter::defaultCenter()->post(std::string(name), nullptr, std::move(info));
}

}  // namespace

bool UIKeyboard::isVisible() { return keyboardState().visible; }

CGRect UIKeyboard::frame() {
    const auto& state = keyboardState();
    return state.visible ? keyboardFrameOfHeight(state.height, true) : CGRect{};
}

void UIKeyboard::update() {
    foundation::dispatchPreconditionOnMain("UIKeyboard.update");
    auto& state = keyboardState();
    CGFloat wanted = keyboardHeightFor(UIResponder::currentFirstResponder());
    bool show = wanted > 0;
    if (show == state.visible && (!show || wanted == state.height)) return;
    CGRect begin = state.visible ? keyboardFrameOfHeight(state.height, true) : keyboardFrameOfHeight(wanted, false);
    CGRect end = show ? keyboardFrameOfHeight(wanted, true) : keyboardFrameOfHeight(state.height, false);
    state.visible = show;
    if (show) state.height = wanted;
    auto generation = ++state.generation;
    postKeyboardNotification(show ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, begin, end);
    detail::beginUIWork();
    foundation::DispatchQueue::main()->asyncAfter(UIKitTimings::keyboard, [generation, show, begin, end] {
        detail::endUIWork();
        // A later move supersedes this one: only its own did-notification comes.
        if (keyboardState().generation != generation) return;
        postKeyboardNotification(show ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, begin, end);
    });
}

}  // namespace uikit
