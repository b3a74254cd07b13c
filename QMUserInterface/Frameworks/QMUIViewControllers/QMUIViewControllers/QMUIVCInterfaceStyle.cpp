/*
 * Builds the shared look of the controls: a font lookup, one panel colour and four factories that
 * return a new button with frame, colours and font already set. The factories pass the title font
 * through one helper, which asks interfaceBrandFont, so a change of typeface belongs there. Value
 * and link buttons take their colour from the tint, the two filled ones from a title colour per
 * state. Nothing is cached between calls.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceStyleInternal.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

namespace qmuiviewcontrollers {

namespace {

constexpr uikit::CGFloat interfaceButtonCornerRadius = 8;

// A button without a title label keeps its default font.
void setInterfaceButtonFont(uikit::UIButton& button, uikit::CGFloat size, uikit::UIFontWeight weight) {
    if (const auto& title = button.titleLabel()) title->setFont(interfaceBrandFont(size, weight));
}

}  // namespace

// Folds the platform's weights onto three brand cuts: medium counts as semibold, heavy and black
// as bold, and everything else as regular.
uikit::UIFontPtr interfaceBrandFont(uikit::CGFloat size, uikit::UIFontWeight weight) {
    uikit::UIFontPtr brand;
    switch (weight) {
        case uikit::UIFontWeight::semibold:
        case uikit::UIFontWeight::medium:
            brand = qmuibase::QMUIUtilities::fontSemiboldWithSize(size);
            break;
        case uikit::UIFontWeight::bold:
        case uikit::UIFontWeight::heavy:
        case uikit::UIFontWeight::black:
            brand = qmuibase::QMUIUtilities::fontBoldWithSize(size);
            break;
        default:
            brand = qmuibase::QMUIUtilities::fontRegularWithSize(size);
            break;
    }
    // The system font keeps the weight that was asked, not the folded one: heavy gives the bold
    // brand font, but the heavy system font when the brand font is null.
    return brand ? brand : uikit::UIFont::systemFontOfSize(size, weight);
}

// The dark shade is opaque, about 0.11 red and green with 0.12 blue.
uikit::UIColor interfaceOverlayPanelColor() {
    return uikit::UIColor::dynamic(uikit::UIColor::whiteColor(), uikit::UIColor(28 / 255.0, 28 / 255.0, 30 / 255.0, 1));
}

std::shared_ptr<uikit::UIButton> makeInterfaceValueButton(uikit::CGRect frame) {
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    button->setFrame(frame);
    button->setTintColor(qmuiutils::quelmoGrey90());
    button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::right);
    setInterfaceButtonFont(*button, 16, uikit::UIFontWeight::semibold);
    // A long choice in a narrow list (the flap's form) shrinks a little rather than losing its end.
    if (auto title = button->titleLabel()) {
        title->setAdjustsFontSizeToFitWidth(true);
        // From 16 points the title may go down to 16 × 0.75 = 12 points.
        title->setMinimumScaleFactor(0.75);
    }
    return button;
}

std::shared_ptr<uikit::UIButton> makeInterfaceLinkButton(uikit::CGRect frame) {
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    button->setFrame(frame);
    button->setTintColor(qmuiutils::quelmoBlue60());
    button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::left);
    setInterfaceButtonFont(*button, 15, uikit::UIFontWeight::regular);
    return button;
}

std::shared_ptr<uikit::UIButton> makeInterfacePrimaryButton(uikit::CGRect frame) {
    auto button = uikit::UIButton::create(frame);
    button->setBackgroundColor(qmuiutils::quelmoMagenta50CTA());
    button->setTitleColor(qmuiutils::quelmoWhiteCTA(), uikit::UIControlStateNormal);
    // While pressed, the title drops to 60 percent opacity; the background has no colour per state
    // and stays.
    button->setTitleColor(qmuiutils::quelmoWhiteCTA().withAlphaComponent(0.6), uikit::UIControlStateHighlighted);
    button->layer()->setCornerRadius(interfaceButtonCornerRadius);
    setInterfaceButtonFont(*button, 16, uikit::UIFontWeight::semibold);
    return button;
}

std::shared_ptr<uikit::UIButton> makeInterfaceSecondaryButton(uikit::CGRect frame) {
    auto button = uikit::UIButton::create(frame);
    button->setBackgroundColor(qmuiutils::quelmoBlue0());
    button->setTitleColor(qmuiutils::quelmoBlue70(), uikit::UIControlStateNormal);
    button->setTitleColor(qmuiutils::quelmoBlue70().withAlphaComponent(0.6), uikit::UIControlStateHighlighted);
    button->layer()->setCornerRadius(interfaceButtonCornerRadius);
    setInterfaceButtonFont(*button, 16, uikit::UIFontWeight::semibold);
    return button;
}

}  // namespace qmuiviewcontrollers
