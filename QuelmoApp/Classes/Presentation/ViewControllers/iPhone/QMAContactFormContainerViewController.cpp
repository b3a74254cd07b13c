/*
 * Loads the listings for the ids handed to the contact screen, from the store or over the network,
 * and shows the contact form for them above a send button that follows the keyboard.
 * makeContactFormNavigationController registers the scenes, creates the screen and sets its ids,
 * which has to happen before the view loads, since viewDidLoad starts load. load ends in
 * configureWith, which embeds the form on first use or shows an alert when no listing was found.
 * After a state restoration the decoded ids go through load again, without that alert. Sending is
 * left to the embedded form.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContainerViewController.hpp"

#include <algorithm>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Core/Text/NSMutableAttributedString+Link.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Services/ListingsService.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kContainerScene = "QMAContactFormContainerViewController";
constexpr std::string_view kFormScene = "QMAContactFormViewController";
constexpr uikit::CGFloat SeparatorInset = 17;
constexpr uikit::CGFloat kButtonHeight = 48;
constexpr uikit::CGFloat kMargin = 16;
// The gap between the send button and the keyboard. The button's bottom constraint and the
// arithmetic in keepTypedFieldInSight both use it and have to agree.
constexpr uikit::CGFloat kSendButtonMargin = 8;

// Looks the ids up in the store and keeps their order; a repeated id yields its listing again. Ids
// without a stored listing go to `missing`, or are dropped silently when that is null, as in the
// second pass after the requests.
std::vector<std::shared_ptr<quelmodal::QMDEItem>> storedListings(const std::vector<std::string>& ids,
                                                                 std::vector<std::string>* missing) {
    quelmodal::ListingStore store;
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> found;
    for (const auto& id : ids) {
        if (auto listing = store.listingWithID(id))
            found.push_back(std::move(listing));
        else if (missing)
            missing->push_back(id);
    }
    return found;
}

// Makes a new session at each call, so the two requests load sends for a missing listing do not
// share one.
std::shared_ptr<qmnetwork::QMSession> defaultSession() {
    return std::make_shared<qmnetwork::URLSessionQMSession>(
        foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration()));
}

// Builds the screen's view tree, from top to bottom the form's container, the privacy text, the
// copy label and the send button. The container stays empty here; contactViewController puts the
// form's view into it once listings are there.
void buildContainerScene(QMAContactFormContainerViewController& screen, uikit::UIStoryboardSceneBuilder&) {
    auto self = std::static_pointer_cast<QMAContactFormContainerViewController>(screen.sharedController());
    auto root = uikit::UIView::create(uikit::UIScreen::mainScreen().bounds());
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());

    auto container = uikit::UIView::create();
    auto privacy = std::make_shared<uikit::UITextView>(uikit::CGRect{});
    privacy->setEditable(false);
    // Without scrolling the text view takes the height of its text, which the vertical layout
    // below relies on.
    privacy->setScrollEnabled(false);
    privacy->setBackgroundColor(uikit::UIColor::clearColor());
    privacy->setDelegate(uikit::weakAs<uikit::UITextViewDelegate>(screen));
    auto copyLabel = uikit::UILabel::create();
    copyLabel->setFont(qmuibase::quelmoFontRegular(12));
    copyLabel->setTextColor(quelmoGrey90());
    copyLabel->setNumberOfLines(0);
    auto send = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    send->setBackgroundColor(quelmoBlue60());
    // The page's own background keeps the title legible on the brand blue in both appearances.
    send->setTitleColor(uikit::UIColor::systemBackgroundColor(), uikit::UIControlStateNormal);
    send->titleLabel()->setFont(qmuibase::quelmoFontSemiBold(17));
    send->layer()->setCornerRadius(4);
    // The title until the listings are known; configureWith then sets the string id again, with
    // another text when a listing is paused.
    qmuibase::setStringId(*send, "contactform.message");
    send->addTarget(
        self, uikit::selector<&QMAContactFormContainerViewController::sendFormButtonTapped>("sendFormButtonTapped:"),
        uikit::UIControlEventTouchUpInside);

    for (const auto& view : std::vector<uikit::UIViewPtr>{container, privacy, copyLabel, send}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    // The form takes the height the texts and the button leave.
    for (const auto& view : std::vector<uikit::UIViewPtr>{privacy, copyLabel}) {
        view->setContentHuggingPriority(uikit::UILayoutPriorityRequired, uikit::UILayoutConstraintAxis::vertical);
        view->setContentCompressionResistancePriority(uikit::UILayoutPriorityRequired,
                                                      uikit::UILayoutConstraintAxis::vertical);
    }
    // One step below the low priority, 249 against 250, makes the container the view that gives
    // way first when there is height to spare, while the texts keep exactly their own height.
    container->setContentHuggingPriority(uikit::UILayoutPriorityDefaultLow - 1,
                                         uikit::UILayoutConstraintAxis::vertical);
    const auto& guide = root->safeAreaLayoutGuide();
    // The vertical constraints form one chain from the safe area's top through container, privacy
    // text, label and button to the keyboard guide. When the guide rises, the button and the texts
    // move up with it and the container, which has no fixed height, gets shorter.
    uikit::NSLayoutConstraint::activateConstraints({
        container->topAnchor().constraintEqualTo(guide->topAnchor()),
        container->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        container->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        container->bottomAnchor().constraintEqualTo(privacy->topAnchor(), -4),
        privacy->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), kMargin),
        privacy->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -kMargin),
        privacy->bottomAnchor().constraintEqualTo(copyLabel->topAnchor()),
        copyLabel->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), kMargin),
        copyLabel->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -kMargin),
        copyLabel->bottomAnchor().constraintEqualTo(send->topAnchor(), -8),
        send->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), kMargin),
        send->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -kMargin),
        send->heightAnchor().constraintEqualToConstant(kButtonHeight),
        // The send button and its texts ride on the keyboard while one types; the form above shrinks and scrolls.
        send->bottomAnchor().constraintEqualTo(root->keyboardLayoutGuide()->topAnchor(), -kSendButtonMargin),
    });
    auto cancel = uikit::UIBarButtonItem::withTitle(
        foundation::NSLocalizedString("button.cancel"), uikit::UIBarButtonItemStyle::plain, self,
        uikit::selector<&QMAContactFormContainerViewController::cancelButtonPressed>("cancelButtonPressed:"));
    screen.navigationItem()->setLeftBarButtonItem(cancel);

    screen.setView(root);
    // The screen reaches these views through weak pointers, so they live as long as the view tree
    // or, for the cancel button, the navigation item holds them. Code that uses them locks them
    // first.
    screen.sendFormButton = send;
    screen.cancelButton = cancel;
    screen.containerView = container;
    screen.copyEmailLabel = copyLabel;
    screen.privacyPolicyTextView = privacy;
}

}  // namespace

// Collects the listings for advIDs() and passes them to configureWith, which is called later and
// not from within this method when the store has them. Otherwise two requests go out for each
// missing id, and configureWith waits for the last answer. It may run more than once for a screen,
// as it does after a restoration.
void QMALoadingItem::load() {
    foundation::dispatchPreconditionOnMain("QMALoadingItem::load");
    // The loading item is not a controller itself, so shared ownership comes from its controller
    // and is cast across to this type. The cast succeeds when one object is both.
    auto screen = std::dynamic_pointer_cast<QMALoadingItem>(loadingViewController().sharedController());
    std::weak_ptr<QMALoadingItem> weakScreen = screen;
    const auto ids = advIDs();
    std::vector<std::string> missing;
    // The decltype expression is an empty list of the function's return type; the call inside it
    // is not carried out. Without ids nothing counts as missing either, so configureWith receives
    // an empty list.
    auto found = ids.empty() ? decltype(storedListings(ids, nullptr)){} : storedListings(ids, &missing);
    if (missing.empty()) {
        // Waiting for the next turn of the main queue lets viewDidLoad, which calls this method,
        // finish its own setup first. The weak pointer lets the screen go in the meantime, and
        // nothing happens then. The lambda is mutable so that it can move the listings out of its
        // capture.
        foundation::DispatchQueue::main()->async([weakScreen, found = std::move(found)]() mutable {
            if (auto alive = weakScreen.lock()) alive->configureWith(std::move(found));
        });
        return;
    }
    auto indicator = spinner();
    // The spinner is shared between screens, so it is added to this view and centred again here,
    // even though spinner() did so for the view it was first made for.
    auto& view = *loadingViewController().view();
    view.addSubview(indicator);
    indicator->setCenter({view.bounds().size.width / 2, view.bounds().size.height / 2});
    indicator->startAnimating();

    // The screen stays alive until every request answered; the answers are read from the store.
    auto pending = std::make_shared<std::size_t>(missing.size() * 2);
    // Runs once per answer and acts on the last: two missing ids start the count at 4, and the
    // fourth call brings it to 0. The count is shared by the copies of this lambda and has no
    // lock, so the answers have to arrive one after another.
    auto finished = [screen, pending, ids, indicator]() {
        if (--*pending != 0) return;
        indicator->stopAnimating();
        // The full id list is read again, which puts the listings found earlier and the new ones
        // in the order of the ids. A listing that is still not in the store is left out.
        screen->configureWith(storedListings(ids, nullptr));
    };
    const auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    for (const auto& id : missing) {
        // The listing and its details are requested separately, with mappers on the same context.
        // The callbacks ignore the result they are given, so a failed request counts as answered
        // too and cannot hold up the screen.
        quelmodal::ListingsService::create(std::make_shared<quelmodal::QMDListingDataMapper>(context), defaultSession())
            ->loadListings({id}, [finished](auto) { finished(); });
        quelmodal::ListingDetailsService::create(std::make_shared<quelmodal::QMDListingDataMapper>(context),
                                                 defaultSession())
            ->loadListingDetails(id, [finished](auto) { finished(); });
    }
}

// Creates the indicator on the first call and returns the same one from then on, whichever screen
// asks. The view used inside the once block is therefore the one of the first caller.
std::shared_ptr<uikit::UIActivityIndicatorView> QMALoadingItem::spinner() {
    static std::once_flag made;
    static std::shared_ptr<uikit::UIActivityIndicatorView>* shared = nullptr;
    std::call_once(made, [this] {
        auto indicator = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::medium);
        indicator->setHidesWhenStopped(true);
        indicator->setColor(quelmoGrey90());
        auto& view = *loadingViewController().view();
        view.addSubview(indicator);
        indicator->setCenter({view.bounds().size.width / 2, view.bounds().size.height / 2});
        shared = new std::shared_ptr<uikit::UIActivityIndicatorView>(std::move(indicator));  // never destroyed
    });
    return *shared;
}

// Finds the form among the children without creating it, so the result is null until
// contactViewController has embedded it. The send button and the keyboard handling use this lookup
// and do nothing before that.
std::shared_ptr<QMAContactFormViewController> QMAContactFormContainerViewController::contactFormViewController() const {
    for (const auto& child : children())
        if (auto form = std::dynamic_pointer_cast<QMAContactFormViewController>(child)) return form;
    return nullptr;
}

// Creates and embeds the form on the first call and returns the kept one afterwards, so a second
// configureWith reuses the form. The result is null when the scene yields no controller of the
// expected type, and the next call then tries again.
std::shared_ptr<QMAContactFormViewController> QMAContactFormContainerViewController::contactViewController() {
    if (contactViewController_) return contactViewController_;
    registerObjectlistStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(ObjectlistStoryboardName), nullptr);
    contactViewController_ = std::dynamic_pointer_cast<QMAContactFormViewController>(
        storyboard->instantiateViewControllerWithIdentifier(std::string(kFormScene)));
    if (!contactViewController_) return nullptr;
    auto box = containerView.lock();
    // Containment has an order: addChild comes before the child's view is placed, and
    // didMoveToParentViewController follows once it stands in the tree.
    addChild(contactViewController_);
    auto formView = contactViewController_->view();
    if (box) {
        formView->setTranslatesAutoresizingMaskIntoConstraints(false);
        box->addSubview(formView);
        // The form's view is tied to the four sides of the container, so it shrinks with it when
        // the keyboard comes up.
        uikit::NSLayoutConstraint::activateConstraints({
            formView->topAnchor().constraintEqualTo(box->topAnchor()),
            formView->leftAnchor().constraintEqualTo(box->leftAnchor()),
            formView->widthAnchor().constraintEqualTo(box->widthAnchor()),
            formView->bottomAnchor().constraintEqualTo(box->bottomAnchor()),
        });
    }
    contactViewController_->didMoveToParentViewController(sharedController());
    contactViewController_->tableView()->setSeparatorInset({0, SeparatorInset, 0, SeparatorInset});
    // Scrolling the form puts the keyboard away.
    contactViewController_->tableView()->setKeyboardDismissModeOnDrag(true);
    return contactViewController_;
}

// Takes the outcome of load. A partial result is enough: of three ids with one listing found, the
// form opens for that one. With no listing at all an alert appears, and its button closes the
// screen.
void QMAContactFormContainerViewController::configureWith(std::vector<std::shared_ptr<quelmodal::QMDEItem>> items) {
    if (!items.empty()) {
        item_ = items;
        // One paused listing among several is enough to switch the button's text. This is worked
        // out before the list is moved into the form at the end of the branch.
        const bool anyPaused =
            std::any_of(items.begin(), items.end(), [](const auto& listing) { return listing->paused(); });
        if (auto send = sendFormButton.lock())
            qmuibase::setStringId(*send, anyPaused ? "contact.form.paused.title" : "contactform.message");
        if (auto form = contactViewController()) form->setupWithItems(std::move(items));
        return;
    }
    // A restored screen without listings stays as it is, with no alert.
    if (isStateRestoration_) return;
    auto top = qmuiviewcontrollers::QMUIAlerts::topViewController();
    if (!top) return;
    // The alert's action holds the screen weakly, so an open alert does not keep it alive.
    std::weak_ptr<uikit::UIViewController> weakSelf = sharedController();
    auto alert = uikit::UIAlertController::alertControllerWithTitle(foundation::NSLocalizedString("alert.title.error"),
                                                                    std::string("Could not load item details"),
                                                                    uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(std::string("OK"), uikit::UIAlertActionStyle::defaultStyle,
                                                           [weakSelf](uikit::UIAlertAction&) {
                                                               if (auto screen = weakSelf.lock()) screen->dismiss(true);
                                                           }));
    top->present(alert, true);
}

void QMAContactFormContainerViewController::sendFormButtonTapped() {
    if (auto form = contactFormViewController()) form->sendFormAction();
}

// The number of ids asked for decides which event is tracked, not the number of listings found:
// three ids with one listing loaded still count as several. For a single id the event needs the
// listing, so nothing is tracked while it has not loaded. The screen closes in either case.
void QMAContactFormContainerViewController::cancelButtonPressed() {
    if (advIDs_.size() < 2) {
        if (!item_.empty()) QMAnalytics::DetailPage::cancelMessage(*item_.front()).track();
    } else {
        QMAGtmTrackingManager::sharedInstance()->fastlaneButtonClick(AnalyticsEvent::favMessageMultipleCancel());
    }
    dismiss(true);
}

// Runs when the keyboard is about to show and scrolls the form's list so that the field being
// typed into is not lost when the list gets shorter. It works out the coming height itself,
// because the layout has not been updated yet.
void QMAContactFormContainerViewController::keepTypedFieldInSight() {
    auto send = sendFormButton.lock();
    // Asking a controller for its view loads it, so the check comes first; the form gets the same
    // check further down.
    if (!send || !isViewLoaded()) return;
    auto root = view();
    // The keyboard guide already stands where the keyboard goes, the button still where it was.
    const auto sent = root->convertRectFromView(send->bounds(), send);
    // Negative when the button has to move up. With the button's bottom at 800 and the keyboard's
    // top at 500 it is 500 - 8 - 800 = -308.
    const uikit::CGFloat rise = root->keyboardLayoutGuide()->layoutFrame().minY() - kSendButtonMargin - sent.maxY();
    // The form's list loses the height the button rises by: the field being typed into stays in
    // what it still shows, as the platform keeps a first responder in sight.
    auto field = std::dynamic_pointer_cast<uikit::UIView>(uikit::UIResponder::currentFirstResponder());
    auto form = contactFormViewController();
    auto table = form && form->isViewLoaded() ? form->tableView() : nullptr;
    // Nothing is scrolled when the button does not have to rise, when no view is first responder,
    // or when the field belongs to something other than the form's list.
    if (rise < 0 && field && table && field->isDescendantOfView(*table)) {
        const auto rect = table->convertRectFromView(field->bounds(), field);
        // The list's height after the move: 600 points with a rise of -308 leave 292.
        const uikit::CGFloat shown = table->bounds().height() + rise;
        auto offset = table->contentOffset();
        // Both sides are in the list's content coordinates, as a scroll view's own coordinate
        // space moves with its offset. With offset 0 and 292 points shown, a field ending at 350
        // gives an offset of 350 - 292 + 8 = 66, which leaves it 8 points above the lower edge. A
        // field that ends higher is left where it is.
        if (rect.maxY() > offset.y + shown) {
            offset.y = rect.maxY() - shown + kSendButtonMargin;
            table->setContentOffset(offset, false);
        }
    }
}

void QMAContactFormContainerViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    // The notification centre holds the block while the observer is registered; a strong pointer
    // in it would keep the screen alive for as long.
    std::weak_ptr<QMAContactFormContainerViewController> weak =
        std::static_pointer_cast<QMAContactFormContainerViewController>(sharedController());
    keyboardObserver_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(uikit::UIKeyboardWillShowNotification), nullptr, nullptr, [weak](const foundation::Notification&) {
            if (auto screen = weak.lock()) screen->keepTypedFieldInSight();
        });
    // The ids have to be set by now. When the store has the listings, configureWith follows in a
    // later turn of the main queue, after the rest of this method.
    load();
    navigationItem()->setTitle(foundation::NSLocalizedString("contactform.message"));
    foundation::NSMutableAttributedString text(
        foundation::NSLocalizedString("contactform.gtcPrivacyPolicy.label"),
        {{std::string(uikit::NSFontAttributeName), qmuibase::quelmoFontRegular(12)},
         {std::string(uikit::NSForegroundColorAttributeName), quelmoGrey90()}});
    const auto linkFont = qmuibase::quelmoFontBold(12);
    // The words to link are localised apart from the sentence they stand in, so a translation has
    // to use the same wording in both strings.
    markSubstringAsLink(text, foundation::NSLocalizedString("contactform.gtc.short"),
                        foundation::NSLocalizedString("contactform.gtc.url"), quelmoBlue60(), linkFont);
    markSubstringAsLink(text, foundation::NSLocalizedString("contactform.privacyPolicy.short"),
                        foundation::NSLocalizedString("contactform.gtcPrivacyPolicy.url"), quelmoBlue60(), linkFont);
    if (auto privacy = privacyPolicyTextView.lock()) {
        privacy->setAttributedText(text);
        privacy->setTintColor(quelmoBlue60());
    }
    adjustAppearence(*this, ScaledFont("OpenSans").font(uikit::UIFontTextStyle::caption1));
}

// The cancel button gets its title and tint again each time the screen is about to appear, not
// just when the scene is built.
void QMAContactFormContainerViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    if (auto cancel = cancelButton.lock()) {
        cancel->setTitle(foundation::NSLocalizedString("button.cancel"));
        cancel->setTintColor(quelmoBlue60());
    }
}

// Saves the ids and not the listings, which load fetches again after the restoration. The form's
// identifier is added once the form exists and has one.
void QMAContactFormContainerViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    uikit::UIViewController::encodeRestorableState(coder);
    foundation::Value::Array ids(advIDs_.begin(), advIDs_.end());
    coder.encodeObject(foundation::Value(std::move(ids)), "advIDs");
    if (contactViewController_ && contactViewController_->restorationIdentifier())
        coder.encodeObject(foundation::Value(*contactViewController_->restorationIdentifier()),
                           "contactViewController");
}

void QMAContactFormContainerViewController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    uikit::UIViewController::decodeRestorableState(coder);
    // Set before the load that follows the restoration, so that configureWith knows to leave out
    // the alert.
    isStateRestoration_ = true;
    auto ids = coder.decodeObjectOfClasses({foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::NSString()},
                                           "advIDs");
    // The saved ids replace those the screen had. A missing or unexpected value leaves the list
    // empty, and entries that are not strings are skipped.
    advIDs_.clear();
    if (const auto* list = ids.asArray())
        for (const auto& id : *list)
            if (const auto* text = id.asString()) advIDs_.push_back(*text);
}

// Loads with the ids from decodeRestorableState, which has run by then; the load that viewDidLoad
// starts may have seen other ids or none.
void QMAContactFormContainerViewController::applicationFinishedRestoringState() {
    uikit::UIViewController::applicationFinishedRestoringState();
    load();
}

// Reports the form under the same condition as encodeRestorableState: it has to exist and carry a
// restoration identifier.
std::vector<uikit::UIViewControllerPtr> QMAContactFormContainerViewController::childrenForRestoration() const {
    if (contactViewController_ && contactViewController_->restorationIdentifier()) return {contactViewController_};
    return {};
}

// Registers three scenes under one storyboard name: the navigation controller, the contact screen
// and the form. The once flag makes further calls harmless, so both functions that need a scene
// call this first.
void registerObjectlistStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        // The navigation controller's first controller is the contact screen, as its scene's root.
        uikit::UIStoryboardScene navigation;
        // Looks the storyboard up by name although it is still being defined here. That works
        // because this runs when the scene is instantiated, after the registration below.
        navigation.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr {
            auto controller = std::make_shared<uikit::UINavigationController>(coder);
            auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(ObjectlistStoryboardName), nullptr);
            controller->setViewControllers(
                {storyboard->instantiateViewControllerWithIdentifier(std::string(kContainerScene))}, false);
            controller->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
            return controller;
        };
        navigation.restorationIdentifier = std::string(ContactFormNavigationControllerIdentifier);
        definition.scenes.emplace(std::string(ContactFormNavigationControllerIdentifier), std::move(navigation));
        auto container = uikit::UIStoryboardScene::of<QMAContactFormContainerViewController>(buildContainerScene);
        // Each of the three scenes is restored under the name it is registered with, so the saved
        // identifier leads back to its scene.
        container.restorationIdentifier = std::string(kContainerScene);
        definition.scenes.emplace(std::string(kContainerScene), std::move(container));
        auto form = uikit::UIStoryboardScene::of<QMAContactFormViewController>();
        form.restorationIdentifier = std::string(kFormScene);
        definition.scenes.emplace(std::string(kFormScene), std::move(form));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(ObjectlistStoryboardName), std::move(definition));
    });
}

// Returns the navigation controller ready to be presented, or null when the scene yields none or
// it is empty. The contact screen is its first controller and takes the ids here, while its view
// is still to be loaded; set after viewDidLoad, they would come too late for its call to load.
std::shared_ptr<uikit::UINavigationController> makeContactFormNavigationController(std::vector<std::string> advIDs) {
    registerObjectlistStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(ObjectlistStoryboardName), nullptr);
    auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(
        storyboard->instantiateViewControllerWithIdentifier(std::string(ContactFormNavigationControllerIdentifier)));
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    if (auto screen =
            std::dynamic_pointer_cast<QMAContactFormContainerViewController>(navigation->viewControllers().front()))
        screen->setAdvIDs(std::move(advIDs));
    return navigation;
}

}  // namespace quelmoapp
