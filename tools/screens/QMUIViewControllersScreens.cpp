// The screens of QMUIViewControllers in the catalogue: the search mask with
// the shipped search forms, the location suggestion screen over the listing
// service, the affordability calculator, and the form engine's other screens.
// Each state is reached as a person reaches it: taps on the rows and buttons,
// typing through the keyboard, turning the wheels.

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCRibbonView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCPickerCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContactFormPreview.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContainerViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerControlCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingHost.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingPopoverViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingStep.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOptionsViewController/QMUIVCOptionsViewController.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace viewcontrollersscreens {

using namespace qmuiviewcontrollers;

// MARK: The search mask

/// A shipped search form as the search mask shows it: the form engine's table
/// with the form's title, in the search tab's navigation controller.
std::shared_ptr<QMUIVCFormViewController> showSearchForm(ScreenBuild& build, const std::string& name) {
    // The loader's null result becomes a named failure and a null form. Callers that go on to use
    // the form must test the pointer first; searchMaskRent and searchMaskBuy can ignore it because
    // nothing follows.
    auto configuration = loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), name);
    if (!configuration) {
        build.fail("the search form " + name + " does not load from the main bundle");
        return nullptr;
    }
    auto form = std::make_shared<QMUIVCFormViewController>();
    // The configuration goes in before the form is put on screen, so the table can be laid out
    // from its rows the first time it appears.
    form->setupWithConfiguration(configuration);
    build.showInNavigation(form);
    return form;
}

/// The visible cell of the form's row `name`.
template <class Cell>
std::shared_ptr<Cell> formCell(ScreenBuild& build, QMUIVCFormViewController& form, const std::string& name) {
    auto configuration = form.configuration();
    // The row is looked up in the configuration rather than in the table, so a wrong name fails
    // here with its own message, apart from the later case of a row that exists but has no cell on
    // screen.
    auto row = configuration ? configuration->findRowByName(name) : nullptr;
    auto table = form.tableView();
    if (!row || !table) {
        build.fail("the form has no row " + name);
        return nullptr;
    }
    // visibleCells() reflects the last layout. After a form has just been shown, extended or
    // scrolled, the pending layout has to run first or the search below would see the old cells.
    table->layoutIfNeeded();
    // Only cells on screen are searched. A row further down the table ends in the failure below
    // even though the configuration knows it, so a caller must scroll to it first, as
    // datePickerBirthdate does.
    for (const auto& cell : table->visibleCells()) {
        auto typed = std::dynamic_pointer_cast<Cell>(cell);
        // The cast drops cells of other classes, and the comparison of row pointers picks the
        // right one among cells of the same class: the rooms and the rent rows both use
        // QMUIVCPickerControlCell, so the class alone would not tell them apart.
        if (typed && typed->rowConfig() == row) return typed;
    }
    build.fail("the row " + name + " shows no cell of the expected kind");
    return nullptr;
}

/// Opens a range row's wheels with a tap on its value, turns them to the texts given (the first
/// of each list that the wheel offers) and closes the sheet with its Done button.
void pickRange(ScreenBuild& build, QMUIVCFormViewController& form, const std::string& row,
               const std::vector<std::string>& from, const std::vector<std::string>& to, bool close = true) {
    auto cell = formCell<QMUIVCPickerControlCell>(build, form, row);
    // formCell has already recorded its failure when it returns null, so this only has to stop.
    // The value view is held weakly and is locked just for the tap.
    if (!cell || !build.tap(cell->itemValue.lock(), row + " value")) return;
    // The sheet needs time to come up. Asked at once, topViewController() could still give the
    // form, and the cast below would report that no sheet opened.
    build.wait(0.5);
    auto sheet = std::dynamic_pointer_cast<QMUIVCPickerViewController>(build.topViewController());
    if (!sheet) {
        build.fail("a tap on the " + row + " value opens no range sheet");
        return;
    }
    auto picker = sheet->pickerView.lock();
    // One helper turns either wheel: component 0 is the lower bound and component 1 the upper. It
    // captures the locals by reference, which holds because it is called only within this
    // function.
    auto turn = [&](const std::optional<std::vector<std::string>>& offered, const std::vector<std::string>& wanted,
                    long component) {
        // An empty list means "leave this wheel as it is" and is no failure. searchMaskRangeSheet
        // uses that for the upper wheel, which therefore still reads "No maximum".
        if (wanted.empty() || !picker) return;
        if (!offered) {
            build.fail("the " + row + " sheet offers no texts on wheel " + std::to_string(component));
            return;
        }
        // The outer loop runs over the wanted texts, so the caller's order decides. With {"2.5",
        // "2,5"} on a wheel that offers only "2,5", the first search ends at offered->end() and is
        // skipped, and the second gives the row.
        for (const auto& text : wanted) {
            auto found = std::find(offered->begin(), offered->end(), text);
            if (found == offered->end()) continue;
            // The distance from the start is the wheel's row, counted from zero: in a list "1",
            // "2", "2.5" the text "2.5" gives row 2. The offered texts must therefore stand in the
            // same order as the wheel's rows.
            long index = found - offered->begin();
            // A wheel a finger turned comes to rest on the row and tells its delegate.
            picker->selectRow(index, component, true);
            // In UIKit a row selected by code does not call the delegate. The sheet is told
            // directly, since otherwise the wheel would stand on the new row while the sheet knew
            // nothing of the choice.
            sheet->pickerViewDidSelectRow(*picker, index, component);
            build.settle();
            // The first text found ends the search. The failure below is reached only when the
            // wheel offers none of the wanted spellings.
            return;
        }
        std::string offeredTexts;
        // The message lists at most the first twelve texts, enough to show how the wheel spells
        // its values. The separator is put before each text but the first, so three texts read "a,
        // b, c".
        for (std::size_t i = 0; i < offered->size() && i < 12; ++i) offeredTexts += (i ? ", " : "") + (*offered)[i];
        build.fail("the " + row + " sheet offers none of the texts wanted on wheel " + std::to_string(component) +
                   " (it offers " + offeredTexts + ", …)");
    };
    turn(sheet->fromValueRange(), from, 0);
    // The upper wheel's texts are fetched only now, after the lower wheel was turned and the
    // screen settled. If the choice of a lower bound changes what the upper wheel offers, the row
    // index is taken from the changed list.
    turn(sheet->toValueRange(), to, 1);
    // With close set to false the sheet stays open, because the open sheet is itself the state to
    // be shown.
    if (!close) return;
    // The button's action is called directly with no sender. The wait after it lets the sheet go
    // away, so that a following pickRange taps the form and finds its own sheet on top.
    sheet->didPressDoneButton(nullptr);
    build.wait(0.5);
}

void searchMaskRent(ScreenBuild& build) { showSearchForm(build, "rentflat"); }
void searchMaskBuy(ScreenBuild& build) { showSearchForm(build, "purchflat"); }

void searchMaskRentFilled(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    // The two spellings cover a decimal point and a decimal comma, so the same call works
    // whichever one the wheels use in the running language.
    pickRange(build, *form, "search.rooms", {"2.5", "2,5"}, {"4.5", "4,5"});
    // The same amount is given with a straight apostrophe, a typographic apostrophe, a comma and a
    // point as thousands separator. This call can follow at once because the rooms sheet was
    // closed by the call before it; an open sheet would cover the rent row.
    pickRange(build, *form, "search.rent", {"1'000", "1’000", "1,000", "1.000"}, {"3'000", "3’000", "3,000", "3.000"});
}

void searchMaskRentExtended(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    // The form is switched by a direct call to its toggle. It flips the present mode, so it must
    // run exactly once on a fresh form to end with the advanced rows shown.
    form->toggleExtendedViewMode();
    build.settle();
}

