/*
 * Builds the information popup in code and fills it with two localised texts, one on revoking the
 * consent and one with a link to the privacy policy. registerMessagePopupStoryboard has to run
 * before the storyboard is asked for by name; instantiating its initial scene then runs
 * buildMessagePopupScene, which makes the views and hands the two text views to the controller.
 * viewDidLoad puts the texts in through configure, so the builder leaves them empty. The close
 * button dismisses the popup.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/MessagePopupViewController.hpp"

#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Core/Text/NSMutableAttributedString+Link.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kMessagePopupScene = "MessagePopupViewController";
constexpr uikit::CGFloat kPopupMargin = 24;

// With scrolling off, a text view reports the height of its whole text as its intrinsic size,
// which lets the stack view below size it without a height constraint.
std::shared_ptr<uikit::UITextView> popupTextView() {
    auto text = std::make_shared<uikit::UITextView>(uikit::CGRect{});
    text->setEditable(false);
    text->setScrollEnabled(false);
    text->setBackgroundColor(uikit::UIColor::clearColor());
    return text;
}

void buildMessagePopupScene(MessagePopupViewController& popup, uikit::UIStoryboardSceneBuilder&) {
    // The builder gets a plain reference, while the button's target needs the shared pointer that
    // owns the controller.
    auto self = std::static_pointer_cast<MessagePopupViewController>(popup.sharedController());
    auto root = uikit::UIView::create(uikit::UIScreen::mainScreen().bounds());
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto close = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    close->setImage(uikit::UIImage::systemName("xmark"), uikit::UIControlStateNormal);
    close->setTintColor(quelmoBlue60());
    close->setAccessibilityLabel(foundation::NSLocalizedString("button.close"));
    close->addTarget(self, uikit::selector<&MessagePopupViewController::closePopup>("closePopup:"),
                     uikit::UIControlEventTouchUpInside);
    auto revocation = popupTextView();
    auto information = popupTextView();
    auto stack = uikit::UIStackView::create({revocation, information});
    stack->setAxis(uikit::UILayoutConstraintAxis::vertical);
    stack->setSpacing(16);
    for (const auto& view : std::vector<uikit::UIViewPtr>{close, stack}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const auto& guide = root->safeAreaLayoutGuide();
    // The stack is pinned at the top and the sides, so its height follows from the two texts and
    // the spacing of 16 between them. The trailing and right-hand offsets are negative because
    // they point back into the guide.
    uikit::NSLayoutConstraint::activateConstraints({
        close->topAnchor().constraintEqualTo(guide->topAnchor(), 8),
        close->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -8),
        close->widthAnchor().constraintEqualToConstant(44),
        close->heightAnchor().constraintEqualToConstant(44),
        stack->topAnchor().constraintEqualTo(close->bottomAnchor(), 8),
        stack->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), kPopupMargin),
        stack->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -kPopupMargin),
    });
    popup.setView(root);
    // The controller keeps weak pointers to the text views; the view tree under root owns them,
    // and setView gives that tree to the controller.
    popup.revocationTextView = revocation;
    popup.moreInformationTextView = information;
}

}  // namespace

// Repeated calls are harmless: the once flag lets the first one build and register the definition,
// and the later ones return without effect.
void registerMessagePopupStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(kMessagePopupScene);
        definition.scenes.emplace(std::string(kMessagePopupScene),
                                  uikit::UIStoryboardScene::of<MessagePopupViewController>(buildMessagePopupScene));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(MessagePopupStoryboardName), std::move(definition));
    });
}

void MessagePopupViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    // The text view is held weakly, so it is locked for the call and skipped when it no longer
    // exists. This text has no link, hence the two empty keys.
    if (auto text = revocationTextView.lock())
        configure(*text, "seller.leads.more.info.revoke.consent", std::nullopt, std::nullopt);
    if (auto text = moreInformationTextView.lock())
        configure(*text, "seller.leads.more.info.privacy.policy.message", std::string("label.privacyPolicy"),
                  std::string("url.privacyPolicy"));
}

// The three ids are keys of localised strings, including the one for the URL, so the link target
// can differ by language. With one of the two link keys missing, the text is set without a link.
void MessagePopupViewController::configure(uikit::UITextView& textView, std::string_view textStringId,
                                           const std::optional<std::string>& linkStringId,
                                           const std::optional<std::string>& urlStringId) {
    const auto font = ScaledFont::defaultQMFont()->font(uikit::UIFontTextStyle::body);
    foundation::NSAttributedStringAttributes base{{std::string(uikit::NSForegroundColorAttributeName), quelmoGrey90()}};
    // A null font is left out of the attributes, and the text then shows in the text view's
    // standard font.
    if (font) base.emplace(std::string(uikit::NSFontAttributeName), font);
    foundation::NSMutableAttributedString text(foundation::NSLocalizedString(textStringId), base);
    if (linkStringId && urlStringId) {
        markSubstringAsLink(text, foundation::NSLocalizedString(*linkStringId),
                            foundation::NSLocalizedString(*urlStringId), quelmoBlue60(), font);
        textView.setAttributedText(text);
        // A text view draws its links in its tint colour, so the tint is set to the same blue as
        // the link.
        textView.setTintColor(quelmoBlue60());
        return;
    }
    textView.setAttributedText(text);
}

void MessagePopupViewController::closePopup() { dismiss(true); }

}  // namespace quelmoapp
