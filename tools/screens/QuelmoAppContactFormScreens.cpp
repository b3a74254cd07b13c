// The contact screen as the application opens it: its navigation controller
// presented full screen for listing ids, the listings loaded from the listing
// service into the store, the form embedded; and the seller-lead popup.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/MessagePopupViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContainerViewController.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace {

using quelmoapp::QMAContactFormContainerViewController;
using quelmoapp::QMAContactFormViewController;

// Each state is a function that drives a ScreenBuild to one picture and stops there: it stores
// data if needed, opens the contact screen through openContactScreen, then acts on the controllers
// and waits. ContactScreen carries both controllers back; form is null when the navigation
// controller did not load or no listings were expected, so states that go on test form before
// using either pointer. Stored personal data has to be written before the screen opens. The
// registration at the end ties each function to its group, name, description and options.
struct ContactScreen {
    std::shared_ptr<QMAContactFormContainerViewController> screen;
    std::shared_ptr<QMAContactFormViewController> form;
};

/// Whether a shown image view under `view` has no image yet.
bool anImageViewIsEmpty(const uikit::UIViewPtr& view) {
    // A hidden view ends the search for its whole subtree, so an empty image view inside it does
    // not hold up the wait for pictures.
    if (!view || view->isHidden()) return false;
    if (auto image = std::dynamic_pointer_cast<uikit::UIImageView>(view); image && !image->image()) return true;
    for (const auto& child : view->subviews())
        if (anImageViewIsEmpty(child)) return true;
    return false;
}

/// The contact screen for `ids` over a plain page, once its listings and their pictures are in the form.
ContactScreen openContactScreen(ScreenBuild& build, const std::vector<std::string>& ids, bool expectListings = true) {
    // The plain page has to be shown first, because the navigation controller is presented over
    // it.
    build.show(std::make_shared<uikit::UIViewController>());
    auto navigation = quelmoapp::makeContactFormNavigationController(ids);
    if (!navigation) {
        build.fail("the contact screen's navigation controller does not load");
        return {};
    }
    // The container is the first controller on the navigation stack; the stack itself is what gets
    // presented.
    auto screen =
        std::dynamic_pointer_cast<QMAContactFormContainerViewController>(navigation->viewControllers().front());
    build.present(navigation);
    // Without listings the waits below would have nothing to wait for, so the caller gets the
    // container with a null form and waits for its own outcome.
    if (!expectListings) return {screen, nullptr};
    build.waitUntil(
        [screen] {
            // Polled: the form may still be missing, and once there it may still have no items, so
            // both are tested on each call.
            auto form = screen->contactFormViewController();
            return form && !form->items().empty();
        },
        "the contact form's listings");
    // The preview's picture arrives from the service after the listing.
    build.waitUntil([&build] { return !anImageViewIsEmpty(build.window()); }, "the preview's picture");
    build.settle();
    return {screen, screen->contactFormViewController()};
}

/// The personal data of an earlier inquiry, as the form finds it when it opens.
void storePersonalData(const std::string& firstName) {
    foundation::Value::Dictionary data{{"lastname", "Muster"},        {"email", "anna.muster@example.org"},
                                       {"street", "Sonnenbergweg 2"}, {"zip", "1206"},
                                       {"city", "Hohenbrunn"},        {"country", "CH"}};
    // An empty name leaves the key out of the file altogether instead of storing an empty string.
    if (!firstName.empty()) data.set("firstname", firstName);
    if (auto path = quelmoapp::contactFormDataURL())
        (void)foundation::PropertyListSerialization::writePropertyList(foundation::Value(std::move(data)), *path,
                                                                       foundation::PropertyListFormat::xml);
}

// Any alert on top satisfies this; `what` only names the wait and does not pick out a particular
// alert.
void waitForAlert(ScreenBuild& build, const std::string& what) {
    build.waitUntil(
        [&build] { return std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()) != nullptr; },
        what);
    build.settle();
}

void containerOneListing(ScreenBuild& build) { openContactScreen(build, {"3000000001"}); }

// The data set's longest title, in the preview's title lines.
void containerLongTitle(ScreenBuild& build) { openContactScreen(build, {"3000002691"}); }

void containerInvalid(ScreenBuild& build) {
    // Every field but the first name is stored, so the missing name is what validation has to
    // object to.
    storePersonalData("");
    auto shown = openContactScreen(build, {"3000000001"});
    if (!shown.form) return;
    // The button's handler is called directly, with no touch on the screen.
    shown.screen->sendFormButtonTapped();
    waitForAlert(build, "the validation alert");
}

// The first name typed: the send button and its texts ride on the keyboard, the row typed into
// stays in what the form still shows.
void containerKeyboardUp(ScreenBuild& build) {
    auto shown = openContactScreen(build, {"3000000001"});
    if (!shown.form) return;
    // The field is addressed by its localized placeholder, so the step follows the app's language.
    // No first name is stored beforehand in this state; a filled field would not display its
    // placeholder.
    if (!build.tapElement(foundation::NSLocalizedString("contactform.field.firstname.placeholder"))) return;
    if (build.type("Anna")) build.settle();
}