void searchMaskRangeSheet(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    // Only the lower wheel is turned, to 2.5, and the sheet is left open. The catalogue entry
    // checks both wheels: the turned one and the upper one still without a limit.
    pickRange(build, *form, "search.rooms", {"2.5", "2,5"}, {}, false);
}

// MARK: The location suggestion screen

/// The location screen pushed from the search form, as the search mask opens it; its field has the focus.
std::shared_ptr<QMUIVCGeoAreaSuggestionViewController> showLocationScreen(ScreenBuild& build) {
    // The search form comes first because its navigation controller is what the location screen is
    // pushed onto.
    auto form = showSearchForm(build, "rentflat");
    if (!form) return nullptr;
    auto navigation = form->navigationController();
    // std::nullopt opens the screen with no areas chosen, where locationEightTags passes a list.
    // The callback takes the areas and drops them, since no search here would use them.
    auto screen = QMUIVCGeoAreaSuggestionViewController::instantiateWith(
        std::make_shared<quelmodal::GeoAreaServiceObjc>(), std::nullopt, [](quelmodal::GeoAreas) {}, nullptr);
    navigation->pushViewController(screen, true);
    build.settle();
    // Text typed through the build names no field and goes to whatever has the focus, so a caller
    // may type only after this wait. The field is locked afresh on each check because it is held
    // weakly and may not exist until the view has loaded.
    build.waitUntil(
        [screen] {
            auto field = screen->textField.lock();
            return field && field->isFirstResponder();
        },
        "the location field to take the focus");
    return screen;
}

/// Types into the location field and waits for the list to answer that text.
bool typeLocation(ScreenBuild& build, QMUIVCGeoAreaSuggestionViewController& screen, const std::string& text) {
    // The text goes to the focused field; the screen passed in is used only to watch for the
    // answer.
    if (!build.type(text)) return false;
    // Two conditions must hold together: the list has taken up exactly this text, and no spinner
    // is turning. The text alone could match while the answer is still on its way, and a still
    // spinner alone could belong to the state before typing. A spinner that does not exist counts
    // as still.
    return build.waitUntil(
        [&screen, text] {
            auto list = screen.suggestionTableViewController();
            auto spinner = screen.activityIndicatorView.lock();
            return list && list->nameFragment() == text && !(spinner && spinner->isAnimating());
        },
        "the suggestions for \"" + text + "\"");
}

/// Adds the first suggestion with its add button.
void addFirstSuggestion(ScreenBuild& build, QMUIVCGeoAreaSuggestionViewController& screen) {
    auto list = screen.suggestionTableViewController();
    auto table = list ? list->tableView() : nullptr;
    if (!table) return build.fail("the location screen has no suggestion list");
    table->layoutIfNeeded();
    // The first suggestion is looked for in row 1 of section 0, not in row 0. forRow takes the row
    // first and the section second. A row that is not on screen, or whose cell is of another
    // class, gives null and the failure below.
    auto cell = std::dynamic_pointer_cast<QMUIVCGeoAreaSuggestionCell>(
        table->cellForRowAtIndexPath(uikit::IndexPath::forRow(1, 0)));
    if (!cell) return build.fail("the location screen shows no suggestion row");
    // The count is taken before the tap, and the wait asks for growth instead of a fixed number.
    // The same helper therefore serves the first area (0 to 1) and the second (1 to 2). An area
    // that does not join the list lets the wait run out.
    auto before = screen.selectedGeoAreas().size();
    if (!build.tap(cell->addButton.lock(), "add button of the first suggestion")) return;
    build.waitUntil([&screen, before] { return screen.selectedGeoAreas().size() > before; },
                    "the suggestion to join the chosen locations");
}

/// Adds the first suggestion with its add button where the limit refuses it.
void addFirstSuggestionExpectingAlert(ScreenBuild& build, QMUIVCGeoAreaSuggestionViewController& screen) {
    auto list = screen.suggestionTableViewController();
    auto table = list ? list->tableView() : nullptr;
    if (!table) return build.fail("the location screen has no suggestion list");
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<QMUIVCGeoAreaSuggestionCell>(
        table->cellForRowAtIndexPath(uikit::IndexPath::forRow(1, 0)));
    if (!cell) return build.fail("the location screen shows no suggestion row");
    if (!build.tap(cell->addButton.lock(), "add button of the first suggestion")) return;
    // The path is that of addFirstSuggestion up to the tap, but the sign of success differs. A
    // refused area leaves the number of chosen areas unchanged, so waiting for growth would never
    // end well; here the alert on top is what counts.
    build.waitUntil(
        [&build] { return std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()) != nullptr; },
        "the alert of the limit");
}

void locationEmpty(ScreenBuild& build) { showLocationScreen(build); }

void locationTyping(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    if (screen) typeLocation(build, *screen, "Bel");
}

void locationTwoTags(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    if (!screen) return;
    // An area is added only when the list has answered the typed text. Without that test the tap
    // could hit a suggestion left from an earlier text.
    if (typeLocation(build, *screen, "Bel")) addFirstSuggestion(build, *screen);
    // The wait asks for exactly "Lin", not "BelLin". This step therefore relies on the field being
    // emptied, with the focus kept, when the first area is added.
    if (typeLocation(build, *screen, "Lin")) addFirstSuggestion(build, *screen);
    build.wait(0.6);  // the tag bar's spring
}

void locationNoResults(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    // The text is repeated in the catalogue entry, which looks for "Xyzq" on the finished screen,
    // so both have to change together.
    if (screen) typeLocation(build, *screen, "Xyzq");
}

void locationError(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    // The service fault registered for this screen matches the query "name=Wolk". A different text
    // typed here would no longer meet the fault, and the screen would show an ordinary answer in
    // place of the error.
    if (screen) typeLocation(build, *screen, "Wolk");
}

// MARK: The affordability calculator

std::shared_ptr<QMUIVCAffordabilityCalculatorFormContainerViewController> showCalculator(ScreenBuild& build) {
    auto storyboard = affordabilityCalculatorStoryboard();
    // A storyboard that cannot be loaded and an initial controller of another class both end as a
    // null container, so the one check below covers both.
    auto container = storyboard ? std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(
                                      storyboard->instantiateInitialViewController())
                                : nullptr;
    if (!container) {
        build.fail("the calculator's storyboard does not load");
        return nullptr;
    }
    build.showInNavigation(container);
    // The embedded form is looked for only after the container was shown, when its view has loaded
    // and the embedding has happened. The container is returned even if the form is absent;
    // typeAmount tests for it again.
    if (!container->affordabilityCalculatorFormViewController) build.fail("the calculator embeds no form");
    return container;
}

/// Taps the amount field of the calculator's row and types the amount.
void typeAmount(ScreenBuild& build, QMUIVCAffordabilityCalculatorFormContainerViewController& container,
                std::string_view row, const std::string& amount) {
    auto form = container.affordabilityCalculatorFormViewController;
    // No message is needed here, because showCalculator has already recorded the failure for a
    // container without a form.
    if (!form) return;
    auto cell = formCell<QMUIVCSingleLineTextCell>(build, *form, std::string(row));
    // The tap gives the field the focus, and the typing below depends on it. If the tap fails,
    // typing must not go on, since the amount would land in the field that had the focus before.
    if (!cell || !build.tap(cell->textField(), std::string(row) + " field")) return;
    build.type(amount);
}

void calculatorEmpty(ScreenBuild& build) { showCalculator(build); }

void calculatorKeyboardUp(ScreenBuild& build) {
    auto container = showCalculator(build);
    if (!container) return;
    // The digits are typed plain and the field groups them: after "200000" the catalogue entry
    // looks for "200'000". The next call moves the focus to the income field, and as nothing ends
    // the editing, the keyboard stays up.
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, "200000");
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, "150000");
}

