// The screens of QMUIViewControllers in the catalogue: the search mask with
// the shipped search forms, the location suggestion screen over the listing
// service, the affordability calculator, and the form engine's other screens.
// Each state is reached as a person reaches it: taps on the rows and buttons,
// typing through the keyboard, turning the wheels.

#include <algorithm>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerControlCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace viewcontrollersscreens {

using namespace qmuiviewcontrollers;

// MARK: The search mask

/// A shipped search form as the search mask shows it: the form engine's table
/// with the form's title, in the search tab's navigation controller.
std::shared_ptr<QMUIVCFormViewController> showSearchForm(ScreenBuild& build, const std::string& name) {
    auto configuration = loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), name);
    if (!configuration) {
        build.fail("the search form " + name + " does not load from the main bundle");
        return nullptr;
    }
    auto form = std::make_shared<QMUIVCFormViewController>();
    form->setupWithConfiguration(configuration);
    build.showInNavigation(form);
    return form;
}

/// The visible cell of the form's row `name`.
template <class Cell>
std::shared_ptr<Cell> formCell(ScreenBuild& build, QMUIVCFormViewController& form, const std::string& name) {
    auto configuration = form.configuration();
    auto row = configuration ? configuration->findRowByName(name) : nullptr;
    auto table = form.tableView();
    if (!row || !table) {
        build.fail("the form has no row " + name);
        return nullptr;
    }
    table->layoutIfNeeded();
    for (const auto& cell : table->visibleCells()) {
        auto typed = std::dynamic_pointer_cast<Cell>(cell);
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
    if (!cell || !build.tap(cell->itemValue.lock(), row + " value")) return;
    build.wait(0.5);
    auto sheet = std::dynamic_pointer_cast<QMUIVCPickerViewController>(build.topViewController());
    if (!sheet) {
        build.fail("a tap on the " + row + " value opens no range sheet");
        return;
    }
    auto picker = sheet->pickerView.lock();
    auto turn = [&](const std::optional<std::vector<std::string>>& offered, const std::vector<std::string>& wanted,
                    long component) {
        if (wanted.empty() || !picker) return;
        if (!offered) {
            build.fail("the " + row + " sheet offers no texts on wheel " + std::to_string(component));
            return;
        }
        for (const auto& text : wanted) {
            auto found = std::find(offered->begin(), offered->end(), text);
            if (found == offered->end()) continue;
            long index = found - offered->begin();
            // A wheel a finger turned comes to rest on the row and tells its delegate.
            picker->selectRow(index, component, true);
            sheet->pickerViewDidSelectRow(*picker, index, component);
            build.settle();
            return;
        }
        std::string offeredTexts;
        for (std::size_t i = 0; i < offered->size() && i < 12; ++i) offeredTexts += (i ? ", " : "") + (*offered)[i];
        build.fail("the " + row + " sheet offers none of the texts wanted on wheel " + std::to_string(component) +
                   " (it offers " + offeredTexts + ", …)");
    };
    turn(sheet->fromValueRange(), from, 0);
    turn(sheet->toValueRange(), to, 1);
    if (!close) return;
    sheet->didPressDoneButton(nullptr);
    build.wait(0.5);
}

void searchMaskRent(ScreenBuild& build) { showSearchForm(build, "rentflat"); }
void searchMaskBuy(ScreenBuild& build) { showSearchForm(build, "purchflat"); }

void searchMaskRentFilled(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    pickRange(build, *form, "search.rooms", {"2.5", "2,5"}, {"4.5", "4,5"});
    pickRange(build, *form, "search.rent", {"1'000", "1’000", "1,000", "1.000"}, {"3'000", "3’000", "3,000", "3.000"});
}

void searchMaskRentExtended(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    form->toggleExtendedViewMode();
    build.settle();
}

void searchMaskRangeSheet(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return;
    pickRange(build, *form, "search.rooms", {"2.5", "2,5"}, {}, false);
}

// MARK: The location suggestion screen

/// The location screen pushed from the search form, as the search mask opens it; its field has the focus.
std::shared_ptr<QMUIVCGeoAreaSuggestionViewController> showLocationScreen(ScreenBuild& build) {
    auto form = showSearchForm(build, "rentflat");
    if (!form) return nullptr;
    auto navigation = form->navigationController();
    auto screen = QMUIVCGeoAreaSuggestionViewController::instantiateWith(
        std::make_shared<quelmodal::GeoAreaServiceObjc>(), std::nullopt, [](quelmodal::GeoAreas) {}, nullptr);
    navigation->pushViewController(screen, true);
    build.settle();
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
    if (!build.type(text)) return false;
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
    auto cell = std::dynamic_pointer_cast<QMUIVCGeoAreaSuggestionCell>(
        table->cellForRowAtIndexPath(uikit::IndexPath::forRow(1, 0)));
    if (!cell) return build.fail("the location screen shows no suggestion row");
    auto before = screen.selectedGeoAreas().size();
    if (!build.tap(cell->addButton.lock(), "add button of the first suggestion")) return;
    build.waitUntil([&screen, before] { return screen.selectedGeoAreas().size() > before; },
                    "the suggestion to join the chosen locations");
}

void locationEmpty(ScreenBuild& build) { showLocationScreen(build); }

void locationTyping(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    if (screen) typeLocation(build, *screen, "Bel");
}

void locationTwoTags(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    if (!screen) return;
    if (typeLocation(build, *screen, "Bel")) addFirstSuggestion(build, *screen);
    if (typeLocation(build, *screen, "Lin")) addFirstSuggestion(build, *screen);
    build.wait(0.6);  // the tag bar's spring
}

void locationNoResults(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    if (screen) typeLocation(build, *screen, "Xyzq");
}

void locationError(ScreenBuild& build) {
    auto screen = showLocationScreen(build);
    if (screen) typeLocation(build, *screen, "Wolk");
}

// MARK: The affordability calculator

std::shared_ptr<QMUIVCAffordabilityCalculatorFormContainerViewController> showCalculator(ScreenBuild& build) {
    auto storyboard = affordabilityCalculatorStoryboard();
    auto container = storyboard ? std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(
                                      storyboard->instantiateInitialViewController())
                                : nullptr;
    if (!container) {
        build.fail("the calculator's storyboard does not load");
        return nullptr;
    }
    build.showInNavigation(container);
    if (!container->affordabilityCalculatorFormViewController) build.fail("the calculator embeds no form");
    return container;
}

/// Taps the amount field of the calculator's row and types the amount.
void typeAmount(ScreenBuild& build, QMUIVCAffordabilityCalculatorFormContainerViewController& container,
                std::string_view row, const std::string& amount) {
    auto form = container.affordabilityCalculatorFormViewController;
    if (!form) return;
    auto cell = formCell<QMUIVCSingleLineTextCell>(build, *form, std::string(row));
    if (!cell || !build.tap(cell->textField(), std::string(row) + " field")) return;
    build.type(amount);
}

void calculatorEmpty(ScreenBuild& build) { showCalculator(build); }

void calculatorKeyboardUp(ScreenBuild& build) {
    auto container = showCalculator(build);
    if (!container) return;
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, "200000");
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, "150000");
}

