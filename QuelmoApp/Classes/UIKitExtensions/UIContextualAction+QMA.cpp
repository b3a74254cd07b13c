/*
 * Makes the swipe actions of list rows, with localized titles, palette colours and, for four of
 * the five, a system symbol. Each factory passes its style, title key, background and handler to
 * one shared helper, then adds its symbol to the result. The handler is moved along into the
 * action, so a factory does not keep it.
 */
#include "QuelmoApp/Classes/UIKitExtensions/UIContextualAction+QMA.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

// Looked up at the first call and kept for the life of the process, so the returned reference
// stays valid. It serves as a background for some actions and as the symbol tint for others.
const uikit::UIColor& swipeDarkBlueColor() {
    static const auto* color = new uikit::UIColor(quelmoBlue60());
    return *color;
}
const uikit::UIColor& swipeLightBlueColor() {
    static const auto* color = new uikit::UIColor(quelmoBlue0());
    return *color;
}

std::shared_ptr<uikit::UIContextualAction> makeSwipeAction(uikit::UIContextualActionStyle style, const char* titleKey,
                                                           uikit::UIColor background, ContextualActionHandler handler) {
    auto action =
        std::make_shared<uikit::UIContextualAction>(style, foundation::NSLocalizedString(titleKey), std::move(handler));
    action->setBackgroundColor(std::move(background));
    return action;
}

// Drawn in the tint's own colour, never as a template; none when the symbol is missing.
uikit::UIImagePtr tintedSwipeSymbol(const char* name, const uikit::UIColor& tint) {
    // The check matters because the tint is applied through the pointer; an action whose symbol is
    // missing is left with its title.
    auto symbol = uikit::UIImage::systemName(name);
    if (!symbol) return nullptr;
    return symbol->withTintColor(tint)->withRenderingMode(uikit::UIImageRenderingMode::alwaysOriginal);
}

}  // namespace

// The orange background is looked up on each call, unlike the two kept blues.
std::shared_ptr<uikit::UIContextualAction> QMAContextualActions::deleteAction(ContextualActionHandler handler) {
    auto action = makeSwipeAction(uikit::UIContextualActionStyle::destructive, "button.delete", quelmoOrange60(),
                                  std::move(handler));
    action->setImage(uikit::UIImage::systemName("trash"));
    return action;
}

std::shared_ptr<uikit::UIContextualAction> QMAContextualActions::shareAction(ContextualActionHandler handler) {
    auto action = makeSwipeAction(uikit::UIContextualActionStyle::normal, "button.shareWatchlist",
                                  swipeLightBlueColor(), std::move(handler));
    // The light background needs a dark symbol, so the tint is fixed here instead of being left to
    // the system.
    action->setImage(tintedSwipeSymbol("square.and.arrow.up", swipeDarkBlueColor()));
    return action;
}

std::shared_ptr<uikit::UIContextualAction> QMAContextualActions::emailAction(ContextualActionHandler handler) {
    auto action = makeSwipeAction(uikit::UIContextualActionStyle::normal, "contactform.message", swipeDarkBlueColor(),
                                  std::move(handler));
    // Set without a tint of its own, as on the delete action, so the system chooses how to colour
    // it.
    action->setImage(uikit::UIImage::systemName("envelope"));
    return action;
}

std::shared_ptr<uikit::UIContextualAction> QMAContextualActions::callAction(ContextualActionHandler handler) {
    auto action = makeSwipeAction(uikit::UIContextualActionStyle::normal, "detail.callAction.title",
                                  swipeLightBlueColor(), std::move(handler));
    action->setImage(tintedSwipeSymbol("phone", swipeDarkBlueColor()));
    return action;
}

// `seen` selects only the title key: true gives "button.seen", false "button.unseen". The action
// carries no symbol, and since the title is fixed when it is made, a changed state needs a new
// action.
std::shared_ptr<uikit::UIContextualAction> QMAContextualActions::seenItemAction(bool seen,
                                                                                ContextualActionHandler handler) {
    return makeSwipeAction(uikit::UIContextualActionStyle::normal, seen ? "button.seen" : "button.unseen",
                           swipeDarkBlueColor(), std::move(handler));
}

}  // namespace quelmoapp