void calculatorInvalid(ScreenBuild& build) {
    auto container = showCalculator(build);
    if (!container) return;
    // Only the income is typed. The own funds are left out on purpose, since their absence is what
    // makes the form answer with its validation alert.
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, "150000");
    // Ending the edit takes the focus from the field and the keyboard off the screen, and the
    // settling lets the layout follow. Only then is the button tapped, so the keyboard cannot
    // cover it.
    container->view()->endEditing(true);
    build.settle();
    build.tap(container->calculateButton.lock(), "Calculate button");
    build.waitUntil(
        [&build] { return std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()) != nullptr; },
        "the validation alert");
}

void calculatorResult(ScreenBuild& build) {
    auto container = showCalculator(build);
    if (!container) return;
    // Both amounts feed the result the catalogue entry checks, "CHF 918’000". Changing either one
    // means working out the expected text anew.
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, "200000");
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, "150000");
    container->view()->endEditing(true);
    build.settle();
    build.tap(container->calculateButton.lock(), "Calculate button");
    // The calculation is taken as done when the result controller is on top. If the form refused
    // the input, an alert would be on top instead and the wait would run out.
    build.waitUntil(
        [&build] {
            return std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(
                       build.topViewController()) != nullptr;
        },
        "the result screen");
}

void calculatorInfo(ScreenBuild& build) {
    auto container = showCalculator(build);
    if (!container) return;
    auto button = container->infoButton.lock();
    // A tap works only on a button that is in a window and not hidden. Where the layout does not
    // show it, the else branch calls the button's action directly, so the same info screen is
    // reached either way.
    if (button && !button->isHidden() && button->window()) {
        build.tap(button, "info button");
    } else {
        container->infoButtonAction(nullptr);
    }
    build.waitUntil(
        [&build] {
            return std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorInfoViewController>(
                       build.topViewController()) != nullptr;
        },
        "the info screen");
}

// MARK: The tag bar, full

std::shared_ptr<const quelmodal::QMDEGeoArea> chosenArea(const std::string& name, quelmodal::GeoAreaType type) {
    // The name serves as the first two texts and, with a prefix, as the third: "Belasco" gives
    // "geo-Belasco". Names must differ within a list for these texts to differ too.
    return std::make_shared<quelmodal::QMDEGeoArea>(name, name, "geo-" + name, type);
}

/// The areas a search holds already, as the search mask hands them to the location screen when there are several.
quelmodal::GeoAreas eightChosenAreas() {
    using quelmodal::GeoAreaType;
    // The eight areas cover five types: four places and one each of canton, zip, city district and
    // country. The type matters for the tag's text, as the canton is expected as "Canton
    // Lindmatt". The number matters too: locationTooMany needs the list to be full, so that one
    // more area brings up the limit's alert.
    return {chosenArea("Belasco", GeoAreaType::place),    chosenArea("Lindmatt", GeoAreaType::canton),
            chosenArea("Hohenbrunn", GeoAreaType::place), chosenArea("Niederküswil", GeoAreaType::place),
            chosenArea("1206", GeoAreaType::zip),         chosenArea("Altstadt", GeoAreaType::citydistrict),
            chosenArea("Montavia", GeoAreaType::country), chosenArea("Seewil", GeoAreaType::place)};
}

void locationEightTags(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    auto screen = QMUIVCGeoAreaSuggestionViewController::instantiateWith(
        std::make_shared<quelmodal::GeoAreaServiceObjc>(), eightChosenAreas(), [](quelmodal::GeoAreas) {}, nullptr);
    form->navigationController()->pushViewController(screen, true);
    // A fixed wait covers the push and the tag bar's movement. The focus is not waited for here,
    // since nothing is typed.
    build.wait(0.6);
}

void locationTooMany(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    auto screen = QMUIVCGeoAreaSuggestionViewController::instantiateWith(
        std::make_shared<quelmodal::GeoAreaServiceObjc>(), eightChosenAreas(), [](quelmodal::GeoAreas) {}, nullptr);
    form->navigationController()->pushViewController(screen, true);
    build.wait(0.6);
    // Typing again goes to the focused field, so the field must have taken the focus during the
    // wait above. Without an answer from the list there is no suggestion to tap, and the function
    // stops.
    if (!typeLocation(build, *screen, "Bel")) return;
    addFirstSuggestionExpectingAlert(build, *screen);
}

// MARK: The options list and the date picker

/// Taps a picker row's value button and waits for its overlay.
void openPickerRow(ScreenBuild& build, QMUIVCFormViewController& form, const std::string& row) {
    auto cell = formCell<QMUIVCPickerCell>(build, form, row);
    if (!cell || !build.tap(cell->button(), row + " value")) return;
    build.wait(0.5);
    // The property type and the birthdate both open in a QMUIVCOptionsViewController, so one wait
    // serves the options list and the date picker alike. The row's name goes into the message to
    // tell the two apart when the wait fails.
    build.waitUntil(
        [&build] {
            auto top = build.topViewController();
            return std::dynamic_pointer_cast<QMUIVCOptionsViewController>(top) != nullptr;
        },
        "the options of " + row);
}

void optionsPropertyType(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (form) openPickerRow(build, *form, "search.objectType");
}

// MARK: The contact form

/// A listing of the service as the contact form's pager shows it.
QMUIVCContactFormPreviewViewModel previewOfListing(ScreenBuild& build, const std::string& id, const std::string& title,
                                                   const std::string& details, const std::string& address) {
    // The view model takes the id fourth, after title, details and address, whereas this helper
    // takes it first. All four are strings, so a swap would compile unnoticed. For id 3000000001
    // the picture's path is /image/upload/listing/3000000001/1.jpg under the service's base
    // address.
    return QMUIVCContactFormPreviewViewModel(
        title, details, address, id,
        foundation::URL::create(build.apiBaseUrl() + "/image/upload/listing/" + id + "/1.jpg"));
}

std::vector<QMUIVCContactFormPreviewViewModel> contactedListings(ScreenBuild& build, int count) {
    // The details as the application composes them, in the device's language.
    const bool german = build.variant().language == "de";
    std::vector<QMUIVCContactFormPreviewViewModel> listings{
        previewOfListing(build, "3000000001", "Moderne 5.5-Zimmer-Wohnung in Hohenbrunn",
                         german ? "5.5 Zimmer, 144 m²" : "5.5 rooms, 144 m²", "Sonnenbergweg 21, 1206 Hohenbrunn"),
        previewOfListing(build, "3000000011", "Ruhige Parkplatz – Lindmatt", german ? "CHF 33’000" : "CHF 33,000",
                         "Mühlegasse 54, 1009 Lindmatt"),
        previewOfListing(build, "3000000021", "Helle Wohnung", german ? "3.5 Zimmer" : "3.5 rooms", "1009 Lindmatt"),
    };
    // The count is held between 0 and 3: 1 keeps the first listing, 7 keeps all three and -2 keeps
    // none. The list can therefore only shrink, and the second argument is never added; it is
    // there so that the element type needs no default constructor.
    listings.resize(static_cast<std::size_t>(std::max(0, std::min(count, 3))), listings.front());
    return listings;
}