void calculatorInvalid(ScreenBuild& build) {
    auto container = showCalculator(build);
    if (!container) return;
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, "150000");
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
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, "200000");
    typeAmount(build, *container, QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, "150000");
    container->view()->endEditing(true);
    build.settle();
    build.tap(container->calculateButton.lock(), "Calculate button");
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

}  // namespace viewcontrollersscreens

void addQMUIViewControllersScreens(ScreenCatalogue& catalogue) {
    using namespace viewcontrollersscreens;
    catalogue.add("search-mask", "rent-empty", "The flat-rent search form, nothing chosen.", searchMaskRent);
    catalogue.add("search-mask", "buy-empty", "The flat-purchase search form, nothing chosen.", searchMaskBuy);
    catalogue.add("search-mask", "rent-filled", "Rooms 2.5–4.5 and rent 1000–3000 chosen on the wheels.",
                  searchMaskRentFilled);
    catalogue.add("search-mask", "rent-extended", "The flat-rent form with its advanced rows shown.",
                  searchMaskRentExtended);
    catalogue.add("range-sheet", "rooms", "The rooms row's wheels open over the form, from 2.5 turned.",
                  searchMaskRangeSheet);

    catalogue.add("location", "empty", "Pushed from the search form; the field has the focus, the keyboard is up.",
                  locationEmpty, {.listingService = true});
    catalogue.add("location", "typing", "\"Bel\" typed: the suggestions of the geo-area service.", locationTyping,
                  {.listingService = true});
    catalogue.add("location", "two-tags", "Two suggestions added: the tag bar shows both.", locationTwoTags,
                  {.listingService = true});
    catalogue.add("location", "no-results", "A text no place matches.", locationNoResults, {.listingService = true});
    catalogue.add(
        "location", "error", "The geo-area service answers 500 for the typed text.", locationError,
        {.serviceFaults = {{R"({"route": "geo/locations", "status": 500, "match": {"query": "name=Wolk"}})"}}});

    catalogue.add("calculator", "form-empty", "The affordability calculator's form, nothing typed.", calculatorEmpty);
    catalogue.add("calculator", "keyboard-up", "Own funds and income typed; the keyboard is up.", calculatorKeyboardUp);
    catalogue.add("calculator", "invalid", "Calculate without own funds: the validation alert.", calculatorInvalid);
    catalogue.add("calculator", "result", "Own funds 200000 and income 150000 calculated.", calculatorResult);
    catalogue.add("calculator", "info", "The calculator's explanation.", calculatorInfo);
}

}  // namespace quelmoscreens
