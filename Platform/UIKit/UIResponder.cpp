#include "Platform/UIKit/UIResponder.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

namespace {

struct FirstResponderState {
    std::weak_ptr<UIResponder> current;
    int transferring = 0;  // an old responder resigns while a new one takes over
    int forced = 0;        // endEditing(true) is resigning
};

FirstResponderState& firstResponderState() {
    static auto* state = new FirstResponderState();
    return *state;
}

void requireMainForResponder(const char* what) {
    foundation::dispatchPreconditionOnMain(std::string("UIResponder.") + what);
}

}  // namespace

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return firstResponderState().current.lock(); }

bool UIResponder::isFirstResponder() const { return firstResponderState().current.lock().get() == this; }

bool UIResponder::isForcedResignation() { return firstResponderState().forced > 0; }

bool UIResponder::becomeFirstResponder() {
    requireMainForResponder("becomeFirstResponder");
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
    UIKeyboard::update();
    return isFirstResponder();
}

bool UIResponder::resignFirstResponder() {
    requireMainForResponder("resignFirstResponder");
    if (!isFirstResponder()) return true;
    if (!isForcedResignation() && !canResignFirstResponder()) return false;
    auto keep = shared_from_this();
    firstResponderState().current.reset();
    didResignFirstResponder();
    if (firstResponderState().transferring == 0) UIKeyboard::update();
    return true;
}

void UIResponder::reloadInputViews() {
    if (isFirstResponder()) UIKeyboard::update();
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

// ---- views ----

std::shared_ptr<UIWindow> UIView::responderWindow() const { return window(); }

bool UIView::endEditing(bool force) {
    requireMain("endEditing");
    auto first = currentFirstResponder();
    auto* view = dynamic_cast<UIView*>(first.get());
    if (!view || !view->isDescendantOfView(*this)) return true;
    auto& state = firstResponderState();
    if (force) ++state.forced;
    bool resigned = first->resignFirstResponder();
    if (force) --state.forced;
    return resigned && !first->isFirstResponder();
}

// ---- actions ----

bool UIApplication::sendAction(const Selector& action, const std::shared_ptr<foundation::NSObject>& target,
                               const std::shared_ptr<foundation::NSObject>& sender, UIEvent* event) {
    foundation::dispatchPreconditionOnMain("UIApplication.sendAction");
    if (target) return action.invoke(*target, sender, event);
    // No target: the first responder (else the sender) and up its chain, to the first that takes it.
    std::shared_ptr<UIResponder> responder = UIResponder::currentFirstResponder();
    if (!responder) responder = std::dynamic_pointer_cast<UIResponder>(sender);
    for (; responder; responder = responder->nextResponder()) {
        if (action.invoke(*responder, sender, event)) return true;
    }
    return false;
}

}  // namespace uikit