/// The application's contact form as far as the catalogue needs it: the advertiser's lines in the
/// "Contact" row, one label a line in the brand font, the row as high as they are.
class CatalogueContactForm : public QMUIVCFormViewController {
public:
    void beforeDisplayConfigureCell(uikit::UITableViewCell& cell, const std::shared_ptr<QMUIVCFormRow>& row) override {
        // The base class configures the cell first, so the advertiser's lines are added to a
        // finished cell. Rows other than "contact" keep exactly what the base class gave them.
        QMUIVCFormViewController::beforeDisplayConfigureCell(cell, row);
        auto* container = dynamic_cast<QMUIVCContainerViewCell*>(&cell);
        // The row's name is optional, so it is compared with an optional holding "contact"; a row
        // without a name does not match and does not have to be tested separately.
        if (!container || !row || row->name() != std::optional<std::string>("contact")) return;
        auto block = uikit::UIView::create();
        block->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
        // The labels are built for the cell's width, while the row's height is worked out from the
        // table's width. The two widths must agree, or lines could wrap differently and no longer
        // fit the height reserved for them.
        for (const auto& label : advertiserLabels(cell.bounds().width())) block->addSubview(label);
        container->contactFormContentView()->configureContainer(block);
    }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView& table,
                                                    const uikit::IndexPath& indexPath) override {
        auto shown = configuration();
        // The signs are tested before the casts, because a section or row of -1 would turn into a
        // huge unsigned number. A bad position or a form without a configuration gives a null row,
        // which the base class then handles.
        auto row = shown && indexPath.section >= 0 && indexPath.row >= 0
                       ? shown->formRowAtIndexPath(static_cast<std::size_t>(indexPath.section),
                                                   static_cast<std::size_t>(indexPath.row))
                       : nullptr;
        if (!row || row->name() != std::optional<std::string>("contact"))
            return QMUIVCFormViewController::tableViewHeightForRowAtIndexPath(table, indexPath);
        // The content view's title and separator, then the lines with their spacing and a margin below.
        uikit::CGFloat height = kTitleHeight + kTop + kBottom;
        // The height is found by building the same labels that beforeDisplayConfigureCell shows,
        // so wrapping is counted in. The fixed part is 31 + 12 + 8 = 51; four lines of 20 points
        // with 5 points of spacing each add 100, which makes 151.
        for (const auto& label : advertiserLabels(table.bounds().width())) height += label->frame().height() + kSpacing;
        return height;
    }

private:
    // kTop is used twice, as the first label's y and in the row's height, so both follow a change
    // here. kInset is taken off on both sides: a width of 375 leaves 341 for the text.
    static constexpr uikit::CGFloat kTitleHeight = 31, kTop = 12, kSpacing = 5, kBottom = 8, kInset = 17;

    static std::vector<std::shared_ptr<uikit::UILabel>> advertiserLabels(uikit::CGFloat width) {
        std::vector<std::shared_ptr<uikit::UILabel>> labels;
        uikit::CGFloat y = kTop;
        for (const char* line :
             {"Immobilien Sonnenberg AG", "Anna Beispiel", "Sonnenbergweg 2, 1206 Hohenbrunn", "044 555 12 34"}) {
            // The height of 25 is only provisional. The label is measured once its text and font
            // are set, and then gets its real frame.
            auto label = uikit::UILabel::create({kInset, y, width - 2 * kInset, 25});
            label->setText(std::string(line));
            label->setFont(qmuibase::quelmoFontRegular(16));
            label->setTextColor(uikit::UIColor::labelColor());
            // Zero means no limit on the number of lines, so a long address wraps on a narrow
            // screen instead of being cut off.
            label->setNumberOfLines(0);
            auto fitted = label->sizeThatFits({width - 2 * kInset, 0});
            label->setFrame({kInset, y, width - 2 * kInset, fitted.height});
            y += fitted.height + kSpacing;
            labels.push_back(label);
        }
        return labels;
    }
};

/// The shipped contact form with the listings it is about in its pager and the advertiser's lines,
/// as the application's contact form fills them.
std::shared_ptr<QMUIVCFormViewController> showContactForm(ScreenBuild& build, const std::string& name, int listings) {
    auto configuration = loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), name);
    if (!configuration) {
        build.fail("the contact form " + name + " does not load from the main bundle");
        return nullptr;
    }
    // The subclass is made here rather than the plain form, because only it fills the "contact"
    // row and makes it high enough.
    auto form = std::make_shared<CatalogueContactForm>();
    form->setupWithConfiguration(configuration);
    build.showInNavigation(form);
    // The pager lives in a cell, so it can be reached only after the form was shown and the table
    // laid out, which formCell sees to. The "preview" row must be on screen without scrolling.
    auto cell = formCell<QMUIVCContainerViewCell>(build, *form, "preview");
    auto pager = cell
                     ? std::dynamic_pointer_cast<QMUIVCContactFormPreviewViewController>(cell->embeddedViewController())
                     : nullptr;
    if (!pager) {
        build.fail("the contact form's first row embeds no listing pager");
        // The failure is recorded but the form is still returned, unlike the null above, so the
        // callers go on to type into a form that does show.
        return form;
    }
    // The listings are handed over only now, since the pager does not exist before its cell is
    // made.
    pager->setViewModels(contactedListings(build, listings));
    build.settle();
    // The wait holds while a page in the window has a picture view without an image. Pages outside
    // the window are passed over, as they may not load until they are turned to. An empty pager
    // passes at once, which is why the screen settles first.
    build.waitUntil(
        [pager] {
            for (const auto& page : pager->orderedPageViewControllers()) {
                auto item = std::dynamic_pointer_cast<QMUIVCContactFormPreviewItemViewController>(page);
                auto picture = item ? item->previewImage.lock() : nullptr;
                if (picture && picture->window() && !picture->image()) return false;
            }
            return true;
        },
        "the listing pictures of the pager");
    return form;
}

/// Taps the text field of a row and types.
void typeIntoRow(ScreenBuild& build, QMUIVCFormViewController& form, const std::string& row, const std::string& text) {
    auto cell = formCell<QMUIVCSingleLineTextCell>(build, form, row);
    // The tap moves the focus to this row's field, and with it ends the editing of the field typed
    // into before. Rows are filled in the order of the calls.
    if (!cell || !build.tap(cell->textField(), row + " field")) return;
    build.type(text);
}

void contactFormEmpty(ScreenBuild& build) { showContactForm(build, "ContactFormNormal", 1); }
void contactFormThreeListings(ScreenBuild& build) { showContactForm(build, "ContactFormNormal", 3); }

void contactFormKeyboardUp(ScreenBuild& build) {
    auto form = showContactForm(build, "ContactFormNormal", 1);
    if (!form) return;
    typeIntoRow(build, *form, "firstname", "Anna");
    typeIntoRow(build, *form, "lastname", "Muster");
    // This is the last field, and no endEditing follows, so it keeps the focus and the keyboard
    // that the catalogue entry checks for.
    typeIntoRow(build, *form, "email", "anna.muster@example.org");
}

void contactFormInvalid(ScreenBuild& build) {
    auto form = showContactForm(build, "ContactFormNormal", 1);
    if (!form) return;
    // "anna@" has no domain and "12" is too short for a phone number, so each row gets something
    // its check can object to.
    typeIntoRow(build, *form, "email", "anna@");
    typeIntoRow(build, *form, "phone", "12");
    // The tap on the phone field already left the e-mail field; this call leaves the phone field
    // too. Both rows have then been typed into and left, which is the state to show.
    form->view()->endEditing(true);
    build.settle();
}

void contactFormAddressExtended(ScreenBuild& build) {
    auto form = showContactForm(build, "ContactFormAddress", 1);
    if (!form) return;
    form->toggleExtendedViewMode();
    build.settle();
}

void datePickerBirthdate(ScreenBuild& build) {
    auto form = showContactForm(build, "ContactFormAddress", 1);
    if (!form) return;
    // The extended mode comes first because it changes which rows the table has. The positions
    // counted below are valid only for the rows shown after this step.
    form->toggleExtendedViewMode();
    build.settle();
    auto configuration = form->configuration();
    auto row = configuration ? configuration->findRowByName("birthdate") : nullptr;
    auto table = form->tableView();
    if (!row || !table) return build.fail("the address form has no birthdate row");
    // The row where the table shows it, as the form maps shown rows.
    for (long section = 0; section < table->numberOfSections(); ++section) {
        // The table's own counts bound the indices, so only positions it shows are asked for. Each
        // is mapped back to a row object and compared by pointer. The jump is not animated, so the
        // row does not have to come to rest before it is tapped.
        for (long index = 0; index < table->numberOfRowsInSection(section); ++index) {
            if (configuration->formRowAtIndexPath(static_cast<std::size_t>(section), static_cast<std::size_t>(index)) ==
                row)
                table->scrollToRow(uikit::IndexPath::forRow(index, section), uikit::UITableViewScrollPosition::middle,
                                   false);
        }
    }
    // The scrolled table needs to settle before openPickerRow looks for the cell, because formCell
    // finds only rows that are on screen.
    build.settle();
    openPickerRow(build, *form, "birthdate");
}