void containerSending(ScreenBuild& build) {
    // The name must stay the one in this state's service fault: the fault matches "Sandra" in the
    // request body and holds that answer back. With another name the request would not match and
    // the sending overlay would not be held.
    storePersonalData("Sandra");
    auto shown = openContactScreen(build, {"3000000001"});
    if (!shown.form) return;
    // The connection check is replaced before the tap, so that sending does not depend on the
    // network of the machine running this.
    shown.form->setConnectionAvailable([] { return true; });
    shown.screen->sendFormButtonTapped();
    // No alert is awaited here, since the held answer keeps the inquiry under way.
    build.settle();
}

void containerConfirmation(ScreenBuild& build) {
    storePersonalData("Anna");
    auto shown = openContactScreen(build, {"3000000001"});
    if (!shown.form) return;
    shown.form->setConnectionAvailable([] { return true; });
    shown.screen->sendFormButtonTapped();
    waitForAlert(build, "the confirmation");
}

void containerLoadFailure(ScreenBuild& build) {
    // Passing false skips the wait for items, which this id never brings; the returned form would
    // be null.
    openContactScreen(build, {"3999999999"}, false);
    waitForAlert(build, "the load-failure alert");
}

// A listing the advertiser has paused: the banner above the form, the send button's "send anyway". The
// first opening brings the listing into the store, where the advertiser's pause is then recorded.
void containerPausedHeader(ScreenBuild& build) {
    auto first = openContactScreen(build, {"3000000001"});
    if (!first.form) return;
    // The pause is set on the item the first form loaded; the second opening asks for the same id
    // and finds it in the store.
    first.form->items().front()->setPaused(true);
    first.screen->cancelButtonPressed();
    // The first container must be off the top before the second opening shows a new page and
    // presents again.
    build.waitUntil(
        [&build] {
            return !std::dynamic_pointer_cast<QMAContactFormContainerViewController>(build.topViewController());
        },
        "the first contact screen closed");
    auto shown = openContactScreen(build, {"3000000001"});
    if (!shown.form) return;
    // The banner counts as present once the form has a contactedView; loaded items alone do not
    // show that.
    build.waitUntil([form = shown.form] { return form->contactedView() != nullptr; }, "the paused banner");
    build.settle();
}

void messagePopup(ScreenBuild& build) {
    // Registration comes before the lookup by name, which needs the storyboard to be known.
    quelmoapp::registerMessagePopupStoryboard();
    auto storyboard =
        uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::MessagePopupStoryboardName), nullptr);
    build.show(std::make_shared<uikit::UIViewController>());
    build.present(storyboard->instantiateViewControllerWithIdentifier("MessagePopupViewController"));
}

}  // namespace

// Each entry's `shows` lists texts for the picture, English first and German second where a pair
// is given.
void addQuelmoAppContactFormScreens(ScreenCatalogue& catalogue) {
    catalogue.add("contact-container", "one-listing",
                  "The contact screen for one listing: its preview, the advertiser lines, the rows, the terms links "
                  "and the send button.",
                  containerOneListing,
                  {.listingService = true, .shows = {{"Message", "Nachricht"}, {"Cancel", "Abbrechen"}}});
    catalogue.add("contact-container", "long-title",
                  "A listing whose title is longer than the preview's two title lines: the title ends in an "
                  "ellipsis.",
                  containerLongTitle, {.listingService = true, .shows = {{"Message", "Nachricht"}}});
    catalogue.add("contact-container", "invalid", "Sent without a first name: the validation alert over the form.",
                  containerInvalid,
                  {.listingService = true, .shows = {{"Please check your input", "Bitte prüfen Sie Ihre Eingaben"}}});
    catalogue.add("contact-container", "keyboard-up",
                  "The first name typed: the send button and its texts on the keyboard, the row in sight.",
                  containerKeyboardUp, {.listingService = true, .shows = {{"keyboard shown"}, {"= \"Anna\""}}});
    // The fault delays only contact requests whose body contains "Sandra", the first name
    // containerSending stores; the two must change together.
    catalogue.add(
        "contact-container", "sending", "The inquiry on its way: the sending overlay.", containerSending,
        {.listingService = true,
         .serviceFaults =
             {{R"({"route": "inquiries/contact-request", "delayUntilReleased": true, "match": {"body": "Sandra"}})"}},
         .shows = {{"Sending message…", "Nachricht wird gesendet…"}}});
    catalogue.add("contact-container", "confirmation", "The inquiry sent: the confirmation.", containerConfirmation,
                  {.listingService = true, .shows = {{"Message sent", "Nachricht gesendet"}}});
    catalogue.add("contact-container", "load-failure", "A listing neither stored nor served: the load-failure alert.",
                  containerLoadFailure, {.listingService = true, .shows = {{"Could not load item details"}}});
    catalogue.add("contact-container", "paused-header",
                  "A listing its advertiser has paused: the banner above the form and the send-anyway button.",
                  containerPausedHeader, {.listingService = true, .shows = {{"Send anyway", "Trotzdem senden"}}});
    // The popup loads no listing, so this entry leaves listingService unset.
    catalogue.add("message-popup", "default", "The seller-lead footer's information: revoking and the privacy policy.",
                  messagePopup, {.shows = {{"Privacy policy", "Datenschutzerklärung"}}});
}

}  // namespace quelmoscreens
