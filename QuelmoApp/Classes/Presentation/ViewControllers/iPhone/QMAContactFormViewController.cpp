/*
 * Shows the inquiry form for a set of listings and sends one batch of inquiries for them. The
 * listings in items_ drive it all: setupWithItems and viewDidLoad both build the form from them
 * through loadContactFormData, filled with the values stored last time, and the paused banner, the
 * seller footer, the previews and the tracking read the same list. A send runs from
 * sendFormAction, which validates, stores the input and checks the connection, to sendForm, which
 * sends under an overlay and then reports success or failure. Entry points that change or send the
 * listings expect the main thread, and the listings must not be null.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormViewController.hpp"

#include <algorithm>
#include <numeric>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNReachability/QMCNReachability.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContainerViewCell.hpp"
#include "QuelmoApp/Categories/QMDEItem+DisplayTexts.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Core/StoreReviewHandler.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/ContactFormSender.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/MessagePopupViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContactSectionView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadStore.hpp"

namespace quelmoapp {

namespace {

using qmuiviewcontrollers::QMUIVCContactFormPreviewViewController;
using qmuiviewcontrollers::QMUIVCContactFormPreviewViewModel;
using qmuiviewcontrollers::QMUIVCContainerViewCell;
using qmuiviewcontrollers::QMUIVCFormRow;

// Only the person-data section takes touches; any section past the known ones does too.
bool isHighlightedSection(long section) { return section == 2 || section > 3; }

// Translates the lead type kept by the tracking manager into the container named in analytics
// events. An unset type still has a container, so it is tracked like the others.
std::optional<AnalyticsEvent::InteractionContainer> interactionContainerForLeadType(
    QMAGtmTrackingManagerLeadType type) {
    using Container = AnalyticsEvent::InteractionContainer;
    switch (type) {
        case QMAGtmTrackingManagerLeadType::listingCard:
            return Container::listingCard;
        case QMAGtmTrackingManagerLeadType::stickyButtonPdp:
            return Container::stickyButtonPdp;
        case QMAGtmTrackingManagerLeadType::listingCell:
            return Container::listingCell;
        case QMAGtmTrackingManagerLeadType::stickyButtonFavs:
            return Container::stickyButtonFavs;
        case QMAGtmTrackingManagerLeadType::unset:
            return Container::unset;
    }
    // Reached only by a value without a case above; trackContactFormLeadSent then tracks nothing.
    return std::nullopt;
}

// Only builds the alert; the caller presents it. With the default null handler the button does no
// more than close the alert.
std::shared_ptr<uikit::UIAlertController> okAlert(const std::string& title, const std::string& message,
                                                  uikit::UIAlertAction::Handler handler = nullptr) {
    auto alert =
        uikit::UIAlertController::alertControllerWithTitle(title, message, uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(
        foundation::NSLocalizedString("button.ok"), uikit::UIAlertActionStyle::defaultStyle, std::move(handler)));
    return alert;
}

// A localised format with its arguments; the plain text when the format does not take them.
std::string localizedFormat(std::string_view key, const std::vector<foundation::FormatArgument>& arguments) {
    const auto format = foundation::NSLocalizedString(key);
    auto text = foundation::localizedStringWithFormat(format, arguments);
    return text.ok() ? text.value() : format;
}

// Presents from whichever controller is on top, which need not be this form. Without a top
// controller the alert is dropped, and with it the handler of its button.
void presentOnTop(const std::shared_ptr<uikit::UIAlertController>& alert) {
    if (auto top = qmuiviewcontrollers::QMUIAlerts::topViewController()) top->present(alert, true);
}

}  // namespace

// Gives the shared pointer that weak captures, targets and comparisons with the navigation stack
// need. The static cast relies on the shared controller being this very object.
std::shared_ptr<QMAContactFormViewController> QMAContactFormViewController::self() const {
    return std::static_pointer_cast<QMAContactFormViewController>(sharedController());
}

// The comparison is between pointers, in order: the same objects again leave the form and its
// typed text alone, while {A, B} followed by {B, A} rebuilds it. A listing changed in place under
// the same pointer is not noticed.
void QMAContactFormViewController::setupWithItems(std::vector<std::shared_ptr<quelmodal::QMDEItem>> items) {
    foundation::dispatchPreconditionOnMain("QMAContactFormViewController::setupWithItems");
    if (items == items_) return;
    items_ = std::move(items);
    // An empty list is stored but the table is left as it was; sendFormAction then returns early
    // because there is nothing to send.
    if (!items_.empty()) loadContactFormData();
    // One listing outside the favourites is enough, for instance one of three. The flag makes
    // showSendFormDataSuccess skip the watchlist nudge and show the plain confirmation.
    if (std::any_of(items_.begin(), items_.end(), [](const auto& item) { return !item->isFavourited(); }))
        isNonFavouritedItem_ = true;
}

// Runs from viewDidLoad and again from setupWithItems whenever new listings arrive, so either may
// come first: without listings it returns, and the later call builds the form.
void QMAContactFormViewController::loadContactFormData() {
    if (items_.empty()) return;
    viewModel_ = std::make_shared<ContactFormViewModel>(items_);
    auto configuration = viewModel_->formConfiguration();
    // A configuration without a message row is not put on screen; the table keeps what it showed
    // before.
    if (!contactFormMessageRow(*configuration)) return;
    auto table = tableView();
    SellerLeadStore sellerLeadStore(foundation::UserDefaults::standardUserDefaults());
    // The first listing's offer type decides about the footer for the whole batch. During
    // viewDidLoad the footer view is not made yet, so this branch does nothing then and
    // initializeSellerLeadiew sets it up.
    if (sellerLeadStore.shouldSellerLeadViewBeVisible(items_.front()->offerType())) {
        if (sellerLeadView_ && table->tableFooterView() == sellerLeadView_) sellerLeadView_->setupView();
    } else {
        table->setTableFooterView(nullptr);
    }
    // The qualified name calls the free function that reads the stored values; unqualified, this
    // method would find itself. Prefilling comes before the configuration is handed over and the
    // table reloaded, so that the cells show the stored text from the start.
    prefillContactForm(*configuration, quelmoapp::loadContactFormData());
    setupWithConfiguration(configuration);
    table->reloadData();
}

void QMAContactFormViewController::cancelAction() {
    if (auto navigation = navigationController()) navigation->dismiss(true);
}

// Keeps items_ in step with the preview pager, matching by id. Later sends, counts and alerts then
// cover the remaining listings only: removing one of three leaves a batch of two, and removing the
// last one makes sendFormAction return early.
void QMAContactFormViewController::controllerDidDeleteViewModel(QMUIVCContactFormPreviewViewController&,
                                                                const QMUIVCContactFormPreviewViewModel& viewModel) {
    std::erase_if(items_, [&](const auto& item) { return item->advID() == viewModel.advID(); });
}

// The form is loaded before the footer is made; initializeSellerLeadiew at the end then looks at
// the listings itself.
void QMAContactFormViewController::viewDidLoad() {
    QMUIVCFormViewController::viewDidLoad();
    loadContactFormData();
    auto navigation = navigationController();
    // The form gets its own cancel button only as the root of a navigation stack. Pushed, it has a
    // back button, and embedded in a container the root is the container, so the comparison fails.
    if (navigation && !navigation->viewControllers().empty() && navigation->viewControllers().front() == self())
        navigationItem()->setLeftBarButtonItem(uikit::UIBarButtonItem::withSystemItem(
            uikit::UIBarButtonSystemItem::cancel, self(),
            uikit::selector<&QMAContactFormViewController::cancelAction>("cancelAction")));
    navigationItem()->setTitle(std::string());
    initializeSellerLeadiew();
}

void QMAContactFormViewController::viewDidAppear(bool animated) {
    QMUIVCFormViewController::viewDidAppear(animated);
    // Screens pushed from the form show an arrow only.
    navigationItem()->setBackBarButtonItem(
        uikit::UIBarButtonItem::withTitle(std::string(), uikit::UIBarButtonItemStyle::plain));
}

void QMAContactFormViewController::viewWillDisappear(bool animated) {
    QMUIVCFormViewController::viewWillDisappear(animated);
    foundation::NotificationCenter::defaultCenter()->removeObserver(this);
}

void QMAContactFormViewController::viewDidLayoutSubviews() {
    QMUIVCFormViewController::viewDidLayoutSubviews();
    updateContactedView();
}

void QMAContactFormViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    QMUIVCFormViewController::encodeRestorableState(coder);
    // Merged over the stored file like the send flow, so the rows of the other description survive.
    if (auto shown = configuration()) saveForm(*shown, ContactFormDataName, quelmoapp::loadContactFormData());
}

// Called on each layout pass, so it must be cheap and repeatable: once the table has a header it
// returns. It builds the banner again only after viewWillTransitionToSize has removed the header.
void QMAContactFormViewController::updateContactedView() {
    const bool anyPaused = std::any_of(items_.begin(), items_.end(), [](const auto& item) { return item->paused(); });
    auto table = tableView();
    if (!anyPaused || !table || table->tableHeaderView()) return;
    if (!contactedView_) {
        registerContactedTableHeaderViewNib();
        contactedView_ = cellregistration::loadFromNib<ContactedTableHeaderView>();
        // A nib that fails to load leaves the table without a banner, and the next layout pass
        // tries again.
        if (!contactedView_) return;
    }
    using HeaderType = ContactedTableHeaderView::HeaderType;
    // The wording follows the number of listings, not of paused ones: two listings of which one is
    // paused get the text for several.
    contactedView_->configure(items_.size() == 1 ? HeaderType::contactFormPausedSingle
                                                 : HeaderType::contactFormPausedMultiple);
    const auto width = view()->bounds().size.width;
    // The label needs its wrapping width before the height is measured below. In a view 375 points
    // wide the text wraps at 325.
    contactedView_->setLabelPreferredMaxLayoutWidth(width - 50);
    // The banner is as wide as the table; its height follows the text wrapped at that width.
    auto frame = contactedView_->frame();
    frame.size.width = width;
    contactedView_->setFrame(frame);
    frame.size.height = contactedView_->systemLayoutSizeFittingSize(uikit::UILayoutFittingCompressedSize).height;
    contactedView_->setFrame(frame);
    // Assigned last because a table view takes the header's height from its frame at assignment; a
    // later change of the frame alone would not move the rows.
    table->setTableHeaderView(contactedView_);
}

void QMAContactFormViewController::viewWillTransitionToSize(uikit::CGSize size,
                                                            uikit::UIViewControllerTransitionCoordinator& coordinator) {
    QMUIVCFormViewController::viewWillTransitionToSize(size, coordinator);
    // The header's text wraps for the old width: the next layout builds it for the new one.
    std::weak_ptr<QMAContactFormViewController> weakSelf = self();
    // The weak pointer lets the form go away during the transition without being held by the
    // animation.
    coordinator.animateAlongsideTransition([weakSelf](uikit::UIViewControllerTransitionCoordinator&) {
        auto form = weakSelf.lock();
        if (!form || !form->contactedView_) return;
        // Dropping the view alone would not be enough: as long as the table has a header,
        // updateContactedView returns early and the old wrapping would stay.
        form->contactedView_.reset();
        if (auto table = form->tableView()) table->setTableHeaderView(nullptr);
    });
}

// Made on first use and then kept, so the completion set in showSendFormDataSuccess belongs to the
// same presenter that shows the nudge.
const std::shared_ptr<WatchlistNudgePresenter>& QMAContactFormViewController::watchlistNudgePresenter() {
    if (!watchlistNudgePresenter_) watchlistNudgePresenter_ = WatchlistNudgePresenter::create();
    return watchlistNudgePresenter_;
}

// Installs the footer first and takes it off again when the first listing's offer type does not
// want it. With no listings yet it stays installed but not set up, which is the state
// loadContactFormData looks for when they arrive. The view remains held in sellerLeadView_ even
// when it is off the table, so the send flow still reads its selected value.
void QMAContactFormViewController::initializeSellerLeadiew() {
    registerSellerLeadViewNib();
    sellerLeadView_ = SellerLeadView::loadFromNib();
    if (!sellerLeadView_) return;
    std::weak_ptr<QMAContactFormViewController> weakSelf = self();
    // The form owns the view and the view owns this closure, so a strong capture would keep both
    // alive forever.
    sellerLeadView_->onFooterSelected = [weakSelf] {
        auto form = weakSelf.lock();
        // The popup is presented by the parent controller; a form that is not inside another
        // controller shows none.
        auto parent = form ? form->parent() : nullptr;
        if (!parent) return;
        // The storyboard has to be registered before it can be looked up by name in the next step.
        registerMessagePopupStoryboard();
        auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(MessagePopupStoryboardName), nullptr);
        if (auto popup = storyboard->instantiateViewControllerWithIdentifier("MessagePopupViewController"))
            parent->present(popup, true);
    };
    tableView()->setTableFooterView(sellerLeadView_);
    if (!items_.empty() && !SellerLeadStore(foundation::UserDefaults::standardUserDefaults())
                                .shouldSellerLeadViewBeVisible(items_.front()->offerType()))
        tableView()->setTableFooterView(nullptr);
    else if (!items_.empty())
        sellerLeadView_->setupView();
}

// Any action other than the send row's is ignored here.
void QMAContactFormViewController::performAction(const std::string& action, const std::shared_ptr<QMUIVCFormRow>&) {
    if (action == "SendAction") sendFormAction();
}

// Sorts cells by their concrete type: text rows only get a font, while a container cell holds
// either the preview pager or the contact lines. A cell of another type is left as it is.
void QMAContactFormViewController::beforeDisplayConfigureCell(uikit::UITableViewCell& cell,
                                                              const std::shared_ptr<QMUIVCFormRow>&) {
    if (auto* field = dynamic_cast<qmuiviewcontrollers::QMUIVCSingleLineTextCell*>(&cell)) {
        if (auto text = field->textField()) text->setFont(qmuibase::quelmoFontRegular(16));
        return;
    }
    if (auto* area = dynamic_cast<qmuiviewcontrollers::QMUIVCMultiLineTextCell*>(&cell)) {
        if (auto text = area->textView()) text->setFont(qmuibase::quelmoFontRegular(16));
        return;
    }
    auto* container = dynamic_cast<QMUIVCContainerViewCell*>(&cell);
    if (!container) return;
    if (auto pager =
            std::dynamic_pointer_cast<QMUIVCContactFormPreviewViewController>(container->embeddedViewController())) {
        // From here on the pager reports a deleted preview to controllerDidDeleteViewModel. It is
        // given a weak reference, so the pager does not keep the form alive.
        pager->setDelegate(uikit::weakAs<qmuiviewcontrollers::QMUIVCContactFormPreviewViewControllerDelegate>(*this));
        // The previews are made anew from items_ each time the cell is configured, so a listing
        // deleted in the pager does not come back when the row scrolls into view again.
        std::vector<QMUIVCContactFormPreviewViewModel> previews;
        for (const auto& item : items_) {
            const auto images = item->images();
            // Only the first image is used; a listing without images passes no URL rather than
            // calling front() on an empty list.
            previews.emplace_back(
                item->title().value_or(""), contactPreviewObjectDetails(*item), address(*item), item->advID(),
                images.empty() ? std::nullopt : std::optional<foundation::URL>(images.front()->url()));
        }
        pager->setViewModels(std::move(previews));
        return;
    }
    auto content = container->contactFormContentView();
    // The contact lines go only into a cell that really embeds its contact content view, and only
    // once loadContactFormData has made the view model.
    if (!content || container->embeddedView() != content || !viewModel_) return;
    const auto lines = viewModel_->contactFormSectionContactData();
    if (lines.empty()) {
        content->configureContainer(nullptr);
        return;
    }
    auto section = std::make_shared<QMAContactFormContactSectionView>(lines);
    content->configureContainer(section);
    // A cell configured before its first layout has a container without a size yet: the lines
    // take the table's width, as the row's height does.
    if (section->bounds().size.width <= 0) {
        const auto width = tableView()->bounds().size.width;
        section->setFrame({0, 0, width, contactRowHeight(width)});
    }
    // The frame may come from the table's width before layout; the mask lets the section follow
    // when its container is resized later.
    section->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    section->configure();
}

// Adds up the heights of the contact lines wrapped at the given width: lines of 20, 20 and 36
// points give a row of 76. The sum starts as a CGFloat because an int start would cut off
// fractions at each step. Both the row height and the section's first frame come from here, so
// they agree.
uikit::CGFloat QMAContactFormViewController::contactRowHeight(uikit::CGFloat width) const {
    if (!viewModel_) return 0;
    const auto entries = labels(viewModel_->contactFormSectionContactData(), width);
    return std::accumulate(entries.begin(), entries.end(), uikit::CGFloat(0),
                           [](uikit::CGFloat sum, const auto& entry) { return sum + entry.second; });
}

uikit::CGFloat QMAContactFormViewController::tableViewHeightForRowAtIndexPath(uikit::UITableView& tableView,
                                                                              const uikit::IndexPath& indexPath) {
    auto shown = configuration();
    // The signs are checked before the casts, since a negative index would become a huge unsigned
    // one.
    auto row = shown && indexPath.section >= 0 && indexPath.row >= 0
                   ? shown->formRowAtIndexPath(static_cast<std::size_t>(indexPath.section),
                                               static_cast<std::size_t>(indexPath.row))
                   : nullptr;
    if (!row) return 0;
    if (row->embeddedType() == "Contact") return contactRowHeight(tableView.bounds().size.width);
    // Note rows stay in the configuration, so the index paths still match it, but take no space on
    // screen.
    if (row->embeddedType() == "Note") return 0;
    return QMUIVCFormViewController::tableViewHeightForRowAtIndexPath(tableView, indexPath);
}

uikit::CGFloat QMAContactFormViewController::tableViewHeightForHeaderInSection(uikit::UITableView&, long section) {
    // For floating-point types min() is the smallest positive normal value, not a negative one. A
    // grouped table view can answer a plain 0 with its default gap above the first section; this
    // value collapses it to nothing visible.
    return section == 0 ? std::numeric_limits<uikit::CGFloat>::min() : 0;
}

// True only for a section made up entirely of note rows. The test for an empty section is needed
// because all_of is true for no rows at all, which would hide such a section's footer too. An
// index out of range counts as not a note section.
bool QMAContactFormViewController::isNoteSection(long section) const {
    auto shown = configuration();
    if (!shown || section < 0 || static_cast<std::size_t>(section) >= shown->sections().size()) return false;
    const auto& rows = shown->sections()[static_cast<std::size_t>(section)]->rows();
    return !rows.empty() &&
           std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row->embeddedType() == "Note"; });
}

// The footer's view and its height both ask isNoteSection and must keep doing so: a height without
// a view would leave a gap under the hidden rows.
uikit::UIViewPtr QMAContactFormViewController::tableViewViewForFooterInSection(uikit::UITableView& tableView,
                                                                               long section) {
    return isNoteSection(section) ? nullptr
                                  : QMUIVCFormViewController::tableViewViewForFooterInSection(tableView, section);
}

uikit::CGFloat QMAContactFormViewController::tableViewHeightForFooterInSection(uikit::UITableView& tableView,
                                                                               long section) {
    return isNoteSection(section) ? 0 : QMUIVCFormViewController::tableViewHeightForFooterInSection(tableView, section);
}

bool QMAContactFormViewController::tableViewShouldHighlightRowAtIndexPath(uikit::UITableView&,
                                                                          const uikit::IndexPath& indexPath) {
    return isHighlightedSection(indexPath.section);
}

void QMAContactFormViewController::showValidationAlert() {
    presentOnTop(okAlert(foundation::NSLocalizedString("alertValidationErrorTitle"),
                         foundation::NSLocalizedString("alertValidationErrorMessage")));
}

// The order matters: nothing is stored before the input is valid, and the input is stored before
// the connection is checked, so what was typed is kept even when the send stops for lack of a
// network.
void QMAContactFormViewController::sendFormAction() {
    foundation::dispatchPreconditionOnMain("QMAContactFormViewController::sendFormAction");
    auto shown = configuration();
    if (!shown || items_.empty()) return;
    auto table = tableView();
    // The callback borrows the local table pointer, so it may run only while validateForm does. It
    // reloads just the rejected rows.
    const bool valid = validateForm(*shown, [&table](const std::vector<foundation::IndexPath>& invalid) {
        if (invalid.empty() || !table) return;
        std::vector<uikit::IndexPath> rows;
        // Converts between two index path types; the UIKit factory takes the row first, then the
        // section.
        for (const auto& path : invalid) rows.push_back(uikit::IndexPath::forRow(path.row, path.section));
        table->reloadRows(rows, uikit::UITableViewRowAnimation::none);
    });
    // A listing without a complete inquiry (a blank name, or neither e-mail nor phone) would be
    // left out of the batch: it stops the send like an invalid row.
    const auto sellerLead =
        sellerLeadView_ ? std::optional<std::string>(sellerLeadView_->selectedSellerLeadValue()) : std::nullopt;
    // The records made here serve only as a test for completeness; sendForm builds the ones that
    // are sent.
    if (!valid || !makeInterestedForms(shown->collectFormData(), items_, sellerLead)) return showValidationAlert();
    saveForm(*shown, ContactFormDataName, quelmoapp::loadContactFormData());
    // A connection check set on the form takes precedence over the system's reachability.
    const bool online = connectionAvailable_
                            ? connectionAvailable_()
                            : qmcore::QMCNReachability::reachabilityForInternetConnection()->connectionAvailable();
    if (!online) return qmuiviewcontrollers::QMUIAlerts::showNoNetworkAlert();
    sendForm();
}

// Expects a configuration to be present, which sendFormAction has checked before calling.
void QMAContactFormViewController::sendForm() {
    const auto values = configuration()->collectFormData();
    QMAGtmTrackingManager::sharedInstance()->setNumberLeads(std::to_string(items_.size()));
    const auto sellerLead =
        sellerLeadView_ ? std::optional<std::string>(sellerLeadView_->selectedSellerLeadValue()) : std::nullopt;
    auto records = makeInterestedForms(values, items_, sellerLead);
    if (!records) return showValidationAlert();
    auto overlay = qmuiviewcontrollers::QMUIVCActivityOverlayViewController::createWithInfo(
        foundation::NSLocalizedString("contactform.sendingdata"));
    // A strong pointer on purpose of the callbacks below: the form stays alive until the sender
    // has answered, so the listings are still marked if the screen has gone by then.
    auto form = self();
    // Mutable because the records are moved out when it runs, so it can do its work only once.
    auto send = [form, overlay, records = std::move(*records)]() mutable {
        ContactFormSender::initWithInterestedForms(std::move(records))
            ->sendAllFormData([form, overlay](std::vector<std::string> ids, foundation::ErrorPtr error) {
                auto outcome = [form, ids = std::move(ids), error]() {
                    if (error) return form->showSendFormDataFailure();
                    // Marking comes first, so that observers of the notification posted by
                    // showSendFormDataSuccess already find the listings contacted.
                    form->markItemsAsContacted();
                    form->showSendFormDataSuccess(ids);
                };
                // The outcome's alert follows the overlay's dismissal: a screen that is still
                // dismissing refuses a new presentation.
                if (overlay && overlay->presentingViewController())
                    overlay->presentingViewController()->dismiss(true, std::move(outcome));
                else
                    outcome();
            });
    };
    if (!overlay) return send();
    // The send starts only when the overlay is fully on screen; even a very quick answer then
    // finds an overlay it can dismiss.
    present(overlay, true, std::move(send));
}

void QMAContactFormViewController::markItemsAsContacted() {
    for (const auto& item : items_)
        item->setContactedTypeRaw(static_cast<std::int64_t>(quelmodal::ListingContactedType::mail));
    // One save through the first listing's context covers the batch, provided the listings share
    // that context. The result of the save is not looked at.
    if (auto context = items_.empty() ? nullptr : items_.front()->managedObjectContext()) (void)context->save();
}

// Pairs listings and lead ids by position, so the ids must come in the order of items_.
void QMAContactFormViewController::trackContactFormLeadSent(const std::vector<std::string>& techLeadIds,
                                                            const std::string& sellerLeadValue) {
    auto container = interactionContainerForLeadType(QMAGtmTrackingManager::sharedInstance()->pageLeadType());
    if (!container) return;
    // Only the detail page's sticky button uses the detail page event; the other containers, unset
    // among them, use the results list event.
    const bool detailPage = *container == AnalyticsEvent::InteractionContainer::stickyButtonPdp;
    // The shorter list sets the limit: three listings with two ids give two events, and neither
    // list is read past its end.
    const auto count = std::min(items_.size(), techLeadIds.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto event = detailPage ? QMAnalytics::DetailPage::contactFormLeadSent(*items_[i], *container,
                                                                                     techLeadIds[i], sellerLeadValue)
                                      : QMAnalytics::ResultsList::contactFormLeadSent(*items_[i], *container,
                                                                                      techLeadIds[i], sellerLeadValue);
        event.track();
    }
}

void QMAContactFormViewController::showSendFormDataSuccess(const std::vector<std::string>& ids) {
    foundation::NotificationCenter::defaultCenter()->post(std::string(didSendContactForm), self());
    std::string sellerLeadAnalytics;
    if (sellerLeadView_) {
        sellerLeadView_->saveSelectedSellerLeadValue();
        sellerLeadAnalytics = sellerLeadView_->getSellerLeadAnalyticsValue();
    }
    // Without a seller footer the events carry an empty seller value.
    trackContactFormLeadSent(ids, sellerLeadAnalytics);

    const auto n = static_cast<unsigned long>(items_.size());
    // The title's format receives the count twice, as a number and as text: for two listings, 2
    // and "2".
    const auto title = localizedFormat("contactform.send.confirm.title", {n, std::to_string(n)});
    const bool anyPaused = std::any_of(items_.begin(), items_.end(), [](const auto& item) { return item->paused(); });
    std::weak_ptr<QMAContactFormViewController> weakSelf = self();
    // In embedded mode the form only confirms and tells the completion handler; it neither shows
    // the nudge nor leaves the screen by itself.
    if (embeddedMode_) {
        present(okAlert(title, localizedFormat("contactform.send.confirm", {n}),
                        [weakSelf](uikit::UIAlertAction&) {
                            StoreReviewHandler(foundation::Date::now()).requestReview();
                            if (auto form = weakSelf.lock(); form && form->completionHandler_)
                                form->completionHandler_(true);
                        }),
                true);
        return;
    }
    auto nudge = watchlistNudgePresenter();
    // The nudge takes the place of the confirmation alert, so this path asks for no store review.
    // The completion is set before presenting, as it is what reports success and closes the
    // surrounding navigation.
    if (!isNonFavouritedItem_ && nudge->shouldPresentMailNudge()) {
        nudge->setCompletion([weakSelf] {
            auto form = weakSelf.lock();
            if (!form) return;
            if (form->completionHandler_) form->completionHandler_(true);
            if (auto parentController = form->parent())
                if (auto navigation = parentController->navigationController()) navigation->dismiss(true);
        });
        nudge->presentMailNudgeIfNeededOn(self());
        return;
    }
    // One paused listing is enough to choose the paused wording for the whole batch.
    const auto message =
        localizedFormat(anyPaused ? "contact.form.paused.conf.message" : "contactform.send.confirm", {n});
    present(okAlert(title, message,
                    [weakSelf](uikit::UIAlertAction&) {
                        StoreReviewHandler(foundation::Date::now()).requestReview();
                        auto form = weakSelf.lock();
                        if (!form) return;
                        // The handler hears of the success before the screen starts to go away.
                        if (form->completionHandler_) form->completionHandler_(true);
                        form->leaveAfterConfirmation();
                    }),
            true);
}

// Closes the whole modal stack when the form, or the container it is embedded in, is its root,
// since a root cannot be popped. Anywhere deeper, one pop returns to the previous screen.
void QMAContactFormViewController::leaveAfterConfirmation() {
    auto navigation = navigationController();
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    const auto first = stack.empty() ? nullptr : stack.front();
    if (first == self()) {
        navigation->dismiss(true);
    } else if (auto parentController = parent(); parentController && first == parentController) {
        if (auto parentNavigation = parentController->navigationController()) parentNavigation->dismiss(true);
    } else {
        navigation->popViewController(true);
    }
}

// The listings are not marked as contacted here, and the input was already stored by
// sendFormAction. Acknowledging the alert reports false to the completion handler and then leaves
// the form.
void QMAContactFormViewController::showSendFormDataFailure() {
    std::weak_ptr<QMAContactFormViewController> weakSelf = self();
    presentOnTop(
        okAlert(foundation::NSLocalizedString("contactform.serviceError.title"),
                foundation::NSLocalizedString("contactform.serviceError.message"), [weakSelf](uikit::UIAlertAction&) {
                    auto form = weakSelf.lock();
                    if (!form) return;
                    if (form->completionHandler_) form->completionHandler_(false);
                    auto navigation = form->navigationController();
                    if (!navigation) return;
                    // Only the form itself is compared with the root. If a container is the root
                    // instead, the pop has no effect in UIKit and the screen stays open.
                    if (!navigation->viewControllers().empty() && navigation->viewControllers().front() == form)
                        navigation->dismiss(true);
                    else
                        navigation->popViewController(true);
                }));
}

}  // namespace quelmoapp