// MARK: The image gallery

std::vector<foundation::URL> listingPictures(ScreenBuild& build, const std::string& id, int count) {
    std::vector<foundation::URL> urls;
    // The pictures are numbered from 1: a count of 4 asks for 1.jpg to 4.jpg, and a count of 0
    // gives an empty list. An address that cannot be formed is left out, so the list can be
    // shorter than the count.
    for (int i = 1; i <= count; ++i) {
        if (auto url = foundation::URL::create(build.apiBaseUrl() + "/image/upload/listing/" + id + "/" +
                                               std::to_string(i) + ".jpg"))
            urls.push_back(*url);
    }
    return urls;
}

/// The detail page's header: the embedded gallery across the top of the screen, below the bar.
class GalleryHeaderController : public uikit::UIViewController {
public:
    explicit GalleryHeaderController(std::shared_ptr<QMUIVCImageGalleryViewController> gallery)
        : gallery_(std::move(gallery)) {}
    void viewDidLoad() override {
        uikit::UIViewController::viewDidLoad();
        view()->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        // The order follows UIKit's rules for child controllers: add the child, add its view, then
        // tell it that the move is complete. The child's view is placed only later, in
        // viewDidLayoutSubviews.
        addChild(gallery_);
        view()->addSubview(gallery_->view());
        gallery_->didMoveToParentViewController(shared_from_this_controller());
    }
    // The frame is set here and not in viewDidLoad because the width and the safe area are settled
    // only by layout, and it is worked out again on every pass. On a width of 390 the gallery is
    // 234 points high and starts right below the top inset.
    void viewDidLayoutSubviews() override {
        uikit::UIViewController::viewDidLayoutSubviews();
        auto bounds = view()->bounds();
        auto top = view()->safeAreaInsets().top;
        gallery_->view()->setFrame({0, top, bounds.width(), std::round(bounds.width() * 0.6)});
    }

private:
    // shared_from_this() gives a pointer to a base type, hence the cast. It works only for a
    // controller owned by a shared pointer, as galleryEmbedded makes it, and not for one on the
    // stack or still in its constructor.
    uikit::UIViewControllerPtr shared_from_this_controller() {
        return std::static_pointer_cast<uikit::UIViewController>(shared_from_this());
    }
    std::shared_ptr<QMUIVCImageGalleryViewController> gallery_;
};

bool waitForGalleryPicture(ScreenBuild& build, const QMUIVCImageGalleryViewController& gallery) {
    // The gallery is captured by reference, which is enough because the wait is over before this
    // function returns. The picture arrives later from the service, so the screen is not complete
    // when the gallery first appears.
    return build.waitUntil([&gallery] { return gallery.currentImage() != nullptr; }, "the gallery's picture");
}

void galleryEmbedded(ScreenBuild& build) {
    auto gallery = QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(
        QMUIVCImageGalleryPresentationModeEmbeddedDetailPage, 0);
    if (!gallery) return build.fail("the gallery cannot be made");
    // The addresses are set before the gallery goes on screen, so its pages can be made from them
    // when its view loads.
    gallery->imageURLs = listingPictures(build, "3000000001", 4);
    build.showInNavigation(std::make_shared<GalleryHeaderController>(gallery));
    waitForGalleryPicture(build, *gallery);
}

std::shared_ptr<QMUIVCImageGalleryViewController> presentFullscreenGallery(ScreenBuild& build,
                                                                           std::vector<foundation::URL> urls,
                                                                           long start) {
    // The search form is shown first so that there is a screen for the gallery to be presented
    // over.
    auto form = showSearchForm(build, "rentflat");
    auto gallery = QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(
        QMUIVCImageGalleryPresentationModeFullscreen, start);
    if (!form || !gallery) {
        build.fail("the gallery cannot be made");
        return nullptr;
    }
    gallery->imageURLs = std::move(urls);
    gallery->imageTitles.clear();
    // As the embedded gallery presents it: over the whole screen.
    gallery->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    build.present(gallery);
    return gallery;
}

void galleryFullscreen(ScreenBuild& build) {
    // The start page is counted from zero: 1 opens the second picture, which the catalogue entry
    // checks as "page 2 of 4".
    auto gallery = presentFullscreenGallery(build, listingPictures(build, "3000000001", 4), 1);
    if (gallery) waitForGalleryPicture(build, *gallery);
}

// There is no wait for the picture, since it is held back and the wait would run out. The listing
// id and the start page must match the two service faults registered with this screen, which hold
// back 1.jpg of listing 3000000031.
void galleryFullscreenLoading(ScreenBuild& build) {
    // A listing picture the service holds back: the page waits with its indicator.
    presentFullscreenGallery(build, listingPictures(build, "3000000031", 3), 0);
}

void galleryFullscreenMissing(ScreenBuild& build) {
    auto gallery = presentFullscreenGallery(build, listingPictures(build, "3999999999", 2), 0);
    // The wait also applies to a listing without pictures. It passes once the gallery has some
    // image for the page, so it relies on the gallery putting one in place of the picture the
    // service lacks.
    if (gallery) waitForGalleryPicture(build, *gallery);
}

// MARK: Coach marks

/// A screen that shows a scenario's coach marks, anchored where the map search's controls sit.
class CoachMarkHost : public QMUIVCOnboardingHost {
public:
    // The same controller is given to the presenter and kept to measure against, so the coach
    // marks are anchored in the view they are presented from.
    explicit CoachMarkHost(std::shared_ptr<uikit::UIViewController> screen)
        : screen_(screen), presenter_(std::make_shared<QMUIVCOnboardingViewControllerPresenter>(screen)) {}

    std::shared_ptr<QMUIVCOnboardingScenario> onboardingScenario() const override { return scenario_; }
    void setOnboardingScenario(std::shared_ptr<QMUIVCOnboardingScenario> scenario) override {
        scenario_ = std::move(scenario);
    }
    std::shared_ptr<QMUIVCOnboardingPresenter> onboardingPresenterForSequence(
        const std::shared_ptr<QMUIVCOnboardingSequence>&) override {
        // One presenter serves whichever sequence is asked for, so a scenario with several
        // sequences stays on the same screen.
        return presenter_;
    }
    void preparePresenter(const std::shared_ptr<QMUIVCOnboardingPresenter>&,
                          const std::shared_ptr<QMUIVCOnboardingSequence>&) override {}
    void onboardingSequenceEnded(const std::shared_ptr<QMUIVCOnboardingSequence>&,
                                 const std::shared_ptr<QMUIVCOnboardingScenario>&) override {}
    // No step is left out, so the number of dismissals tells which step shows. showCoachMarks
    // counts on that.
    bool shouldSkipStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override { return false; }
    uikit::UIViewPtr sourceViewForStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override {
        return screen_->view();
    }
    uikit::CGRect sourceRectForStep(const std::shared_ptr<QMUIVCOnboardingStep>& step) override {
        // Places are measured from the right edge and the top inset. On a width of 390 with an
        // inset of 47, the three buttons have x = 330 and y = 107, 159 and 211. Each is 44 points
        // wide, which leaves 16 to the edge and 8 between them.
        auto bounds = screen_->view()->bounds();
        auto insets = screen_->view()->safeAreaInsets();
        auto id = step ? step->stepID().value_or("") : "";
        // The application's scenarios (its main bundle's copies win): the map's three buttons in a
        // column at the top right, the polygon button first.
        if (id == "MapTypeButton") return {{bounds.width() - 60, insets.top + 112}, {44, 44}};
        if (id == "LocateMeButton") return {{bounds.width() - 60, insets.top + 164}, {44, 44}};
        // This is the polygon button's place, and also the answer for a null step, a step without
        // an id or an id not named above. A new step would therefore point here until it gets a
        // case of its own.
        return {{bounds.width() - 60, insets.top + 60}, {44, 44}};
    }
    // Nothing starts from here; showCoachMarks starts the scenario itself once the host is ready.
    void beginOnboarding() override {}

private:
    std::shared_ptr<uikit::UIViewController> screen_;
    std::shared_ptr<QMUIVCOnboardingPresenter> presenter_;
    std::shared_ptr<QMUIVCOnboardingScenario> scenario_;
};

