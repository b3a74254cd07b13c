#include "Platform/UIKit/UIKeyboard.hpp"

#include <any>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UILayoutGuideInternal.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UISystemTexts.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

namespace {

struct KeyboardState {
    bool visible = false;
    CGFloat height = 0;
    std::uint64_t generation = 0;  // a newer move makes the pending did-notification stale
    std::vector<std::weak_ptr<UILayoutGuide>> layoutGuides;  // the views' keyboard layout guides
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

/// The height the responder's accessory view takes above the keys.
CGFloat keyboardAccessoryHeight(const std::shared_ptr<UIView>& accessory) {
    if (!accessory) return 0;
    auto size = accessory->frame().size;
    return size.height > 0 ? size.height : accessory->intrinsicContentSize().height;
}

/// What the keys of the first responder look like: its traits, whatever kind of input it is.
struct KeyboardLook {
    UIKeyboardType type = UIKeyboardType::defaultType;
    UIReturnKeyType returnKey = UIReturnKeyType::defaultType;
    bool shifted = false;
};

KeyboardLook keyboardLookOf(const std::shared_ptr<UIResponder>& responder) {
    KeyboardLook look;
    auto capitalises = [](UITextAutocapitalizationType type, bool hasText) {
        return type == UITextAutocapitalizationType::allCharacters ||
               (!hasText && type != UITextAutocapitalizationType::none);
    };
    if (auto* input = dynamic_cast<UIKeyInput*>(responder.get())) {
        auto traits = input->textInputTraits();
        look = {traits.keyboardType, traits.returnKeyType,
                capitalises(traits.autocapitalizationType, input->hasText())};
    }
    return look;
}

std::string keyboardReturnTitle(UIReturnKeyType type) {
    switch (type) {
        case UIReturnKeyType::go:
            return system_texts::text("Go", "Los", "Aller", "Vai");
        case UIReturnKeyType::google:
        case UIReturnKeyType::search:
        case UIReturnKeyType::yahoo:
            return system_texts::search();
        case UIReturnKeyType::join:
            return system_texts::text("Join", "Beitreten", "Rejoindre", "Unisciti");
        case UIReturnKeyType::next:
            return system_texts::text("Next", "Weiter", "Suivant", "Avanti");
        case UIReturnKeyType::route:
            return system_texts::text("Route", "Route", "Itin\u00e9raire", "Percorso");
        case UIReturnKeyType::send:
            return system_texts::text("Send", "Senden", "Envoyer", "Invia");
        case UIReturnKeyType::done:
            return system_texts::done();
        case UIReturnKeyType::emergencyCall:
            return system_texts::text("Emergency", "Notruf", "Urgence", "Emergenza");
        case UIReturnKeyType::continueType:
            return system_texts::text("Continue", "Weiter", "Continuer", "Continua");
        case UIReturnKeyType::defaultType:
            break;
    }
    return system_texts::text("return", "Return", "retour", "invio");
}

/// The return keys the platform shows in the accent colour.
bool keyboardReturnIsProminent(UIReturnKeyType type) {
    return type != UIReturnKeyType::defaultType && type != UIReturnKeyType::next &&
           type != UIReturnKeyType::continueType;
}

struct KeyboardPalette {
    UIColor background, key, specialKey, keyShadow, text;
};

KeyboardPalette keyboardPalette(UIUserInterfaceStyle style) {
    if (style == UIUserInterfaceStyle::dark)
        return {UIColor::colorWithWhite(0.17, 1), UIColor::colorWithWhite(0.42, 1), UIColor::colorWithWhite(0.27, 1),
                UIColor::colorWithWhite(0.05, 1), UIColor::whiteColor()};
    return {UIColor(0.82, 0.835, 0.86, 1), UIColor::whiteColor(), UIColor(0.67, 0.69, 0.73, 1),
            UIColor(0.53, 0.54, 0.56, 1), UIColor::blackColor()};
}

/// One key cap: a rounded face over a one-point shadow, its title centred.
void addKeyboardKey(UIView& board, CGRect frame, const std::string& title, const UIColor& face,
                    const KeyboardPalette& palette, CGFloat fontSize, std::optional<UIColor> textColor = std::nullopt) {
    auto shadow = UIView::create(frame.offsetBy(0, 1));
    shadow->setBackgroundColor(palette.keyShadow);
    shadow->layer()->setCornerRadius(5);
    board.addSubview(shadow);
    auto key = UILabel::create(frame);
    key->setBackgroundColor(face);
    key->layer()->setCornerRadius(5);
    key->layer()->setMasksToBounds(true);
    key->setText(title);
    key->setTextAlignment(NSTextAlignment::center);
    key->setFont(UIFont::systemFontOfSize(fontSize));
    key->setTextColor(textColor.value_or(palette.text));
    // A long return-key title in some languages shrinks rather than cut.
    key->setAdjustsFontSizeToFitWidth(true);
    key->setMinimumScaleFactor(0.6);
    board.addSubview(key);
}

struct LetterKey {
    std::string lower, upper;
};

/// The letter rows of the language's layout: QWERTZ with umlauts in German, AZERTY in
/// French, QWERTY otherwise.
std::array<std::vector<LetterKey>, 3> letterRows(const std::string& language) {
    auto row = [](std::string_view letters, std::vector<LetterKey> extra = {}) {
        std::vector<LetterKey> keys;
        for (char c : letters) {
            const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            keys.push_back({std::string(1, c), std::string(1, upper)});
        }
        keys.insert(keys.end(), extra.begin(), extra.end());
        return keys;
    };
    if (language == "de") {
        return {row("qwertzuiop", {{"\u00fc", "\u00dc"}}),
                row("asdfghjkl", {{"\u00f6", "\u00d6"}, {"\u00e4", "\u00c4"}}), row("yxcvbnm")};
    }
    if (language == "fr") return {row("azertyuiop"), row("qsdfghjklm"), row("wxcvbn'")};
    return {row("qwertyuiop"), row("asdfghjkl"), row("zxcvbnm")};
}

/// The key caps of the keyboard type, laid out across `width` from the top of `board`.
void addKeyboardKeys(UIView& board, CGFloat width, const KeyboardLook& look, const KeyboardPalette& palette) {
    constexpr CGFloat top = 8, rowHeight = 42, rowGap = 12, side = 3, gap = 6;
    const bool digits = look.type == UIKeyboardType::numberPad || look.type == UIKeyboardType::decimalPad ||
                        look.type == UIKeyboardType::phonePad || look.type == UIKeyboardType::asciiCapableNumberPad;
    if (digits) {
        const std::array<std::string, 12> pad{
            "1", "2",     "3", "4", "5",
            "6", "7",     "8", "9", look.type == UIKeyboardType::decimalPad ? std::string(".") : std::string(),
            "0", "\u232b"};
        constexpr CGFloat padRowHeight = 46, padGap = 7;
        CGFloat keyWidth = (width - 2 * side - 2 * padGap) / 3;
        for (std::size_t i = 0; i < pad.size(); ++i) {
            if (pad[i].empty()) continue;
            auto column = static_cast<CGFloat>(i % 3), row = static_cast<CGFloat>(i / 3);
            bool special = i == 11;
            addKeyboardKey(
                board,
                {side + column * (keyWidth + padGap), padGap + row * (padRowHeight + padGap), keyWidth, padRowHeight},
                pad[i], special ? palette.specialKey : palette.key, palette, 24);
        }
        return;
    }
    const auto rows = letterRows(system_texts::language());
    std::size_t widest = 0;
    for (const auto& row : rows) widest = std::max(widest, row.size());
    const CGFloat keyWidth = (width - 2 * side - static_cast<CGFloat>(widest - 1) * gap) / static_cast<CGFloat>(widest);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto y = top + static_cast<CGFloat>(r) * (rowHeight + rowGap);
        const auto count = static_cast<CGFloat>(rows[r].size());
        CGFloat x = (width - count * keyWidth - (count - 1) * gap) / 2;
        for (const auto& key : rows[r]) {
            addKeyboardKey(board, {x, y, keyWidth, rowHeight}, look.shifted ? key.upper : key.lower, palette.key,
                           palette, 22);
            x += keyWidth + gap;
        }
    }
    const CGFloat thirdRow = top + 2 * (rowHeight + rowGap), fourthRow = top + 3 * (rowHeight + rowGap);
    const CGFloat wide = keyWidth * 1.3;
    addKeyboardKey(board, {side, thirdRow, wide, rowHeight}, "\u21e7", palette.specialKey, palette, 20);
    addKeyboardKey(board, {width - side - wide, thirdRow, wide, rowHeight}, "\u232b", palette.specialKey, palette, 20);
    const CGFloat returnWidth = keyWidth * 2.6, modeWidth = keyWidth * 1.3;
    const bool url = look.type == UIKeyboardType::URL || look.type == UIKeyboardType::webSearch;
    const bool mail = look.type == UIKeyboardType::emailAddress;
    addKeyboardKey(board, {side, fourthRow, modeWidth, rowHeight}, "123", palette.specialKey, palette, 16);
    CGFloat spaceX = side + modeWidth + gap;
    CGFloat spaceWidth = width - side - returnWidth - gap - spaceX;
    if (url || mail) {
        CGFloat extraWidth = keyWidth;
        addKeyboardKey(board, {spaceX + spaceWidth - extraWidth, fourthRow, extraWidth, rowHeight}, url ? "." : "@",
                       palette.key, palette, 20);
        spaceWidth -= extraWidth + gap;
    }
    addKeyboardKey(board, {spaceX, fourthRow, spaceWidth, rowHeight},
                   system_texts::text("space", "Leerzeichen", "espace", "spazio"), palette.key, palette, 16);
    const bool prominent = keyboardReturnIsProminent(look.returnKey);
    addKeyboardKey(board, {width - side - returnWidth, fourthRow, returnWidth, rowHeight},
                   keyboardReturnTitle(look.returnKey), prominent ? UIColor::systemBlueColor() : palette.specialKey,
                   palette, 16, prominent ? std::optional<UIColor>(UIColor::whiteColor()) : std::nullopt);
}

/// Renders a view of the application (an accessory or input view) at `frame` of the context.
void renderKeyboardPart(coregraphics::CGContext& context, const std::shared_ptr<UIView>& view, CGRect frame) {
    if (!view || frame.height() <= 0) return;
    if (view->frame().size != frame.size) view->setFrame({view->frame().origin, frame.size});
    view->layoutIfNeeded();
    context.saveGState();
    context.translateBy(frame.minX(), frame.minY());
    view->renderInContext(context);
    context.restoreGState();
}

/// The scroll view the keyboard insets now, so the next move can undo it.
std::weak_ptr<UIScrollView>& keyboardInsetScrollView() {
    static auto* view = new std::weak_ptr<UIScrollView>();
    return *view;
}

/// How far a keyboard at `keyboard` (screen coordinates) covers the bottom of `view`.
CGFloat keyboardOverlapOf(const UIScrollView& view, CGRect keyboard) {
    auto inWindow = view.convertRectToView(view.bounds(), nullptr);
    return std::max<CGFloat>(0, inWindow.maxY() - keyboard.minY());
}

/// The part of the scroll view's content that shows the responder: its whole row in a table.
CGRect keyboardResponderRect(UIScrollView& scrollView, const UIViewPtr& responder) {
    UIViewPtr shown = responder;
    if (dynamic_cast<UITableView*>(&scrollView)) {
        for (auto v = responder; v && v.get() != &scrollView; v = v->superview()) {
            if (dynamic_cast<UITableViewCell*>(v.get())) {
                shown = v;
                break;
            }
        }
    }
    return shown->convertRectToView(shown->bounds(), scrollView.sharedView());
}

/// Keeps the first responder above the keyboard as the platform does: the nearest scroll
/// view holding it that the keyboard covers insets its content by the overlap and scrolls
/// the responder (its row, in a table) into view; the inset goes when the keyboard does.
void avoidKeyboard() {
    auto& inset = keyboardInsetScrollView();
    auto responder = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    std::shared_ptr<UIScrollView> holder;
    CGFloat overlap = 0;
    if (UIKeyboard::isVisible() && responder && responder->window()) {
        const auto keyboard = UIKeyboard::frame();
        for (auto v = responder->superview(); v; v = v->superview()) {
            auto scrollView = std::dynamic_pointer_cast<UIScrollView>(v);
            if (!scrollView) continue;
            overlap = keyboardOverlapOf(*scrollView, keyboard);
            if (overlap > 0) {
                holder = scrollView;
                break;
            }
        }
    }
    if (auto previous = inset.lock(); previous && previous != holder) previous->setKeyboardOverlap(0);
    inset = holder;
    if (!holder) return;
    holder->setKeyboardOverlap(overlap);
    holder->layoutIfNeeded();
    holder->scrollRectToVisible(keyboardResponderRect(*holder, responder), true);
}

}  // namespace

