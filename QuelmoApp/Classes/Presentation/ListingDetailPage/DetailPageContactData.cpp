/*
 * Turns the one or two phone numbers of a listing into a call.
 * callListingWithPhoneSelectionIfNeeded either builds a sheet for the user to choose from or goes
 * straight to a number. Both routes end in dial, which cleans the number, opens a tel URL through
 * callHandler and runs the completion. Tracking sits outside dial: whoever starts a call picks the
 * dial method and then passes the matching viewing flag to trackCall, so the two have to be kept
 * in step.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageContactData.hpp"

#include <algorithm>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

namespace quelmoapp {

namespace {

bool isPresentAndNotEmpty(const std::optional<std::string>& number) { return number && !number->empty(); }

std::string withoutSpaces(std::string number) {
    // Only the blank character is removed, so "+49 30 12-3" becomes "+493012-3". The parameter is
    // a copy, and the stored number keeps its spacing for display in the sheet.
    std::erase(number, ' ');
    return number;
}

void trackCall(const std::shared_ptr<quelmodal::QMDEItem>& listing, bool viewing) {
    // The events need a listing to dereference; without one the call goes ahead untracked.
    if (!listing) return;
    (viewing ? QMAnalytics::DetailPage::viewingPhoneNumberCalled(*listing, true)
             : QMAnalytics::DetailPage::phoneNumberCalled(*listing, true))
        .track();
}

}  // namespace

DetailPageContactData::DetailPageContactData(std::optional<std::string> contactPersonPhoneNumber,
                                             std::optional<std::string> viewingContactPersonPhoneNumber)
    : DetailPageContactData(std::move(contactPersonPhoneNumber), std::move(viewingContactPersonPhoneNumber),
                            std::make_shared<UIApplicationURLOpener>(uikit::UIApplication::sharedApplication())) {}

DetailPageContactData::DetailPageContactData(std::optional<std::string> contactPersonPhoneNumber,
                                             std::optional<std::string> viewingContactPersonPhoneNumber,
                                             std::shared_ptr<URLOpener> callHandler)
    : contactPersonPhoneNumber(std::move(contactPersonPhoneNumber)),
      viewingContactPersonPhoneNumber(std::move(viewingContactPersonPhoneNumber)),
      callHandler(std::move(callHandler)) {}

bool DetailPageContactData::canBeCalled() const {
    return contactPersonPhoneNumber.has_value() || viewingContactPersonPhoneNumber.has_value();
}

bool DetailPageContactData::shouldShowPhonePicker() const {
    // The text is compared with its spaces, so "030 12" and "03012" bring up the sheet although
    // both dial the same digits. Presence is tested first because the comparison dereferences both
    // optionals.
    return contactPersonPhoneNumber && viewingContactPersonPhoneNumber &&
           *contactPersonPhoneNumber != *viewingContactPersonPhoneNumber;
}

void DetailPageContactData::callListingWithPhoneSelectionIfNeeded(const uikit::UIViewPtr& phoneButton,
                                                                  const std::shared_ptr<quelmodal::QMDEItem>& listing,
                                                                  Completion completion) const {
    if (shouldShowPhonePicker()) {
        auto sheet = phoneNumberCallSheet(*this, listing, std::move(completion));
        // On a tablet the sheet is a popover and points from the tapped button.
        if (auto popover = sheet->popoverPresentationController(); popover && phoneButton) {
            popover->setSourceView(phoneButton);
            popover->setSourceRect(phoneButton->bounds());
        }
        // The delegate is held weakly. If the page is gone, the sheet is dropped and nothing is
        // dialled.
        if (auto presenter = delegate.lock()) presenter->doPresent(sheet, phoneButton);
        return;
    }
    // Reached when a number is missing or both are equal. With "030 12" in both fields the contact
    // number wins and the call is tracked as an ordinary one, not as a viewing call. If neither
    // field holds text, nothing happens and the completion is not run.
    if (isPresentAndNotEmpty(contactPersonPhoneNumber)) {
        dialContactPhoneNumber(std::move(completion));
        trackCall(listing, false);
    } else if (isPresentAndNotEmpty(viewingContactPersonPhoneNumber)) {
        dialViewingPhoneNumber(std::move(completion));
        trackCall(listing, true);
    }
}

void DetailPageContactData::dialContactPhoneNumber(Completion completion) const {
    dial(contactPersonPhoneNumber, completion);
}

void DetailPageContactData::dialViewingPhoneNumber(Completion completion) const {
    dial(viewingContactPersonPhoneNumber, completion);
}

void DetailPageContactData::dial(const std::optional<std::string>& number, const Completion& completion) const {
    if (!number) return;
    // A number of blanks only would open the dialler with nothing to call.
    const auto digits = withoutSpaces(*number);
    if (digits.empty()) return;
    auto url = foundation::URL::create("tel://" + digits);
    // The early returns all come before suppressTracking, so tracking is left alone when there is
    // no URL to open.
    if (!url) return;
    // Must precede open: handing over a tel URL can take the app out of the foreground, and the
    // suppression has to be in place by then.
    QMAnalytics::AppLifeCycle::suppressTracking();
    if (callHandler) callHandler->open(*url, {}, nullptr);
    // The check is needed because calling an empty std::function throws.
    if (completion) completion();
}

void addDefaultAction(uikit::UIAlertController& alert, const std::string& title,
                      uikit::UIAlertAction::Handler handler) {
    alert.addAction(
        uikit::UIAlertAction::actionWithTitle(title, uikit::UIAlertActionStyle::defaultStyle, std::move(handler)));
}

std::shared_ptr<uikit::UIAlertController> phoneNumberCallSheet(const DetailPageContactData& contactData,
                                                               const std::shared_ptr<quelmodal::QMDEItem>& listing,
                                                               DetailPageContactData::Completion completion) {
    auto sheet =
        uikit::UIAlertController::alertControllerWithTitle(foundation::NSLocalizedString("detail.callAction.title"),
                                                           std::nullopt, uikit::UIAlertControllerStyle::actionSheet);
    const auto& contact = contactData.contactPersonPhoneNumber;
    const auto& viewing = contactData.viewingContactPersonPhoneNumber;
    if (isPresentAndNotEmpty(contact)) {
        // The prefix tells two numbers apart, so it depends on whether the other number is
        // present. A lone contact number "030 12" is its own title; next to a viewing number it
        // reads as the localized prefix, then ": 030 12".
        const auto title =
            viewing ? foundation::NSLocalizedString("detail.callAction.contact.main") + ": " + *contact : *contact;
        // The captures are copies because the handler runs after this function has returned, when
        // the contactData reference may no longer be valid. The copy also shares callHandler and
        // so keeps the opener alive.
        addDefaultAction(*sheet, title, [contactData, listing, completion](uikit::UIAlertAction&) {
            contactData.dialContactPhoneNumber(completion);
            trackCall(listing, false);
        });
    }
    if (isPresentAndNotEmpty(viewing)) {
        const auto title =
            contact ? foundation::NSLocalizedString("detail.callAction.visit.phone") + ": " + *viewing : *viewing;
        addDefaultAction(*sheet, title, [contactData, listing, completion](uikit::UIAlertAction&) {
            contactData.dialViewingPhoneNumber(completion);
            trackCall(listing, true);
        });
    }
    // Cancel has no handler, so it neither dials nor tracks, and the completion is not run.
    sheet->addAction(uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.cancel"),
                                                           uikit::UIAlertActionStyle::cancel));
    return sheet;
}

}  // namespace quelmoapp
