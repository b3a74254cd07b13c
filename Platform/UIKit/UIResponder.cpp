#include "Platform/UIKit/UIResponder.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIViewHostInternal.hpp"

namespace uikit {

namespace {

struct FirstResponderState {
    std::weak_ptr<UIResponder> current;
    int transferring = 0;           // an old responder resigns while a new one takes over
    int forced = 0;                 // endEditing(true) is resigning
    void (*didChange)() = nullptr;  // the keyboard's, once a window exists
};

FirstResponderState& firstResponderState() {
    static auto* state = new FirstResponderState();
    return *state;
}

void firstResponderDidChange() {
    if (auto didChange = firstResponderState().didChange) didChange();
}

}  // namespace

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return firstResponderState().current.lock(); }

bool UIResponder::isFirstResponder() const { return firstResponderState().current.lock().get() == this; }

bool UIResponder::isForcedResignation() { return firstResponderState().forced > 0; }

bool UIResponder::becomeFirstResponder() {
    foundation::dispatchPreconditionOnMain("UIResponder.becomeFirstResponder");
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !responderWindow()) return false;
    auto& state = firstResponderState();
    if (auto old = state.current.lock()) {
        if (!isForcedResignation() && !old->canResignFirstResponder()) return false;
        ++state.transferring;
        bool resigned = old->resignFirstResponder();
        --state.transferring;
        if (!resigned || state.current.lock() == old) return false;
    }
    auto self = shared_from_this();
    state.current = self;
    didBecomeFirstResponder();
    firstResponderDidChange();
    return isFirstResponder();
}

bool UIResponder::resignFirstResponder() {
    foundation::dispatchPreconditionOnMain("UIResponder.resignFirstResponder");
    if (!isFirstResponder()) return true;
    if (!isForcedResignation() && !canResignFirstResponder()) return false;
    auto keep = shared_from_this();
    firstResponderState().current.reset();
    didResignFirstResponder();
    if (firstResponderState().transferring == 0) firstResponderDidChange();
    return true;
}

void UIResponder::reloadInputViews() {
    if (isFirstResponder()) firstResponderDidChange();
}

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

bool UIResponder::canPerformAction(std::string_view, const std::shared_ptr<foundation::NSObject>&) const {
    return false;
}

bool UIResponder::performStandardEditAction(std::string_view action,
                                            const std::shared_ptr<foundation::NSObject>& sender) {
    if (action == UIResponderStandardEditActionCut) {
        cut(sender);
    } else if (action == UIResponderStandardEditActionCopy) {
        copy(sender);
    } else if (action == UIResponderStandardEditActionPaste) {
        paste(sender);
    } else if (action == UIResponderStandardEditActionSelect) {
        select(sender);
    } else if (action == UIResponderStandardEditActionSelectAll) {
        selectAll(sender);
    } else {
        return false;
    }
    return true;
}

// ---- what hosts responders ----

void detail::setFirstResponderDidChangeHandler(void (*handler)()) { firstResponderState().didChange = handler; }

bool detail::resignFirstResponderForcibly(UIResponder& responder) {
    auto& state = firstResponderState();
    ++state.forced;
    bool resigned = responder.resignFirstResponder();
    --state.forced;
    return resigned;
}

}  // namespace uikit
