/*
 * Runs a location search around one list, selectedGeoAreas_, which the tag bar draws as its data
 * source. Typing asks the service for suggestions and hands them to the child list; a tapped row,
 * an add button, the return key or the locate button then replaces or extends the selection. Each
 * suggestion request takes a number, and an answer whose number is no longer current is dropped.
 * The selection goes back to the caller through selectedActionHandler_, either from leaveScreen
 * or, if that hasn't run, when the view disappears.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"

#include <algorithm>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "QMCore/Classes/QMCNotifications.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {
namespace {

using quelmodal::GeoAreas;
using quelmodal::QMDEGeoArea;

/// Whether every UTF-16 unit of `text` is one the search admits; malformed UTF-8 is not.
bool geoAreaInputIsAdmitted(std::string_view text) {
    // Decodes one scalar per round and stops at the first that isn't admitted. Empty text passes,
    // as there is nothing to refuse.
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length. A continuation byte in lead position
        // matches no case and gets 0, which is refused below, as is a sequence cut off by the end
        // of the text.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. For "ü", bytes C3 BC, the lead leaves 3, and 3 << 6 | 0x3C gives 0xFC.
        char32_t scalar = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // Scalars beyond the basic plane are surrogate pairs, which the search never admits.
        if (scalar > 0xFFFF || !qmcore::QMCUtilities::isAlphaNumericCharacter(static_cast<char16_t>(scalar)))
            return false;
        i += length;
    }
    return true;
}

// The cast is unchecked, so a tag passed in must really hold a QMDEGeoArea, as those from
// tagAtIndex do. An empty tag gives a null area.
std::shared_ptr<const QMDEGeoArea> geoAreaOfTag(const QMUIVCTag& tag) {
    return std::static_pointer_cast<const QMDEGeoArea>(tag);
}

}  // namespace

// Loads the screen from its storyboard and fills in its collaborators before returning it, so they
// are in place when the caller shows it. A storyboard that starts with another controller stops
// the program.
std::shared_ptr<QMUIVCGeoAreaSuggestionViewController> QMUIVCGeoAreaSuggestionViewController::instantiateWith(
    std::shared_ptr<quelmodal::GeoAreaServiceObjc> service, std::optional<GeoAreas> geoAreas,
    SelectedActionHandler selectedActionHandler, BackHandler onBack) {
    registerViewControllersInterfaceFiles();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(qmuiVCGeoAreaSuggestionStoryboardName),
                                                              viewControllersInterfaceBundle());
    auto screen = std::dynamic_pointer_cast<QMUIVCGeoAreaSuggestionViewController>(
        storyboard->instantiateInitialViewController());
    if (!screen) foundation::fatalError("QMUIVCGeoAreaSuggestion starts with no QMUIVCGeoAreaSuggestionViewController");
    screen->storyboard_ = storyboard;
    screen->service_ = std::move(service);
    screen->selectedActionHandler_ = std::move(selectedActionHandler);
    // A given list becomes the starting selection as it is, without passing through addTag; with
    // none, the selection starts empty.
    if (geoAreas) {
        screen->selectedGeoAreas_ = std::move(*geoAreas);
    } else {
        screen->selectedGeoAreas_.reserve(maximumNumberOfGeoAreas);
    }
    screen->onBack_ = std::move(onBack);
    return screen;
}

// Callbacks that may run after the screen has gone capture this and lock it first, so that a
// pending request or animation doesn't keep the screen alive.
std::weak_ptr<QMUIVCGeoAreaSuggestionViewController> QMUIVCGeoAreaSuggestionViewController::weakSelf() {
    return std::dynamic_pointer_cast<QMUIVCGeoAreaSuggestionViewController>(shared_from_this());
}

// The two embedded children are told apart by position: the tag bar is child 0 and this list is
// child 1. Changing their order makes both casts give null, and callers then skip the child.
std::shared_ptr<QMUIVCGeoAreaSuggestionTableViewController>
QMUIVCGeoAreaSuggestionViewController::suggestionTableViewController() const {
    if (children().size() < 2) return nullptr;
    return std::dynamic_pointer_cast<QMUIVCGeoAreaSuggestionTableViewController>(children()[1]);
}

std::shared_ptr<QMUIVCTagBarViewController> QMUIVCGeoAreaSuggestionViewController::tagBarViewController() const {
    if (children().empty()) return nullptr;
    return std::dynamic_pointer_cast<QMUIVCTagBarViewController>(children()[0]);
}

// MARK: Tag bar data source

std::string QMUIVCGeoAreaSuggestionViewController::textForTag(const QMUIVCTag& tag) {
    auto area = geoAreaOfTag(tag);
    return area ? area->uiRepresentation() : std::string();
}

// An index past the selection gives an empty tag, which textForTag turns into empty text.
QMUIVCTag QMUIVCGeoAreaSuggestionViewController::tagAtIndex(std::size_t index) {
    return index < selectedGeoAreas_.size() ? QMUIVCTag(selectedGeoAreas_[index]) : nullptr;
}

// Checks the limit first and duplicates second, so adding an already selected area to a full
// selection reports the limit. Either refusal shows an alert and leaves the selection as it was.
void QMUIVCGeoAreaSuggestionViewController::addTag(const QMUIVCTag& tag) {
    auto area = geoAreaOfTag(tag);
    if (!area) return;
    if (!canAddMoreGeoAreas()) {
        auto format = geoAreaSuggestionLocalizedString("search.geoArea.alert.message.tooManyLocationsSelected");
        presentGeoAreaAlert(
            "search.geoArea.alert.title.tooManyLocationsSelected",
            foundation::stringWithFormatOrPlainText(format, {static_cast<long>(maximumNumberOfGeoAreas)}));
        return;
    }
    if (selectedGeoAreasContainsGeoArea(*area)) {
        presentGeoAreaAlert("search.geoArea.alert.title.alreadySelected",
                            geoAreaSuggestionLocalizedString("search.geoArea.alert.message.alreadySelected"));
        return;
    }
    // The area joins the selection before the bar is updated, because a collection view compares
    // its data source's count with the announced insertions.
    selectedGeoAreas_.push_back(area);
    auto bar = tagBarViewController();
    if (!bar) return;
    // The first tag reloads the whole bar; later ones are inserted with an animation.
    if (selectedGeoAreas_.size() == 1) {
        reloadTagBar();
        return;
    }
    // The new tag is the last item: with two areas selected it is item 1.
    auto item = uikit::IndexPath::forItem(static_cast<long>(selectedGeoAreas_.size() - 1), 0);
    auto collection = bar->collectionView();
    auto weak = weakSelf();
    // A collection view throws when its item counts don't add up. The exception is then posted as
    // a notification, and a full reload brings the bar back in line with the selection, which
    // already holds the new area.
    try {
        collection->performBatchUpdates(
            [weak, item] {
                if (auto screen = weak.lock())
                    if (auto tags = screen->tagBarViewController()) tags->collectionView()->insertItems({item});
            },
            [weak, item](bool) {
                if (auto screen = weak.lock())
                    if (auto tags = screen->tagBarViewController())
                        tags->collectionView()->scrollToItem(item, uikit::UICollectionViewScrollPosition::right, true);
            });
    } catch (const foundation::NSException& exception) {
        foundation::NotificationCenter::defaultCenter()->post(
            std::string(qmcore::QMCNotificationsExceptionCatched), shared_from_this(),
            foundation::NotificationUserInfo{
                {std::string(qmcore::QMCNotificationsExceptionCatchedUserInfoKey),
                 std::string("Error: 'performBatchUpdates:completion:' within 'addTag:', Exception: '") +
                     exception.what() + "'"}});
        reloadTagBar();
    }
}

void QMUIVCGeoAreaSuggestionViewController::removeTag(const QMUIVCTag& tag) {
    // Compares pointers, so the tag must be the very object in the selection; the duplicate check
    // in addTag compares locRepresentation instead.
    auto found = std::find(selectedGeoAreas_.begin(), selectedGeoAreas_.end(), geoAreaOfTag(tag));
    // A tag the selection no longer holds (a stale cell) has nothing to remove.
    if (found == selectedGeoAreas_.end()) return;
    // The position is worked out before erase, which invalidates the iterator. The erase in turn
    // comes before the batch update, so that the data source already reports one tag fewer.
    auto item = uikit::IndexPath::forItem(static_cast<long>(found - selectedGeoAreas_.begin()), 0);
    selectedGeoAreas_.erase(found);
    auto bar = tagBarViewController();
    if (!bar) return;
    auto weak = weakSelf();
    try {
        bar->collectionView()->performBatchUpdates(
            [weak, item] {
                if (auto screen = weak.lock())
                    if (auto tags = screen->tagBarViewController()) tags->collectionView()->deleteItems({item});
            },
            [weak](bool) {
                // The bar collapses after the last tag's deletion has finished, and stays open if
                // another area was added meanwhile.
                if (auto screen = weak.lock(); screen && screen->selectedGeoAreas_.empty())
                    screen->hideTagBarAnimated(true);
            });
    } catch (const foundation::NSException& exception) {
        foundation::NotificationCenter::defaultCenter()->post(
            std::string(qmcore::QMCNotificationsExceptionCatched), shared_from_this(),
            foundation::NotificationUserInfo{
                {std::string(qmcore::QMCNotificationsExceptionCatchedUserInfoKey),
                 std::string("Error: 'performBatchUpdates:completion:' within 'removeTag:', Exception: '") +
                     exception.what() + "'"}});
        reloadTagBar();
        // After a failed batch the bar is collapsed here rather than left to the completion above.
        if (selectedGeoAreas_.empty()) hideTagBarAnimated(true);
    }
}

// MARK: Search field

bool QMUIVCGeoAreaSuggestionViewController::textFieldShouldChangeCharactersInRange(
    uikit::UITextField& field, foundation::NSRange range, const std::string& replacementString) {
    // Every character of a paste is checked, not only the first.
    if (!replacementString.empty() && !geoAreaInputIsAdmitted(replacementString)) return false;
    // The field asks before it changes, so the coming text is built here. The range counts UTF-16
    // units while the string holds UTF-8 bytes: deleting the "n" of "Köln" is the range {3, 1},
    // which becomes bytes 4 to 5.
    auto text = field.text().value_or("");
    auto from = foundation::byteOffset(text, range.location);
    auto to = foundation::byteOffset(text, range.location + range.length);
    text.replace(from, to - from, replacementString);
    auto trimmed = foundation::trimmingCharacters(text, foundation::CharacterSet::whitespaces());
    // Fewer than two units after trimming search for nothing: the list is emptied and a pending
    // answer is disowned, but the edit itself is still accepted.
    if (foundation::utf16Length(trimmed) < 2) {
        updateSuggestionViewControllerWithSuggestions(std::nullopt, std::nullopt);
        return true;
    }
    // Taken before loading, so the number identifies this edit. If "Be" is followed by "Ber", the
    // answer for "Be" finds a newer number and is dropped, whichever comes first.
    auto request = nextSuggestionRequest();
    if (auto indicator = activityIndicatorView.lock()) indicator->startAnimating();
    if (!service_) return true;
    auto weak = weakSelf();
    service_->loadAreaSuggestionsWithName(trimmed, [weak, request](std::optional<GeoAreas> areas, std::string name) {
        auto screen = weak.lock();
        // An outdated answer returns before touching the spinner, which may still be turning for
        // the newer request.
        if (!screen || screen->suggestionRequest_ != request) return;
        if (auto list = screen->suggestionTableViewController())
            list->updateWithSuggestions(std::move(areas), std::move(name));
        if (auto indicator = screen->activityIndicatorView.lock()) indicator->stopAnimating();
    });
    return true;
}

// With two or more units typed, an existing selection is handed back, while an empty one is filled
// from the first suggestion for the text. Shorter text just leaves, with whatever is selected.
bool QMUIVCGeoAreaSuggestionViewController::textFieldShouldReturn(uikit::UITextField& field) {
    auto text = field.text().value_or("");
    if (foundation::utf16Length(text) > 1) {
        if (!selectedGeoAreas_.empty()) {
            leaveScreen();
            return true;
        }
        // A new number also disowns the answer to the last edit, which could otherwise fill the
        // list while this one is awaited.
        auto request = nextSuggestionRequest();
        if (!service_) return false;
        auto weak = weakSelf();
        service_->loadAreaSuggestionsWithName(text, [weak, request, text](std::optional<GeoAreas> areas, std::string) {
            auto screen = weak.lock();
            if (!screen || screen->suggestionRequest_ != request) return;
            if (areas && !areas->empty()) {
                // The first suggestion is treated like a tapped row: it becomes the selection and
                // the screen is left.
                screen->selectGeoArea(areas->front());
                return;
            }
            if (!text.empty()) {
                auto alert = uikit::UIAlertController::alertControllerWithTitle(
                    geoAreaSuggestionLocalizedString("insertion.wizard.1.alert.nolocation.title"),
                    geoAreaSuggestionLocalizedString("insertion.wizard.1.alert.nolocation.message"),
                    uikit::UIAlertControllerStyle::alert);
                alert->addAction(uikit::UIAlertAction::actionWithTitle(
                    geoAreaSuggestionLocalizedString("button.ok"), uikit::UIAlertActionStyle::defaultStyle, nullptr));
                // The alert is shown by the topmost controller rather than by this screen, which
                // goes straight on to hand back an empty selection.
                if (auto top = QMUIAlerts::topViewController()) top->present(alert, true);
            }
            screen->resetAndLeave();
        });
        return false;
    }
    if (selectedGeoAreas_.empty()) {
        resetAndLeave();
    } else {
        leaveScreen();
    }
    return true;
}

// MARK: Life cycle

void QMUIVCGeoAreaSuggestionViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    auto weak = weakSelf();
    if (auto list = suggestionTableViewController()) {
        // The list is a child of this screen, so a strong capture in its handlers would make the
        // two keep each other alive. A tapped row chooses and leaves while nothing is selected;
        // once there are tags, it adds to them.
        list->setSuggestionActionHandler([weak](std::shared_ptr<const QMDEGeoArea> area) {
            auto screen = weak.lock();
            if (!screen) return;
            if (screen->selectedGeoAreas_.empty()) {
                screen->selectGeoArea(area);
            } else {
                screen->addGeoArea(area);
            }
        });
        list->setAddActionHandler([weak](std::shared_ptr<const QMDEGeoArea> area) {
            if (auto screen = weak.lock()) screen->addGeoArea(area);
        });
    }
    // False means that no result has been handed over yet, so viewWillDisappear will report the
    // selection.
    isSelectionInducedDismissal_ = false;
    navigationItem()->setTitle(geoAreaSuggestionLocalizedString("insertion.locationSuggestion.title"));
    if (isNewStartScreenEnabled_) {
        navigationItem()->setLeftBarButtonItem(uikit::UIBarButtonItem::withImage(
            uikit::UIImage::named("back_button_white"), uikit::UIBarButtonItemStyle::plain,
            std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
            uikit::selector<&QMUIVCGeoAreaSuggestionViewController::backButtonPressed>("backButtonPressed")));
    }
    setupTextField();
    setupTagBar();
}

void QMUIVCGeoAreaSuggestionViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    auto navigation = navigationController();
    if (navigation && navigation->viewIfLoaded())
        navigation->viewIfLoaded()->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    // viewDidLoad has collapsed the tag bar, so a selection that came with the screen opens it
    // again here.
    if (!selectedGeoAreas_.empty()) showTagBarAnimated(animated);
    bool presentedModally = false;
    // When the screen sits inside a navigation controller, that container may be the one
    // presented, so the parents are searched too, up to the first that has a presenter.
    for (auto ancestor = std::dynamic_pointer_cast<uikit::UIViewController>(shared_from_this());
         ancestor && !presentedModally; ancestor = ancestor->parent()) {
        presentedModally = ancestor->presentingViewController() != nullptr;
    }
    if (presentedModally) {
        navigationItem()->setRightBarButtonItem(uikit::UIBarButtonItem::withSystemItem(
            uikit::UIBarButtonSystemItem::done, std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
            uikit::selector<&QMUIVCGeoAreaSuggestionViewController::leaveScreen>("leaveScreen")));
    }
}

// Focusing the field once the view is on screen brings up the keyboard.
void QMUIVCGeoAreaSuggestionViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    if (auto field = textField.lock()) field->becomeFirstResponder();
}

void QMUIVCGeoAreaSuggestionViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    // Covers leaving without a choice, such as going back: the caller still receives the current
    // tags. After leaveScreen the flag is set, and the selection isn't reported a second time.
    if (!isSelectionInducedDismissal_ && selectedActionHandler_) selectedActionHandler_(selectedGeoAreas_);
}

// The selection isn't passed here; it goes out from viewWillDisappear if the callback takes the
// screen away.
void QMUIVCGeoAreaSuggestionViewController::backButtonPressed() {
    if (onBack_) onBack_();
}

void QMUIVCGeoAreaSuggestionViewController::setupTextField() {
    auto field = textField.lock();
    if (!field) return;
    auto target = std::static_pointer_cast<foundation::NSObject>(shared_from_this());
    auto locate = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
    // The field's full height is the button's target; the symbol sits where the field's text ends.
    locate->setFrame({0, 0, 44, 44});
    locate->addTarget(target, uikit::selector<&QMUIVCGeoAreaSuggestionViewController::locateAction>("locateAction"),
                      uikit::UIControlEventTouchUpInside);
    locate->setAccessibilityLabel(geoAreaSuggestionLocalizedString("search.currentLocation"));
    auto locationImage = std::make_shared<uikit::UIImageView>(uikit::UIImage::systemName("location"));
    // 11 + 22 + 11 fills the 44-point button, so the symbol is centred. It takes no touches
    // itself, which leaves them to the button.
    locationImage->setFrame({11, 11, 22, 22});
    locationImage->setUserInteractionEnabled(false);
    locate->addSubview(locationImage);
    field->setRightView(locate);
    field->setRightViewMode(uikit::UITextFieldViewMode::always);

    auto grey = qmuiutils::uiColorClassMethod("quelmoGrey60");
    // The 20-point symbol starts at 10 in a view 30 wide, which leaves a gap before it and none
    // after it.
    auto left = uikit::UIView::create({0, 0, 30, 30});
    auto magnifier = std::make_shared<uikit::UIImageView>(uikit::UIImage::systemName("magnifyingglass"));
    magnifier->setFrame({10, 5, 20, 20});
    magnifier->setContentMode(uikit::UIViewContentMode::center);
    magnifier->setTintColor(grey);
    left->addSubview(magnifier);
    field->setLeftView(left);
    field->setLeftViewMode(uikit::UITextFieldViewMode::always);

    auto placeholder = geoAreaSuggestionLocalizedString("search.geoArea.placeholder");
    field->setPlaceholder(placeholder);
    // The attributed placeholder carries the colour, black if the brand grey can't be found.
    field->setAttributedPlaceholder(foundation::NSAttributedString(
        placeholder,
        {{std::string(uikit::NSForegroundColorAttributeName), grey.value_or(uikit::UIColor::blackColor())}}));
}

// The bar asks this screen for its tags, so the data source is set before anything is shown. It
// starts collapsed and without animation.
void QMUIVCGeoAreaSuggestionViewController::setupTagBar() {
    if (auto bar = tagBarViewController())
        bar->setTagBarDataSource(std::dynamic_pointer_cast<QMUIVCTagBarDataSource>(shared_from_this()));
    hideTagBarAnimated(false);
}

// This button replaces the selection with the current location, whereas the add button in the
// list's first row keeps the tags and adds to them.
void QMUIVCGeoAreaSuggestionViewController::locateAction() { selectCurrentLocation(); }

void QMUIVCGeoAreaSuggestionViewController::updateSuggestionViewControllerWithSuggestions(
    std::optional<GeoAreas> suggestions, std::optional<std::string> searchTerm) {
    // Whatever answer is still awaited no longer belongs to the list shown, nor its spinner.
    if (!suggestions) {
        // Taking a number without sending a request is what makes awaited answers fail their
        // comparison.
        nextSuggestionRequest();
        if (auto indicator = activityIndicatorView.lock()) indicator->stopAnimating();
    }
    if (auto list = suggestionTableViewController())
        list->updateWithSuggestions(std::move(suggestions), std::move(searchTerm));
}

// MARK: Choosing and adding

void QMUIVCGeoAreaSuggestionViewController::selectGeoArea(const std::shared_ptr<const QMDEGeoArea>& area) {
    // No area stands for the current location, which has to be found first; the screen is then
    // left when the answer arrives.
    if (!area) {
        selectCurrentLocation();
        return;
    }
    if (auto field = textField.lock()) {
        field->setText(area->uiRepresentation());
        field->resignFirstResponder();
    }
    // Emptying the selection first means that addTag finds no duplicate and the area ends up as
    // the sole choice.
    removeAllGeoAreas();
    addTag(area);
    // Setting the field's text in code doesn't call its delegate, so the suggestions have to be
    // cleared by hand.
    updateSuggestionViewControllerWithSuggestions(std::nullopt, std::nullopt);
    leaveScreen();
}

// The typed text and the suggestions are cleared even when addTag refuses the area, so the field
// is ready for the next search.
void QMUIVCGeoAreaSuggestionViewController::addGeoArea(const std::shared_ptr<const QMDEGeoArea>& area) {
    if (!area) {
        addCurrentLocation();
        return;
    }
    addTag(area);
    if (auto field = textField.lock()) field->setText(std::nullopt);
    updateSuggestionViewControllerWithSuggestions(std::nullopt, std::nullopt);
    // A single area means that the bar may still be collapsed; with more it is already open.
    if (selectedGeoAreas_.size() == 1) showTagBarAnimated(true);
}

// Two separately loaded objects count as the same area when their locRepresentation is equal,
// since each answer may bring new objects for the same place.
bool QMUIVCGeoAreaSuggestionViewController::selectedGeoAreasContainsGeoArea(const QMDEGeoArea& area) const {
    auto token = area.locRepresentation();
    return std::any_of(selectedGeoAreas_.begin(), selectedGeoAreas_.end(),
                       [&token](const auto& selected) { return selected && selected->locRepresentation() == token; });
}

// MARK: Current location

void QMUIVCGeoAreaSuggestionViewController::selectCurrentLocation() {
    // The old tags go before locating starts, so a failed attempt leaves the selection empty.
    removeAllGeoAreas();
    retrieveCurrentLocationByAdding(false);
}

void QMUIVCGeoAreaSuggestionViewController::addCurrentLocation() { retrieveCurrentLocationByAdding(true); }

// Works in stages: wait for a location, turn it into a placemark, ask the service for matching
// areas, then take the first on the main queue. Each stage locks the screen again, because it may
// have been closed in between. The flag decides whether the area joins the selection or completes
// it and leaves.
void QMUIVCGeoAreaSuggestionViewController::retrieveCurrentLocationByAdding(bool adding) {
    auto weak = weakSelf();
    qmcore::QMCLocationProvider::sharedInstance()->locationMonitoringWithCompletion([weak, adding] {
        auto screen = weak.lock();
        if (!screen) return;
        auto field = screen->textField.lock();
        // The typed text is saved before the field is blanked and disabled for the "locating"
        // placeholder, so that adding can give it back.
        auto keptText = field ? field->text() : std::nullopt;
        if (auto indicator = screen->activityIndicatorView.lock()) indicator->startAnimating();
        if (field) {
            field->setEnabled(false);
            field->setText(std::string());
            field->setPlaceholder(geoAreaSuggestionLocalizedString("search.locating"));
        }
        // Puts the field back as it was before locating.
        auto restoreField = [weak, adding, keptText](bool putTextBack) {
            auto restored = weak.lock();
            if (!restored) return;
            if (auto indicator = restored->activityIndicatorView.lock()) indicator->stopAnimating();
            if (auto f = restored->textField.lock()) {
                f->setPlaceholder(geoAreaSuggestionLocalizedString("search.geoArea.placeholder"));
                f->setEnabled(true);
                // The saved text returns here after a failed add. When choosing, the field stays
                // empty, as the old selection has been dropped too.
                if (adding && putTextBack) f->setText(keptText);
            }
        };
        qmcore::QMCLocationProvider::sharedInstance()->reverseGeoCodeLocationWithCompletionHandler(
            [weak, adding, keptText, restoreField](std::optional<corelocation::CLPlacemark> placemark) mutable {
                if (!placemark) {
                    // The field and the spinner may be touched on the main thread alone, so the
                    // failure is passed to its queue.
                    foundation::DispatchQueue::main()->async([restoreField] { restoreField(true); });
                    return;
                }
                auto screen = weak.lock();
                if (!screen || !screen->service_) {
                    restoreField(true);
                    return;
                }
                screen->service_->loadAreaSuggestionsWithPlacemark(
                    *placemark, [weak, adding, keptText, restoreField](std::optional<GeoAreas> areas, std::string) {
                        foundation::DispatchQueue::main()->async([weak, adding, keptText, restoreField,
                                                                  areas = std::move(areas)] {
                            auto located = weak.lock();
                            if (!located) return;
                            // A list whose first entry is null counts as not found, which makes
                            // the dereference below valid.
                            bool found = areas && !areas->empty() && areas->front();
                            // Runs before the new text is set, so the field is enabled again on
                            // both outcomes.
                            restoreField(!found);
                            if (!found) return;
                            const auto& area = areas->front();
                            // Adding gives back what was typed, while choosing shows the located
                            // area's name.
                            if (auto f = located->textField.lock())
                                f->setText(adding ? keptText : std::optional<std::string>(area->uiRepresentation()));
                            // The usual checks apply here too, so a located area that is already
                            // among the tags brings up the alert.
                            located->addTag(area);
                            if (!adding) {
                                located->leaveScreen();
                            } else if (located->selectedGeoAreas_.size() == 1) {
                                located->showTagBarAnimated(true);
                            }
                        });
                    });
            });
    });
}

// MARK: Leaving

void QMUIVCGeoAreaSuggestionViewController::leaveScreen() {
    // Set before the handler runs, because the handler may make the view disappear, and
    // viewWillDisappear would then report the selection again.
    isSelectionInducedDismissal_ = true;
    if (selectedActionHandler_) selectedActionHandler_(selectedGeoAreas_);
}

void QMUIVCGeoAreaSuggestionViewController::resetAndLeave() {
    if (auto field = textField.lock()) {
        field->setText(std::string());
        field->resignFirstResponder();
    }
    isSelectionInducedDismissal_ = true;
    // Cleared before leaving, so the caller receives an empty selection.
    selectedGeoAreas_.clear();
    updateSuggestionViewControllerWithSuggestions(std::nullopt, std::nullopt);
    leaveScreen();
}

// MARK: Tag bar

void QMUIVCGeoAreaSuggestionViewController::showTagBarAnimated(bool animated) {
    // Opening asks for a reload once the animation ends, when the bar has its full height;
    // collapsing doesn't need one.
    setTagBarHeight(tagBarShownHeight, animated, true);
}

void QMUIVCGeoAreaSuggestionViewController::hideTagBarAnimated(bool animated) { setTagBarHeight(0, animated, false); }

void QMUIVCGeoAreaSuggestionViewController::setTagBarHeight(uikit::CGFloat height, bool animated,
                                                            bool reloadAfterwards) {
    auto constraint = tagBarContainerHeightConstraint.lock();
    auto root = viewIfLoaded();
    // Before the view is loaded there is nothing to resize; viewWillAppear opens the bar later if
    // there are tags.
    if (!constraint || !root) return;
    if (!animated) {
        constraint->setConstant(height);
        root->layoutIfNeeded();
        return;
    }
    // Finishes pending layout first, so that the animation moves the height change and nothing
    // left over from earlier.
    root->layoutIfNeeded();
    auto weak = weakSelf();
    // The layout call inside the block is what animates: changing the constant alone would jump at
    // the next layout pass. The constraint and root view are held until the animation is done, the
    // screen isn't.
    uikit::UIView::animateWithSpring(
        0.5, 0, 0.75, 0.5, uikit::UIViewAnimationOptionCurveEaseIn,
        [constraint, root, height] {
            constraint->setConstant(height);
            root->layoutIfNeeded();
        },
        [weak, reloadAfterwards](bool) {
            if (!reloadAfterwards) return;
            if (auto screen = weak.lock()) screen->reloadTagBar();
        });
}

void QMUIVCGeoAreaSuggestionViewController::reloadTagBar() {
    auto bar = tagBarViewController();
    // Asking for the collection view could load the bar's view too early, so an unloaded bar is
    // skipped; it will read the selection when it loads.
    if (!bar || !bar->viewIfLoaded()) return;
    bar->collectionViewLayout()->invalidateLayout();
    bar->collectionView()->reloadData();
    // Applies the reload at once instead of in the next layout pass, so a following insertion
    // starts from the current tags.
    bar->collectionView()->layoutIfNeeded();
}

void QMUIVCGeoAreaSuggestionViewController::removeAllGeoAreas() {
    hideTagBarAnimated(true);
    // The selection must be empty before the reload, which reads the tags from it.
    selectedGeoAreas_.clear();
    reloadTagBar();
}

// The title is passed as a key and localized here, while the message arrives as finished text,
// because the one about the limit has a number filled in.
void QMUIVCGeoAreaSuggestionViewController::presentGeoAreaAlert(const std::string& titleKey,
                                                                const std::string& message) {
    auto alert = uikit::UIAlertController::alertControllerWithTitle(geoAreaSuggestionLocalizedString(titleKey), message,
                                                                    uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle(geoAreaSuggestionLocalizedString("button.ok"),
                                                           uikit::UIAlertActionStyle::defaultStyle, nullptr));
    present(alert, true);
}

}  // namespace qmuiviewcontrollers