bool UIKeyboard::isVisible() { return keyboardState().visible; }

CGRect UIKeyboard::frame() {
    const auto& state = keyboardState();
    return state.visible ? keyboardFrameOfHeight(state.height, true) : CGRect{};
}

void UIKeyboard::update() {
    foundation::dispatchPreconditionOnMain("UIKeyboard.update");
    moveKeyboard();
    // A new responder under a keyboard that stays up needs its row shown too.
    avoidKeyboard();
}

namespace {

void markSubtreeForKeyboardLayout(UIView& view) {
    view.setNeedsLayout();
    for (const auto& subview : view.subviews()) markSubtreeForKeyboardLayout(*subview);
}

// Each keyboard guide's view lays out anew over the keyboard's slide, so what hangs on the guide
// rides on the keyboard. It runs after the will-notification, whose observers still see the
// layout the keyboard leaves.
void moveKeyboardLayoutGuides() {
    auto& guides = keyboardState().layoutGuides;
    std::vector<std::shared_ptr<UIView>> owners;
    std::erase_if(guides, [&owners](const std::weak_ptr<UILayoutGuide>& weak) {
        auto guide = weak.lock();
        auto owner = guide ? guide->owningView() : nullptr;
        if (!owner) return true;
        owners.push_back(std::move(owner));
        return false;
    });
    for (const auto& owner : owners) {
        markSubtreeForKeyboardLayout(*owner);
        UIView::animate(UIKitTimings::keyboard, [owner] { owner->layoutIfNeeded(); });
    }
}

}  // namespace

