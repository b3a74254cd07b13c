#include "Platform/UIKit/UIMenuController.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UISystemTexts.hpp"

namespace uikit {

namespace {
struct StandardEditItem {
    std::string_view action;
    std::string (*title)();  // the platform's, in the user's language
};
constexpr StandardEditItem standardEditItems[] = {
    {UIResponderStandardEditActionCut, [] { return system_texts::text("Cut", "Ausschneiden", "Couper", "Taglia"); }},
    {UIResponderStandardEditActionCopy, system_texts::copy},
    {UIResponderStandardEditActionPaste, [] { return system_texts::text("Paste", "Einsetzen", "Coller", "Incolla"); }},
    {UIResponderStandardEditActionSelect,
     [] { return system_texts::text("Select", "Ausw\u00e4hlen", "S\u00e9lectionner", "Seleziona"); }},
    {UIResponderStandardEditActionSelectAll,
     [] {
         return system_texts::text("Select All", "Alles ausw\u00e4hlen", "Tout s\u00e9lectionner", "Seleziona tutto");
     }},
};

/// The first responder along the chain that answers yes for the action.
std::shared_ptr<UIResponder> menuPerformer(std::string_view action, const Selector* custom) {
    for (auto r = UIResponder::currentFirstResponder(); r; r = r->nextResponder()) {
        if (custom && !custom->accepts(*r)) continue;
        if (r->canPerformAction(action, nullptr)) return r;
    }
    return nullptr;
}
}  // namespace

UIMenuController& UIMenuController::sharedMenuController() {
    static auto* menu = new UIMenuController();
    return *menu;
}

std::vector<UIMenuController::Offer> UIMenuController::offers() const {
    std::vector<Offer> list;
    for (const auto& item : standardEditItems) {
        if (menuPerformer(item.action, nullptr)) list.push_back({item.title(), std::string(item.action), std::nullopt});
    }
    for (const auto& item : items_) {
        if (menuPerformer(item.action.name, &item.action)) list.push_back({item.title, item.action.name, item.action});
    }
    return list;
}

void UIMenuController::showMenuFromView(const UIViewPtr& targetView, CGRect targetRect) {
    foundation::dispatchPreconditionOnMain("UIMenuController.showMenu");
    targetView_ = targetView;
    targetRect_ = targetRect;
    visible_ = targetView && targetView->window() && UIResponder::currentFirstResponder() && !offers().empty();
}

void UIMenuController::hideMenu() {
    foundation::dispatchPreconditionOnMain("UIMenuController.hideMenu");
    visible_ = false;
}

void UIMenuController::setTargetRect(CGRect targetRect, const UIViewPtr& targetView) {
    foundation::dispatchPreconditionOnMain("UIMenuController.setTargetRect");
    targetView_ = targetView;
    targetRect_ = targetRect;
}

void UIMenuController::setMenuVisible(bool visible, bool) {
    foundation::dispatchPreconditionOnMain("UIMenuController.setMenuVisible");
    if (!visible) {
        hideMenu();
        return;
    }
    showMenuFromView(targetView_.lock(), targetRect_);
}

CGRect UIMenuController::menuFrame() const {
    auto view = targetView_.lock();
    if (!visible_ || !view) return {};
    auto rect = view->convertRectToView(targetRect_, nullptr);
    CGFloat width = 0;
    for (const auto& offer : offers()) width += 16 + 9 * static_cast<CGFloat>(offer.title.size());
    return {rect.midX() - width / 2, rect.minY() - 44, width, 36};
}

std::vector<std::string> UIMenuController::visibleItemTitles() const {
    std::vector<std::string> titles;
    if (!visible_) return titles;
    for (const auto& offer : offers()) titles.push_back(offer.title);
    return titles;
}

bool UIMenuController::performItemWithTitle(const std::string& title) {
    foundation::dispatchPreconditionOnMain("UIMenuController.performItem");
    if (!visible_) return false;
    for (const auto& offer : offers()) {
        if (offer.title != title) continue;
        auto performer = menuPerformer(offer.action, offer.custom ? &*offer.custom : nullptr);
        visible_ = false;
        if (!performer) return false;
        if (offer.custom)
            return UIApplication::sharedApplication()->sendAction(*offer.custom, performer, nullptr, nullptr);
        return performer->performStandardEditAction(offer.action, nullptr);
    }
    return false;
}

}  // namespace uikit