/// The scenario's coach marks over the search form, moved on `steps` times with a tap outside.
void showCoachMarks(ScreenBuild& build, const std::string& scenarioFile, int steps) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    auto navigation = form->navigationController();
    // The host gets the navigation controller rather than the form, so the anchors are measured in
    // the view that also holds the navigation bar.
    auto host = std::make_shared<CoachMarkHost>(navigation);
    auto scenario = QMUIVCOnboardingScenario::create(scenarioFile, host);
    if (!scenario) return build.fail("the scenario " + scenarioFile + " does not load");
    // The scenario is made with its host and then handed back to it. This must happen before the
    // start, so that the host can already answer with its scenario when a step asks. It also makes
    // the host an owner of the scenario.
    host->setOnboardingScenario(scenario);
    scenario->startOnboarding();
    build.settle();
    // Each round needs a coach mark on top and dismisses it, which brings up the next: 0 steps
    // leave the first one, 2 steps leave the third. If the sequence ends too early, the next check
    // reports it.
    for (int step = 0; step < steps; ++step) {
        auto popover = std::dynamic_pointer_cast<QMUIVCOnboardingPopoverViewController>(build.topViewController());
        if (!popover || !popover->popoverPresentationController()) return build.fail("no coach mark shows");
        // The popover is dismissed as by a person's tap outside and not by a plain dismiss call,
        // since it is this way of closing that moves the scenario on.
        popover->popoverPresentationController()->dismissInteractively();
        build.settle();
    }
    if (!std::dynamic_pointer_cast<QMUIVCOnboardingPopoverViewController>(build.topViewController()))
        build.fail("the coach mark of step " + std::to_string(steps + 1) + " does not show");
    // The coach mark keeps its host and scenario while it shows.
    static std::vector<std::shared_ptr<CoachMarkHost>> shownHosts;
    // The host owns its scenario, so one entry keeps both alive after this function returns.
    // Entries are not taken out again and live as long as the process.
    shownHosts.push_back(host);
}

// The last argument is the number of marks dismissed before the picture: 0, 1 and 2 reach the
// three steps of the same scenario file in turn. Their order therefore follows the file's steps.
void coachMarksDrawButton(ScreenBuild& build) { showCoachMarks(build, "OnboardingScenario_MapSearch", 0); }
void coachMarksMapType(ScreenBuild& build) { showCoachMarks(build, "OnboardingScenario_MapSearch", 1); }
void coachMarksLocateMe(ScreenBuild& build) { showCoachMarks(build, "OnboardingScenario_MapSearch", 2); }
void coachMarksDrawing(ScreenBuild& build) { showCoachMarks(build, "OnboardingScenario_DrawPolygon", 0); }

// MARK: The flap container

/// The container as the tablet's result screen lays it out: the main area, a flap at the trailing edge
/// as wide as a phone (the width the search form's rows are laid out for, so its values are not cut
/// short), narrower on a phone so that the main area keeps room for the ribbon, and the ribbon on the flap's leading
/// edge that opens and closes it; the ribbon is 44 points wide, a finger's width.
class CatalogueFlapViewController : public QMUIVCFlapViewController {
public:
    void loadView() override {
        using uikit::NSLayoutAttribute;
        using uikit::NSLayoutConstraint;
        using uikit::NSLayoutRelation;
        // 820 by 1180 is only the starting size in which the parts are laid out to each other. The
        // constraints below carry the layout to whatever size the container is given.
        auto root = uikit::UIView::create({0, 0, 820, 1180});
        root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        auto main = uikit::UIView::create(root->bounds());
        // At least 88 points stay free beside the flap, 44 for the ribbon and 44 for the main
        // area. A screen 390 wide gives a flap of 302, one 820 wide gives the full 375; the limit
        // takes effect below a width of 463.
        const auto flapWidth = std::min<uikit::CGFloat>(375, uikit::UIScreen::mainScreen().bounds().width() - 88);
        auto side = uikit::UIView::create({820 - flapWidth, 0, flapWidth, 1180});
        side->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        auto ribbon = QMUIVCRibbonView::create({820 - flapWidth - 44, 0, 44, 1180});
        // Later subviews lie on top. The main area goes in first so that the flap and the ribbon
        // are drawn over it and receive the taps.
        root->addSubview(main);
        root->addSubview(side);
        root->addSubview(ribbon);
        setView(root);
        qmuibase::QMUIUtilities::setFillContraintsForView(main);
        // The frames above would otherwise be turned into constraints of their own and conflict
        // with those made below, above all with the one that moves the flap.
        side->setTranslatesAutoresizingMaskIntoConstraints(false);
        ribbon->setTranslatesAutoresizingMaskIntoConstraints(false);
        NSLayoutConstraint::activateConstraints(
            NSLayoutConstraint::constraintsWithVisualFormat("V:|[side]|", 0, {}, {{"side", side}}));
        NSLayoutConstraint::activateConstraints(
            NSLayoutConstraint::constraintsWithVisualFormat("V:|[ribbon]|", 0, {}, {{"ribbon", ribbon}}));
        // These fix the widths and tie the ribbon's right edge to the flap's left one, so the
        // ribbon travels with the flap. Nothing here places the flap itself sideways; that is left
        // to the single constraint that follows.
        NSLayoutConstraint::activateConstraints({side->widthAnchor().constraintEqualToConstant(flapWidth),
                                                 ribbon->widthAnchor().constraintEqualToConstant(44),
                                                 ribbon->trailingAnchor().constraintEqualTo(side->leadingAnchor())});
        // root.trailing = side.trailing + constant: the constraint the container moves.
        auto trailing = NSLayoutConstraint::constraintWithItem(
            root, NSLayoutAttribute::trailing, NSLayoutRelation::equal, side, NSLayoutAttribute::trailing, 1, 0);
        // With a constant of 0 the flap ends at the right edge of the root. With -375 a flap of
        // that width would lie just outside it, and the ribbon, tied to its leading edge, would
        // still be in view at the edge and could be tapped to bring it back.
        trailing->setActive(true);
        // The interface file connects the ribbon's tap to the container.
        ribbon->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
            std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
            uikit::selector<&QMUIVCFlapViewController::ribbonTapAction>("ribbonTapAction:")));
        // The base class works through these members, so they must be set by the end of loadView.
        // ribbonView is a weak handle, as flapHidden has to lock it; the root view's subviews are
        // what keep the parts alive.
        mainContainerView = main;
        flapContainerView = side;
        ribbonView = ribbon;
        flapContainerTrailingConstraint = trailing;
    }
};

/// The map search's main area as far as the flap is concerned: a map under the flap (the sketch of
/// a map the coach marks show, filling the area).
class CatalogueMapArea : public uikit::UIViewController {
public:
    void loadView() override {
        auto map = uikit::UIImageView::create(uikit::UIImage::named("OnboardingDrawPolygon"));
        map->setFrame({0, 0, 820, 1180});
        map->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
        // Filling the area by aspect makes the picture larger than the view in one direction, and
        // the clipping cuts off what would stick out.
        map->setClipsToBounds(true);
        // This plain colour shows wherever the picture does not cover the view, and everywhere if
        // no image of that name is found.
        map->setBackgroundColor(uikit::UIColor(233 / 255.0, 236 / 255.0, 239 / 255.0, 1));
        map->setAccessibilityLabel(std::string("Map"));
        setView(map);
    }
};