namespace detail {

void followKeyboard(std::weak_ptr<UILayoutGuide> guide) {
    foundation::dispatchPreconditionOnMain("UIView.keyboardLayoutGuide");
    keyboardState().layoutGuides.push_back(std::move(guide));
}

}  // namespace detail

void UIKeyboard::moveKeyboard() {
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
    moveKeyboardLayoutGuides();
    detail::beginUIWork();
    foundation::DispatchQueue::main()->asyncAfter(UIKitTimings::keyboard, [generation, show, begin, end] {
        detail::endUIWork();
        // A later move supersedes this one: only its own did-notification comes.
        if (keyboardState().generation != generation) return;
        postKeyboardNotification(show ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, begin, end);
    });
}

std::string UIKeyboard::returnKeyTitle() {
    return keyboardReturnTitle(keyboardLookOf(UIResponder::currentFirstResponder()).returnKey);
}

void UIKeyboard::draw(CGRect frame, const UITraitCollection& traits) {
    foundation::dispatchPreconditionOnMain("UIKeyboard.draw");
    auto context = UIGraphicsGetCurrentContext();
    if (!isVisible() || !context || frame.width() <= 0 || frame.height() <= 0) return;
    auto responder = UIResponder::currentFirstResponder();
    auto accessory = responder ? responder->inputAccessoryView() : nullptr;
    auto input = responder ? responder->inputView() : nullptr;
    const CGFloat accessoryHeight = std::min(keyboardAccessoryHeight(accessory), frame.height());
    const auto palette = keyboardPalette(traits.userInterfaceStyle);
    UITraitCollectionCurrentScope current(traits);

    auto board = UIView::create({0, 0, frame.width(), frame.height() - accessoryHeight});
    board->setBackgroundColor(palette.background);
    if (!input) addKeyboardKeys(*board, frame.width(), keyboardLookOf(responder), palette);
    renderKeyboardPart(
        *context, board,
        {frame.minX(), frame.minY() + accessoryHeight, board->bounds().width(), board->bounds().height()});
    if (input) {
        renderKeyboardPart(
            *context, input,
            {frame.minX(), frame.minY() + accessoryHeight, frame.width(), frame.height() - accessoryHeight});
    }
    renderKeyboardPart(*context, accessory, {frame.minX(), frame.minY(), frame.width(), accessoryHeight});
}

}  // namespace uikit
