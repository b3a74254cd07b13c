/*
 * Shows the head of the search form and relays between its parts: calls from outside go down to
 * the embedded configuration block, and that block's events go up to the delegate with this
 * controller as the sender. The rest of the code runs the privacy notice. viewDidLoad fills it
 * with the local texts, viewWillAppear decides whether the notice or the header stack is visible
 * and asks the remote service for better texts, and tapCloseButton swaps the two stacks. A stored
 * "shown" flag steers all this, so viewWillAppear has to read it before setting it.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskHeaderViewController.hpp"

#include <array>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/FirebaseDataService.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/Text/NSMutableAttributedString+Link.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"

namespace quelmoapp {

namespace {

// The keyword has its own entry because it marks the part of the notice that becomes the link. It
// is looked up locally even when the text itself is remote.
constexpr std::string_view localNoticeTextKey = "searchmask.privacy.update.notice";
constexpr std::string_view localNoticeAddressKey = "searchmask.privacy.update.notice.link";
constexpr std::string_view noticeKeywordKey = "searchmask.privacy.update.notice.link.keyword";

struct EnvironmentTitle {
    std::string_view environment;
    std::string_view titleKey;
};
// The size is fixed, so a new environment needs both a row and a larger count; a larger count
// alone would leave an empty row behind.
constexpr std::array<EnvironmentTitle, 2> environmentTitles{{
    {"TEST", "search.title.test"},
    {"PROD", "search.title.prod"},
}};

bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

// A remote address is opened only over TLS, or plainly on this machine (the local service).
bool isAcceptedNoticeAddress(const std::string& address) {
    const auto url = foundation::URL::create(address);
    if (!url || !url->host() || url->host()->empty()) return false;
    // A missing scheme becomes "" and fails both tests. "http" passes with the host "localhost"
    // but fails with any host outside the loopback list.
    const auto scheme = url->scheme().value_or("");
    return scheme == "https" || (scheme == "http" && isLoopbackHost(*url->host()));
}

std::pair<std::string, std::string> localNoticeTexts() {
    return {foundation::NSLocalizedString(std::string(localNoticeTextKey)),
            foundation::NSLocalizedString(std::string(localNoticeAddressKey))};
}

}  // namespace

// Text and address are taken as a pair, never one remote and one local, so a remote sentence
// cannot end up linking to the local address.
std::pair<std::string, std::string> privacyNoticeTexts(const std::optional<PrivacyUpdateNoticeData>& data) {
    if (!data) return localNoticeTexts();
    auto text = data->text.stringForPreferredLanguage();
    auto address = data->externalURL.stringForPreferredLanguage();
    if (!text || !address || !isAcceptedNoticeAddress(*address)) return localNoticeTexts();
    return {*text, *address};
}

foundation::NSMutableAttributedString privacyNoticeAttributedText(const std::string& text,
                                                                  const std::string& address) {
    // The font may be null; the text then carries no font attribute of its own, which is why it is
    // added to the base attributes only after a check.
    const auto font = ScaledFont::defaultQMFont()->font(uikit::UIFontTextStyle::subheadline);
    foundation::NSAttributedStringAttributes base{
        {std::string(uikit::NSForegroundColorAttributeName), uikit::UIColor::labelColor()}};
    if (font) base.emplace(std::string(uikit::NSFontAttributeName), font);
    foundation::NSMutableAttributedString notice(text, base);
    // Runs after the whole text has its base attributes, so that the keyword's link colour and
    // underline are laid over them.
    markSubstringAsLink(notice, foundation::NSLocalizedString(std::string(noticeKeywordKey)), address,
                        quelmoBlue60(), font,
                        {{std::string(uikit::NSUnderlineColorAttributeName), quelmoBlue60()},
                         {std::string(uikit::NSUnderlineStyleAttributeName),
                          static_cast<long>(uikit::NSUnderlineStyleSingle)}});
    return notice;
}

std::string searchHeaderTitleSuffix() {
    const auto stored = foundation::UserDefaults::standardUserDefaults()->objectForKey(
        std::string(qmcore::kQMCServiceEnvironmentSelector));
    const auto* environment = stored.asString();
    // Covers both a missing entry and one that is not a string: the title then stays without a
    // suffix.
    if (!environment) return "";
    // The test title is the starting value and only a matching row replaces it: "PROD" gives
    // "search.title.prod", while an unlisted name such as "STAGE" keeps "search.title.test".
    std::string_view key = "search.title.test";
    for (const auto& entry : environmentTitles) {
        if (entry.environment == *environment) key = entry.titleKey;
    }
    return " " + foundation::NSLocalizedString(std::string(key));
}

SearchMaskHeaderViewController::SearchMaskHeaderViewController(
    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> remoteConfiguration)
    : remoteConfiguration_(std::move(remoteConfiguration)) {}

// Leaves the remote configuration null; viewWillAppear then falls back to the shared QMAFirebase
// instance.
SearchMaskHeaderViewController::SearchMaskHeaderViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

// Other segues are ignored. A destination of another type turns into null in the cast, and the
// calls meant for the block then do nothing.
void SearchMaskHeaderViewController::prepare(uikit::UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>&) {
    if (segue.identifier() != "MaskConfigurationViewController") return;
    embedMaskConfigurationViewController(
        std::dynamic_pointer_cast<MaskConfigurationViewController>(segue.destination()));
}

void SearchMaskHeaderViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    view()->setBackgroundColor(quelmoWhite());
    if (auto label = titleLabel.lock())
        label->setText(foundation::NSLocalizedString("search.title") + searchHeaderTitleSuffix());
    // Reached from the start screen, the latest button closes the screen (didTapLatestButton).
    if (auto latest = latestButton.lock(); latest && QMAFirebase::sharedInstance()->newStartScreenEnabled()) {
        latest->setImage(icons::xMark(), uikit::UIControlStateNormal);
        latest->setTitle(std::nullopt, uikit::UIControlStateNormal);
        // With the title removed the button shows only an icon, so VoiceOver needs this label to
        // have something to read.
        latest->setAccessibilityLabel(foundation::NSLocalizedString("button.close"));
    }
    // The flag is still unset here on the first showing, because viewWillAppear sets it later. The
    // local texts go in at once, so the notice is not empty while the remote ones are being
    // fetched.
    if (!UserAccountStore().wasPrivacyPolicyUpdateNoticeShown()) {
        auto [text, address] = localNoticeTexts();
        showNotice(text, address);
    }
}

// Can run twice for one showing, first with the local and then with the remote texts; the second
// call replaces the whole attributed text.
void SearchMaskHeaderViewController::showNotice(const std::string& text, const std::string& address) {
    auto textView = privacyUpdateNoticeTextView.lock();
    if (!textView) return;
    textView->setTextContainerInset({0, 0, 0, 0});
    // A text view that does not scroll reports the height of its full text, which lets the
    // surrounding layout fit the notice.
    textView->setScrollEnabled(false);
    textView->setAttributedText(privacyNoticeAttributedText(text, address));
}

void SearchMaskHeaderViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    UserAccountStore store;
    // Read once, before the flag is set at the end of this method; the visibility of both stacks
    // and the fetch depend on this earlier value.
    const bool shown = store.wasPrivacyPolicyUpdateNoticeShown();
    if (auto notice = privacyUpdateNoticeStackView.lock()) notice->setHidden(shown);
    if (auto header = headerStackView.lock()) header->setHidden(!shown);
    if (!shown) {
        // A service passed to the constructor takes precedence over the shared instance.
        auto remote = remoteConfiguration_ ? remoteConfiguration_
                                           : std::static_pointer_cast<quelmodal::QMDFirebaseServiceInterface>(
                                                 QMAFirebase::sharedInstance());
        FirebaseDataService<PrivacyUpdateNoticeData, std::pair<std::string, std::string>> reader(
            remote, &quelmodal::QMDFirebaseServiceInterface::privacyPolicyUpdateNotice,
            [](PrivacyUpdateNoticeData data) { return privacyNoticeTexts(data); });
        // Held weakly, so a pending fetch does not keep the controller alive; an answer that
        // arrives after it is gone is dropped.
        std::weak_ptr<SearchMaskHeaderViewController> weak =
            std::static_pointer_cast<SearchMaskHeaderViewController>(shared_from_this());
        reader.fetchItems([weak](foundation::Result<std::pair<std::string, std::string>> texts) {
            if (!texts.ok()) return;  // the local texts stay
            // Views may be touched only on the main thread, so the texts are moved into a block on
            // the main queue, whichever thread delivers the answer.
            foundation::DispatchQueue::main()->async([weak, texts = std::move(texts).value()] {
                if (auto header = weak.lock()) header->showNotice(texts.first, texts.second);
            });
        });
    }
    // Set by the appearance itself, not by the close button: when the screen appears a second time
    // the notice is hidden, even if it was never closed.
    store.setWasPrivacyPolicyUpdateNoticeShown(true);
}

// Without an embedded block the completion is discarded without being run.
void SearchMaskHeaderViewController::updateZipCityWithGeoAreas(const std::optional<QMAGeoAreas>& geoAreas,
                                                               foundation::UniqueFunction<void()> completion) {
    if (maskConfigurationViewController_) maskConfigurationViewController_->updateZipCity(geoAreas, std::move(completion));
}

void SearchMaskHeaderViewController::updateWithOptions(const QMAChooseTypeOption& option, QMAChooseType chooseType) {
    if (maskConfigurationViewController_) maskConfigurationViewController_->updateWithOptions(option, chooseType);
}

void SearchMaskHeaderViewController::showNoLocationEnteredError(
    const std::shared_ptr<quelmodal::QMDESearchParameter>&) {
    if (maskConfigurationViewController_) maskConfigurationViewController_->showNoLocationEnteredError();
}

// Needs the controller to be owned by a shared_ptr already, because of shared_from_this, so it
// cannot be called from a constructor. Passing null removes the block.
void SearchMaskHeaderViewController::embedMaskConfigurationViewController(
    std::shared_ptr<MaskConfigurationViewController> block) {
    maskConfigurationViewController_ = std::move(block);
    if (maskConfigurationViewController_) {
        maskConfigurationViewController_->setDelegate(
            std::dynamic_pointer_cast<MaskConfigurationViewControllerDelegate>(shared_from_this()));
    }
}

// Like the other events below, this one is dropped when the delegate is gone, since the delegate
// is held only weakly.
void SearchMaskHeaderViewController::maskConfigurationViewControllerDidSelectTypeOption(MaskConfigurationViewController&,
                                                                                   unsigned long option) {
    if (auto d = delegate()) d->maskHeaderViewControllerDidSelectTypeOption(*this, option);
}

void SearchMaskHeaderViewController::maskConfigurationViewControllerWillRequestAreaSuggestions(
    MaskConfigurationViewController&) {
    if (auto d = delegate()) d->maskHeaderViewControllerWillRequestAreaSuggestions(*this);
}

void SearchMaskHeaderViewController::maskConfigurationViewControllerWillRequestObjectTypeOptions(
    MaskConfigurationViewController&) {
    if (auto d = delegate()) d->maskHeaderViewControllerWillRequestObjectTypeOptions(*this);
}

void SearchMaskHeaderViewController::maskConfigurationViewControllerWillRequestSearchResultPreviewWithArea(
    MaskConfigurationViewController&, const std::shared_ptr<const quelmodal::QMDEGeoArea>& area) {
    if (auto d = delegate()) d->maskHeaderViewControllerWillRequestSearchResultPreviewWithArea(*this, area);
}

void SearchMaskHeaderViewController::maskConfigurationViewControllerDidSelectBuyTab(MaskConfigurationViewController&) {
    if (auto d = delegate()) d->maskHeaderViewControllerDidSelectBuyTab(*this);
}

void SearchMaskHeaderViewController::maskConfigurationViewControllerDidSelectRentTab(MaskConfigurationViewController&) {
    if (auto d = delegate()) d->maskHeaderViewControllerDidSelectRentTab(*this);
}

// The reset and latest events are optional for a delegate, so it is asked first whether it handles
// them.
void SearchMaskHeaderViewController::didTapResetButton() {
    if (auto d = delegate(); d && d->respondsToDidPressReset()) d->searchMaskHeaderViewControllerDidPressReset(*this);
}

// Tests the same switch as viewDidLoad, which gives the button its cross; the two must change
// together, or the icon would not match the action.
void SearchMaskHeaderViewController::didTapLatestButton() {
    // Reached from the start screen, the button closes the screen.
    if (QMAFirebase::sharedInstance()->newStartScreenEnabled()) return onBack();
    if (auto d = delegate(); d && d->respondsToDidPressLatest()) d->searchMaskHeaderViewControllerDidPressLatest(*this);
}

void SearchMaskHeaderViewController::tapCloseButton() {
    // Local weak copies let the animation block work without capturing the controller.
    std::weak_ptr<uikit::UIStackView> notice = privacyUpdateNoticeStackView;
    std::weak_ptr<uikit::UIStackView> header = headerStackView;
    uikit::UIView::animate(0.5, [notice, header] {
        if (auto stack = notice.lock()) stack->setHidden(true);
        if (auto stack = header.lock()) stack->setHidden(false);
    });
}

// Pops without animation, and does nothing outside a navigation controller.
void SearchMaskHeaderViewController::onBack() {
    if (auto navigation = navigationController()) navigation->popViewController(false);
}

}  // namespace quelmoapp