std::shared_ptr<CatalogueFlapViewController> showFlapContainer(ScreenBuild& build) {
    auto container = std::make_shared<CatalogueFlapViewController>();
    auto flapForm = std::make_shared<QMUIVCFormViewController>();
    flapForm->setupWithConfiguration(loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), "rentflat"));
    // Both areas are filled before the container is shown, so it appears complete, with the flap
    // open from the start.
    container->configureMainAreaWithViewController(std::make_shared<CatalogueMapArea>());
    container->configureFlapAreaWithViewController(uikit::UINavigationController::create(flapForm));
    build.show(container);
    return container;
}

void flapShown(ScreenBuild& build) { showFlapContainer(build); }

void flapHidden(ScreenBuild& build) {
    auto container = showFlapContainer(build);
    // The tap goes through the gesture recognizer added in loadView, so it tests that connection
    // as well as the movement.
    build.tap(container->ribbonView.lock(), "ribbon");
    build.wait(0.6);
    // The catalogue entry for this state names no text to look for, so this check is the one that
    // tells a closed flap from an open one. It has to come after the wait, when the movement is
    // over.
    if (container->flapVisible()) build.fail("a tap on the ribbon leaves the flap shown");
}

// MARK: The loading overlay and the alerts

void presentOverlay(ScreenBuild& build, std::optional<std::string> info) {
    if (!showSearchForm(build, "rentflat")) return;
    // Without a text the overlay brings its own, which the catalogue entry expects as "Loading…".
    // A text passed in takes its place, as "Locating…" does in overlayWithText.
    auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(std::move(info));
    if (!overlay) return build.fail("the loading overlay cannot be made (no view-controller resource bundle?)");
    build.present(overlay);
}

void overlayLoading(ScreenBuild& build) { presentOverlay(build, std::nullopt); }
// The text is looked up when the screen is built and not at registration, so it comes in the
// language the screen is shown in.
void overlayWithText(ScreenBuild& build) { presentOverlay(build, foundation::NSLocalizedString("search.locating")); }

// The alert function is a template argument, so each use gives a plain function with the signature
// of the other screens and nothing has to be captured.
template <void (*Show)()>
void standardAlert(ScreenBuild& build) {
    if (!showSearchForm(build, "rentflat")) return;
    // The function takes no arguments and so finds the screen to present on by itself. That is why
    // the search form must already be showing.
    Show();
    build.settle();
    // Only the kind of controller is checked here. Which alert it is, is told by the title in its
    // catalogue entry.
    if (!std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()))
        build.fail("the alert does not show");
}

// MARK: The in-app browser

void browserPage(ScreenBuild& build) {
    if (!showSearchForm(build, "rentflat")) return;
    // The language is part of the path: for German it ends in /web/de/listing/3000000001. The page
    // and the title set below therefore come in the same language.
    auto url = foundation::URL::create(build.apiBaseUrl() + "/web/" + build.variant().language + "/listing/3000000001");
    if (!url) return build.fail("no page address");
    // The title the application gives the listing's page, in the device's language.
    const std::string title = build.variant().language == "de" ? "Inserat" : "Listing";
    auto stack = QMUIVCBrowserViewController::initWithRequest(foundation::URLRequest(*url), title);
    // The browser comes wrapped in a navigation controller. The stack is what gets presented,
    // while the browser inside it is taken out here to watch its page load.
    auto browser = stack ? std::dynamic_pointer_cast<QMUIVCBrowserViewController>(stack->topViewController()) : nullptr;
    if (!browser) return build.fail("the browser's storyboard does not load");
    build.present(stack);
    // isLoading() is also false before a load has begun, so the wait asks for an address as well.
    // The web view may not exist at first, which is why it is tested before the other two.
    build.waitUntil(
        [browser] { return browser->webView() && browser->webView()->URL() && !browser->webView()->isLoading(); },
        "the page to load");
}

}  // namespace viewcontrollersscreens

