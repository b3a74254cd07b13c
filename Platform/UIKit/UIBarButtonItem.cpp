#include "Platform/UIKit/UIBarButtonItem.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UISystemTexts.hpp"

namespace uikit {

namespace {

struct SystemItemLook {
    std::string title;   // the platform's title, or the accessibility label of a symbol item
    const char* symbol;  // null for titled items
};

SystemItemLook systemItemLook(UIBarButtonSystemItem item) {
    using system_texts::text;
    switch (item) {
        case UIBarButtonSystemItem::done:
            return {system_texts::done(), nullptr};
        case UIBarButtonSystemItem::cancel:
            return {system_texts::cancel(), nullptr};
        case UIBarButtonSystemItem::edit:
            return {system_texts::edit(), nullptr};
        case UIBarButtonSystemItem::save:
            return {text("Save", "Sichern", "Enregistrer", "Salva"), nullptr};
        case UIBarButtonSystemItem::undo:
            return {text("Undo", "Widerrufen", "Annuler", "Annulla"), nullptr};
        case UIBarButtonSystemItem::redo:
            return {text("Redo", "Wiederholen", "R\u00e9tablir", "Ripeti"), nullptr};
        case UIBarButtonSystemItem::add:
            return {text("Add", "Hinzuf\u00fcgen", "Ajouter", "Aggiungi"), "plus"};
        case UIBarButtonSystemItem::compose:
            return {text("Compose", "Verfassen", "R\u00e9diger", "Componi"), "pencil"};
        case UIBarButtonSystemItem::reply:
            return {text("Reply", "Antworten", "R\u00e9pondre", "Rispondi"), "chevron.backward"};
        case UIBarButtonSystemItem::action:
            return {text("Share", "Teilen", "Partager", "Condividi"), "square.and.arrow.up"};
        case UIBarButtonSystemItem::organize:
            return {text("Organize", "Organisieren", "Organiser", "Organizza"), "list.bullet"};
        case UIBarButtonSystemItem::bookmarks:
            return {text("Bookmarks", "Lesezeichen", "Signets", "Segnalibri"), "bookmark"};
        case UIBarButtonSystemItem::search:
            return {system_texts::search(), "magnifyingglass"};
        case UIBarButtonSystemItem::refresh:
            return {text("Refresh", "Aktualisieren", "Actualiser", "Aggiorna"), "arrow.clockwise"};
        case UIBarButtonSystemItem::stop:
            return {text("Stop", "Stopp", "Arr\u00eater", "Interrompi"), "xmark"};
        case UIBarButtonSystemItem::camera:
            return {text("Camera", "Kamera", "Appareil photo", "Fotocamera"), "camera"};
        case UIBarButtonSystemItem::trash:
            return {text("Delete", "L\u00f6schen", "Supprimer", "Elimina"), "trash"};
        case UIBarButtonSystemItem::play:
            return {text("Play", "Wiedergeben", "Lire", "Riproduci"), "chevron.forward"};
        case UIBarButtonSystemItem::pause:
            return {text("Pause", "Pause", "Pause", "Pausa"), "minus"};
        case UIBarButtonSystemItem::rewind:
            return {text("Rewind", "Zur\u00fcckspulen", "Retour rapide", "Riavvolgi"), "chevron.backward"};
        case UIBarButtonSystemItem::fastForward:
            return {text("Fast Forward", "Vorspulen", "Avance rapide", "Avanti veloce"), "chevron.forward"};
        case UIBarButtonSystemItem::close:
            return {text("Close", "Schlie\u00dfen", "Fermer", "Chiudi"), "xmark.circle.fill"};
        case UIBarButtonSystemItem::flexibleSpace:
        case UIBarButtonSystemItem::fixedSpace:
            return {"", nullptr};
    }
    return {"", nullptr};
}

}  // namespace

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withSystemItem(UIBarButtonSystemItem item,
                                                                 const std::shared_ptr<foundation::NSObject>& target,
                                                                 std::optional<Selector> action) {
    auto result = std::make_shared<UIBarButtonItem>();
    result->systemItem_ = item;
    result->target_ = target;
    result->action_ = std::move(action);
    auto look = systemItemLook(item);
    if (look.symbol) {
        result->image_ = UIImage::systemName(look.symbol);
    } else if (!look.title.empty()) {
        result->title_ = std::move(look.title);
    }
    if (item == UIBarButtonSystemItem::done) result->style_ = UIBarButtonItemStyle::done;
    return result;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(std::optional<std::string> title,
                                                            UIBarButtonItemStyle style,
                                                            const std::shared_ptr<foundation::NSObject>& target,
                                                            std::optional<Selector> action) {
    auto result = std::make_shared<UIBarButtonItem>();
    result->title_ = std::move(title);
    result->style_ = style;
    result->target_ = target;
    result->action_ = std::move(action);
    return result;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withImage(UIImagePtr image, UIBarButtonItemStyle style,
                                                            const std::shared_ptr<foundation::NSObject>& target,
                                                            std::optional<Selector> action) {
    auto result = std::make_shared<UIBarButtonItem>();
    result->image_ = std::move(image);
    result->style_ = style;
    result->target_ = target;
    result->action_ = std::move(action);
    return result;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(std::shared_ptr<UIView> view) {
    auto result = std::make_shared<UIBarButtonItem>();
    result->customView_ = std::move(view);
    return result;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::flexibleSpaceItem() {
    return withSystemItem(UIBarButtonSystemItem::flexibleSpace);
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::fixedSpaceItem(CGFloat width) {
    auto result = withSystemItem(UIBarButtonSystemItem::fixedSpace);
    result->width_ = width;
    return result;
}

bool UIBarButtonItem::isSpace() const {
    return systemItem_ == UIBarButtonSystemItem::flexibleSpace || systemItem_ == UIBarButtonSystemItem::fixedSpace;
}

void UIBarButtonItem::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    refreshButton();
}

void UIBarButtonItem::setImage(UIImagePtr image) {
    image_ = std::move(image);
    refreshButton();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    style_ = style;
    refreshButton();
}

void UIBarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    refreshButton();
    if (auto* control = dynamic_cast<UIControl*>(customView_.get())) control->setEnabled(enabled);
}

void UIBarButtonItem::setTintColor(std::optional<UIColor> color) {
    tintColor_ = std::move(color);
    refreshButton();
}

void UIBarButtonItem::setTitleTextAttributes(foundation::NSAttributedStringAttributes attributes, unsigned state) {
    titleTextAttributes_[state] = std::move(attributes);
    refreshButton();
}

foundation::NSAttributedStringAttributes UIBarButtonItem::titleTextAttributesForState(unsigned state) const {
    auto it = titleTextAttributes_.find(state);
    return it == titleTextAttributes_.end() ? foundation::NSAttributedStringAttributes{} : it->second;
}

void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view) { customView_ = std::move(view); }

void UIBarButtonItem::setAccessibilityLabel(std::optional<std::string> label) {
    accessibilityLabel_ = std::move(label);
    refreshButton();
}

void UIBarButtonItem::setAccessibilityIdentifier(std::optional<std::string> identifier) {
    accessibilityIdentifier_ = std::move(identifier);
    refreshButton();
}

std::shared_ptr<UIView> UIBarButtonItem::view() {
    foundation::dispatchPreconditionOnMain("UIBarButtonItem.view");
    if (customView_) return customView_;
    if (isSpace()) return nullptr;
    if (!button_) {
        button_ = UIButton::buttonWithType(UIButtonType::system);
        button_->addTarget(shared_from_this(), selector<&UIBarButtonItem::buttonTapped>("buttonTapped:event:"),
                           UIControlEventTouchUpInside);
        refreshButton();
    }
    return button_;
}

void UIBarButtonItem::refreshButton() {
    if (!button_) return;
    button_->setTitle(image_ ? std::nullopt : title_, UIControlStateNormal);
    button_->setImage(image_, UIControlStateNormal);
    const auto normal = titleTextAttributesForState(UIControlStateNormal);
    button_->titleLabel()->setFont(fontOfAttributes(normal, style_ == UIBarButtonItemStyle::done
                                                                ? UIFont::boldSystemFontOfSize(17)
                                                                : UIFont::systemFontOfSize(17)));
    std::optional<UIColor> titleColor;
    if (auto it = normal.find(std::string(NSForegroundColorAttributeName)); it != normal.end())
        if (const auto* color = std::any_cast<UIColor>(&it->second)) titleColor = *color;
    button_->setTitleColor(titleColor, UIControlStateNormal);
    button_->setEnabled(enabled_);
    button_->setTintColor(tintColor_);
    std::optional<std::string> label = accessibilityLabel_;
    if (!label && image_) label = title_;
    if (!label && systemItem_ && image_) label = systemItemLook(*systemItem_).title;
    button_->setAccessibilityLabel(label);
    button_->setAccessibilityIdentifier(accessibilityIdentifier_);
    button_->sizeToFit();
    auto size = button_->bounds().size;
    auto f = button_->frame();
    button_->setFrame(
        {f.origin, {std::max<CGFloat>(size.width, width_ > 0 ? width_ : 0), std::max<CGFloat>(size.height, 44)}});
}

bool UIBarButtonItem::performAction(UIEvent* event) {
    if (!action_ || !enabled_) return false;
    auto target = target_.lock();
    return UIApplication::sharedApplication()->sendAction(*action_, target, shared_from_this(), event);
}

void UIBarButtonItem::buttonTapped(const std::shared_ptr<UIButton>&, UIEvent* event) { performAction(event); }

}  // namespace uikit