// Each entry gives a group, a name within it, a description, the function that builds the state
// and the options. In the options, each inner list of "shows" holds the forms of one expected
// text, English first and German second where they differ; separate inner lists are separate
// expectations.
void addQMUIViewControllersScreens(ScreenCatalogue& catalogue) {
    using namespace viewcontrollersscreens;
    catalogue.add("search-mask", "rent-empty", "The flat-rent search form, nothing chosen.", searchMaskRent,
                  {.shows = {{"Rent", "Miete"}, {"Property type", "Objektart"}}});
    catalogue.add("search-mask", "buy-empty", "The flat-purchase search form, nothing chosen.", searchMaskBuy,
                  {.shows = {{"Price", "Preis"}, {"Property type", "Objektart"}}});
    // The expected texts are the form's own summary of the chosen range and are written
    // differently from the wheels: the wheel's "1'000" comes back as 1000 in "CHF 1000 – 3000".
    catalogue.add("search-mask", "rent-filled", "Rooms 2.5–4.5 and rent 1000–3000 chosen on the wheels.",
                  searchMaskRentFilled, {.shows = {{"CHF 1000 – 3000"}, {"2.5 – 4.5 rooms", "2.5 – 4.5 Zimmer"}}});
    catalogue.add("search-mask", "rent-extended", "The flat-rent form with its advanced rows shown.",
                  searchMaskRentExtended, {.shows = {{"rows 1–13 of 13"}}});
    catalogue.add("range-sheet", "rooms", "The rooms row's wheels open over the form, from 2.5 turned.",
                  searchMaskRangeSheet, {.shows = {{"wheel = \"2.5\""}, {"No maximum", "Kein Maximum"}}});

    catalogue.add("location", "empty", "Pushed from the search form; the field has the focus, the keyboard is up.",
                  locationEmpty,
                  {.listingService = true, .shows = {{"Current location", "Aktueller Standort"}, {"keyboard shown"}}});
    catalogue.add("location", "typing", "\"Bel\" typed: the suggestions of the geo-area service.", locationTyping,
                  {.listingService = true, .shows = {{"= \"Bel\""}}});
    catalogue.add("location", "two-tags", "Two suggestions added: the tag bar shows both.", locationTwoTags,
                  {.listingService = true, .shows = {{"Belasco"}}});
    catalogue.add("location", "no-results", "A text no place matches.", locationNoResults,
                  {.listingService = true, .shows = {{"= \"Xyzq\""}}});
    // The fault is tied to the query that locationError causes by typing "Wolk". The other
    // location screens type other texts and so never meet it.
    catalogue.add("location", "error", "The geo-area service answers 500 for the typed text.", locationError,
                  {.serviceFaults = {{R"({"route": "geo/locations", "status": 500, "match": {"query": "name=Wolk"}})"}},
                   .shows = {{"= \"Wolk\""}}});

    catalogue.add("location", "eight-tags", "Opened with eight chosen areas: the tag bar scrolls.", locationEightTags,
                  {.shows = {{"Canton Lindmatt", "Kanton Lindmatt"}}});
    catalogue.add("location", "too-many", "A ninth area added: the limit's alert.", locationTooMany,
                  {.listingService = true, .shows = {{"Too many locations", "Zu viele Orte"}}});

    catalogue.add("options-list", "property-type", "The search form's property-type choice, opened with a tap.",
                  optionsPropertyType, {.shows = {{"Attic flat", "Dachwohnung"}}});
    catalogue.add("date-picker", "birthdate", "The address form's birthdate row, opened with a tap.",
                  datePickerBirthdate, {.listingService = true, .shows = {{"Close", "Schliessen"}}});

    catalogue.add(
        "contact-form", "empty", "The contact form about one listing, nothing typed.", contactFormEmpty,
        {.listingService = true,
         .shows = {{"Your enquiry about 1 listing", "Ihre Anfrage zu 1 Inserat"}, {"First name", "Vorname"}}});
    catalogue.add("contact-form", "three-listings", "The contact form about three listings: the pager.",
                  contactFormThreeListings,
                  {.listingService = true,
                   .shows = {{"Your enquiry about 3 listings", "Ihre Anfrage zu 3 Inseraten"}, {"page 1 of 3"}}});
    catalogue.add("contact-form", "keyboard-up", "Name and e-mail typed; the keyboard is up.", contactFormKeyboardUp,
                  {.listingService = true, .shows = {{"keyboard shown"}}});
    catalogue.add("contact-form", "invalid", "An incomplete e-mail and a short phone number typed and left.",
                  contactFormInvalid, {.listingService = true, .shows = {{"First name", "Vorname"}}});
    // Only the total of 19 rows is checked, not which of them are on screen, since that part
    // depends on the height of the device.
    catalogue.add("contact-form", "address-extended", "The form with the address rows, its advanced rows shown.",
                  contactFormAddressExtended,
                  {.listingService = true, .shows = {{"of 19"}, {"First name", "Vorname"}}});

    catalogue.add("gallery", "embedded", "The detail page's gallery header with a listing's pictures.", galleryEmbedded,
                  {.listingService = true, .shows = {{"page 1 of 4"}}});
    catalogue.add("gallery", "fullscreen", "The fullscreen gallery on the second of four pictures.", galleryFullscreen,
                  {.listingService = true, .shows = {{"page 2 of 4"}, {"Close", "Schliessen"}}});
    // The same picture is held back under two size names, so the page keeps waiting whichever of
    // the two the gallery asks for.
    catalogue.add(
        "gallery", "fullscreen-loading", "The fullscreen gallery while its picture loads.", galleryFullscreenLoading,
        {.serviceFaults =
             {{R"({"route": "image/upload/t_ios_large_2/listing/3000000031/1.jpg", "delayUntilReleased": true})"},
              {R"({"route": "image/upload/t_ios_large_3/listing/3000000031/1.jpg", "delayUntilReleased": true})"}},
         .shows = {{"page 1 of 3"}}});
    catalogue.add("gallery", "fullscreen-missing", "The fullscreen gallery of pictures the service does not have.",
                  galleryFullscreenMissing, {.listingService = true, .shows = {{"page 1 of 2"}}});

    catalogue.add("coach-marks", "draw-button", "The map search's first coach mark: draw your own area.",
                  coachMarksDrawButton, {.shows = {{"Draw your own search area", "Eigenes Suchgebiet zeichnen"}}});
    catalogue.add("coach-marks", "map-type", "The second: the map type.", coachMarksMapType,
                  {.shows = {{"Switch between the map", "Wechseln Sie zwischen Karte"}}});
    catalogue.add("coach-marks", "locate-me", "The third: the own position.", coachMarksLocateMe,
                  {.shows = {{"Show where you are", "Zeigt, wo Sie sind"}}});
    catalogue.add("coach-marks", "drawing", "The drawing's coach mark (red, with its picture).", coachMarksDrawing,
                  {.shows = {{"Draw the outline", "Zeichnen Sie den Umriss"}}});

    catalogue.add("flap", "shown", "The map search's two areas, a map and the flap with the search, flap open.",
                  flapShown, {.shows = {{"Property type", "Objektart"}}});
    catalogue.add("flap", "hidden", "The flap closed with a tap on the ribbon.", flapHidden);

    catalogue.add("activity-overlay", "loading", "The loading overlay over the search form.", overlayLoading,
                  {.shows = {{"Loading…", "Wird geladen…"}}});
    catalogue.add("activity-overlay", "with-text", "The loading overlay with its own text.", overlayWithText,
                  {.shows = {{"Locating…", "Standort wird ermittelt…"}}});

    // The alert entries differ only in the function passed to standardAlert and in the title
    // looked for, so a new standard alert needs an entry and no new screen function.
    catalogue.add("alerts", "no-network", "The standard alert \"No internet connection\" with its OK button.",
                  standardAlert<QMUIAlerts::showNoNetworkAlert>,
                  {.shows = {{"No internet connection", "Keine Internetverbindung"}}});
    catalogue.add("alerts", "data-reception-failed", "The standard alert \"Loading failed\" with its OK button.",
                  standardAlert<QMUIAlerts::showDataReceptionFailedAlert>,
                  {.shows = {{"Loading failed", "Laden fehlgeschlagen"}}});
    catalogue.add("alerts", "general-error", "The standard alert \"Something went wrong\" with its OK button.",
                  standardAlert<QMUIAlerts::showGeneralErrorAlert>,
                  {.shows = {{"Something went wrong", "Ein Fehler ist aufgetreten"}}});
    catalogue.add("alerts", "access-forbidden", "The standard alert \"Access denied\" with its OK button.",
                  standardAlert<QMUIAlerts::showAccessForbiddenAlert>,
                  {.shows = {{"Access denied", "Zugriff verweigert"}}});
    catalogue.add("alerts", "unknown-user", "The standard alert \"Unknown user\" with its OK button.",
                  standardAlert<QMUIAlerts::showUnknownUserAlert>,
                  {.shows = {{"Unknown user", "Unbekannter Benutzer"}}});
    catalogue.add("alerts", "untrusted-certificate", "The standard alert \"Connection not secure\" with its OK button.",
                  standardAlert<QMUIAlerts::showUntrustedCertificateAlert>,
                  {.shows = {{"Connection not secure", "Verbindung nicht sicher"}}});
    catalogue.add("alerts", "detail-page-not-in-db", "The standard alert \"Listing not available\" with its OK button.",
                  standardAlert<QMUIAlerts::showDetailpageNotInDBAlert>,
                  {.shows = {{"Listing not available", "Inserat nicht verfügbar"}}});
    catalogue.add("alerts", "deep-link", "The standard alert \"Link cannot be opened\" with its OK button.",
                  standardAlert<QMUIAlerts::showDeepLinkNoProcessibilityAlert>,
                  {.shows = {{"Link cannot be opened", "Link kann nicht geöffnet werden"}}});
    catalogue.add("alerts", "invalid-url", "The standard alert \"Invalid address\" with its OK button.",
                  standardAlert<QMUIAlerts::showInvalidUrlAlert>,
                  {.shows = {{"Invalid address", "Ungültige Adresse"}}});

    catalogue.add("browser", "page", "The in-app browser over the search form with a listing's web page.", browserPage,
                  {.listingService = true, .shows = {{"Listing 3000000001", "Inserat 3000000001"}, {"Refresh", "Aktualisieren"}}});

    catalogue.add("calculator", "form-empty", "The affordability calculator's form, nothing typed.", calculatorEmpty,
                  {.shows = {{"Own funds (CHF)", "Eigenkapital (CHF)"}}});
    catalogue.add("calculator", "keyboard-up", "Own funds and income typed; the keyboard is up.", calculatorKeyboardUp,
                  {.shows = {{"= \"200'000\""}, {"keyboard shown"}}});
    catalogue.add("calculator", "invalid", "Calculate without own funds: the validation alert.", calculatorInvalid,
                  {.shows = {{"Please check your input", "Bitte prüfen Sie Ihre Eingaben"}}});
    catalogue.add("calculator", "result", "Own funds 200000 and income 150000 calculated.", calculatorResult,
                  {.shows = {{"CHF 918’000"}}});
    catalogue.add("calculator", "info", "The calculator's explanation.", calculatorInfo,
                  {.shows = {{"How it is calculated", "So wird gerechnet"}}});
}

}  // namespace quelmoscreens
