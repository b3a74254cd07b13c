// The search history: the card texts of stored searches, the empty list, and deleting
// from the store through swipe, card and the bulk delete.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/SearchHistory/QMASearchHistoryViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using foundation::NSLocalizedString;
using quelmodal::QMDESearchParameter;
using quelmoapp::QMASearchHistoryViewController;
using quelmoapp::QMASearchHistoryViewControllerPresenter;
using EntrySetup = std::function<void(QMDESearchParameter&)>;

// Tests the card texts first without a screen, by filling an entry and passing it to the
// presenter's rowModel, then the history screen inside a navigation controller. Screen tests add
// entries through addToHistory before calling show, act on the table, a card or the edit manager,
// and let the phone settle before checking the outcome. The screen and the tests work on the same
// history, so cities reads the store to prove that a deletion went further than the table.
std::shared_ptr<const quelmodal::QMDEGeoArea> place(const std::string& name) {
    return std::make_shared<quelmodal::QMDEGeoArea>(name, name, "geo-city-" + name, quelmodal::GeoAreaType::place);
}

// Builds the text for a range with no usable bounds. The prefix appears once, in front of the
// minimum word, so "CHF " gives "CHF ", the minimum word, " - " and the maximum word.
std::string openRange(const std::string& prefix) {
    return prefix + NSLocalizedString("rangeSlider.minimum") + " - " + NSLocalizedString("rangeSlider.maximum");
}

TEST(SearchHistoryTexts, EachCardTextFollowsItsRule) {
    // The bundle has to be set before the table below is built, because the expected texts are
    // looked up while the array is initialised.
    quelmoapptest::useApplicationMainBundle();
    auto objects = quelmodal::QMDServiceFactory::objectService();
    ASSERT_TRUE(objects);
    struct Case {
        const char* behaviour;
        EntrySetup setup;
        // The label that description prints in front of the value, kept as text beside the member
        // pointer because C++ cannot derive one from the other here.
        std::string name;
        // A pointer to member lets one loop check a different field of the model in each case.
        std::optional<std::string> quelmoapp::QMASearchHistoryViewModel::*field;
        std::string expected;
    };
    using Model = quelmoapp::QMASearchHistoryViewModel;
    // Each case sets only what its rule needs. Some inputs differ from the expected text on
    // purpose: "rentFlat" is looked up as "rentflat", a rent bound of 1000 alone is not shown at
    // all, and 4 rooms become "4.0" while rent stays a whole number.
    const Case cases[] = {
        {"offer and object type", [](auto& p) { p.setOffertype("rent"); p.setChoosetype("rentFlat"); }, "title",
         &Model::title, NSLocalizedString("rent") + ", " + NSLocalizedString("rentflat")},
        {"only the object type", [](auto& p) { p.setChoosetype("purchofh"); }, "title", &Model::title,
         NSLocalizedString("purchofh")},
        {"only the offer type", [](auto& p) { p.setOffertype("sale"); }, "title", &Model::title,
         NSLocalizedString("sale")},
        {"neither", [](auto&) {}, "title", &Model::title, NSLocalizedString("search.options.objectType.optionAny")},
        {"an object type", [](auto& p) { p.setObjecttype("FLAT"); }, "objectType", &Model::objectType,
         NSLocalizedString("search.options.objectType.optionFLAT")},
        {"a comma in the object type looks up a full stop", [](auto& p) { p.setObjecttype("FLAT,LOFT"); },
         "objectType", &Model::objectType, NSLocalizedString("search.options.objectType.optionFLAT.LOFT")},
        {"no object type", [](auto&) {}, "objectType", &Model::objectType,
         NSLocalizedString("search.options.objectType.optionAny")},
        {"a polygon wins over areas",
         [](auto& p) {
             // Polygon and area are both set so the result shows which one takes precedence; the
             // area alone would give "Belasco", as the next case expects.
             p.setPolygonPath("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
             p.setGeoLocationAreas(quelmoapp::QMAGeoAreas{place("Belasco")});
         },
         "locationText", &Model::locationText, NSLocalizedString("history.location.polygonSearch")},
        {"one area", [](auto& p) { p.setGeoLocationAreas(quelmoapp::QMAGeoAreas{place("Belasco")}); },
         "locationText", &Model::locationText, "Belasco"},
        {"two areas",
         [](auto& p) { p.setGeoLocationAreas(quelmoapp::QMAGeoAreas{place("Belasco"), place("Lindmatt")}); },
         "locationText", &Model::locationText, NSLocalizedString("label.multipleLocations")},
        {"postal code and city", [](auto& p) { p.setZip("3239"); p.setCity("Alterldorf"); }, "locationText",
         &Model::locationText, "3239 Alterldorf"},
        {"only the city", [](auto& p) { p.setCity("Alterldorf"); }, "locationText", &Model::locationText,
         "Alterldorf"},
        {"no location", [](auto&) {}, "locationText", &Model::locationText, ""},
        {"a rental search's price label", [](auto& p) { p.setOffertype("RENT"); }, "priceLabel", &Model::priceLabel,
         NSLocalizedString("history.price.rent")},
        {"a purchase's price label", [](auto& p) { p.setOffertype("buy"); }, "priceLabel", &Model::priceLabel,
         NSLocalizedString("history.price.buy")},
        {"rent from 1000 without an upper bound is open on both ends", [](auto& p) { p.setRentFrom(1000); },
         "priceValue", &Model::priceValue, openRange("CHF ")},
        {"both rent bounds", [](auto& p) { p.setRentFrom(1000); p.setRentTo(2500); }, "priceValue",
         &Model::priceValue, "CHF 1000 - 2500"},
        {"a purchase reads the price, not the rent",
         [](auto& p) {
             // Both pairs are filled with different numbers so the text reveals which was read:
             // "sale" must give 500000 - 900000, while reading the rent would give 1000 - 2500.
             p.setOffertype("sale");
             p.setRentFrom(1000);
             p.setRentTo(2500);
             p.setPriceFrom(500000);
             p.setPriceTo(900000);
         },
         "priceValue", &Model::priceValue, "CHF 500000 - 900000"},
        {"rooms with one decimal", [](auto& p) { p.setNumberRoomsFrom(2.5); p.setNumberRoomsTo(4); }, "roomsValue",
         &Model::roomsValue, "2.5 - 4.0"},
        {"rooms with one bound", [](auto& p) { p.setNumberRoomsTo(4); }, "roomsValue", &Model::roomsValue,
         openRange("")},
        {"the rooms label", [](auto&) {}, "roomsLabel", &Model::roomsLabel, NSLocalizedString("history.rooms")},
    };
    for (const auto& c : cases) {
        // Adds the case's description to a failure message, since the checks in the loop share the
        // same source lines.
        SCOPED_TRACE(c.behaviour);
        // A new entry per case keeps values set by one case from reaching the next.
        auto entry = objects->insertEmptySearchParameterObject();
        c.setup(*entry);
        const auto model = QMASearchHistoryViewControllerPresenter::rowModel(*entry);
        // Comparing with a filled optional separates an empty text from a missing one: the case
        // without a location needs "" to be present, and an unset field would fail.
        EXPECT_EQ(model.*c.field, std::optional<std::string>(c.expected));
        // The newline in the search text pins the end of the value, so "roomsValue: 2.5 - 4.0"
        // followed by further characters would not match.
        EXPECT_NE(quelmoapp::description(model).find(c.name + ": " + c.expected + "\n"),
                  std::string::npos)
            << quelmoapp::description(model);
    }
}

class SearchHistoryScreen : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        // The manual clock moves only when told to, which lets addToHistory control the time
        // between entries.
        clock = &quelmo::test::useManualClock();
        objects = quelmodal::QMDServiceFactory::objectService();
        ASSERT_TRUE(objects);
        ASSERT_TRUE(phone.start());
    }
    void TearDown() override { EXPECT_TRUE(phone.settle()); }

    // Stores a search for the given city as the newest history entry. The clock moves on before
    // the object is created, so entries added in a row do not share a time and their newest-first
    // order is determined.
    std::shared_ptr<QMDESearchParameter> addToHistory(const std::string& city) {
        clock->advance(1);
        auto search = objects->insertEmptySearchParameterObject();
        search->setSearchType(1);
        search->setCity(city);
        return objects->addSearchHistoryParameter(search);
    }
    // Creates the screen and shows it in a window. Entries meant to be on it at the start are
    // added before this call. Its assertions only leave this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void show() {
        screen = QMASearchHistoryViewController::instance();
        ASSERT_TRUE(screen);
        navigation = uikit::UINavigationController::create(screen);
        phone.window()->setRootViewController(navigation);
        ASSERT_TRUE(phone.settle());
    }
    // Lists the cities in the order the store returns them. An entry without a city becomes "", so
    // it still counts towards the size.
    std::vector<std::string> cities() const {
        std::vector<std::string> shown;
        for (const auto& entry : objects->loadSearchHistory()) shown.push_back(entry->city().value_or(""));
        return shown;
    }
    // Dereferences the screen, so it may be used only after show has succeeded.
    uikit::UITableView& table() { return *screen->tableView(); }
    // Checks the placeholder state: with no entries the table still has one section, holding a row
    // of height 44 instead of a card of 250, and editing is switched off.
    void expectNoDataRow() {
        EXPECT_EQ(table().numberOfSections(), 1);
        EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table(), uikit::IndexPath::forRow(0, 0)), 44);
        EXPECT_FALSE(screen->tableViewCanEditRowAtIndexPath(table(), uikit::IndexPath::forRow(0, 0)));
        auto cell = screen->tableViewCellForRowAtIndexPath(table(), uikit::IndexPath::forRow(0, 0));
        // The cast gives null when the tagged view is missing or is not a label, and the assertion
        // then stops before the text is read.
        auto label = std::dynamic_pointer_cast<uikit::UILabel>(cell->viewWithTag(1));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), NSLocalizedString("searchSubscription.noData"));
        // If the text were missing, both sides of the previous check could be the bare key and
        // still agree; this rules that out.
        EXPECT_NE(label->text(), "searchSubscription.noData");
        EXPECT_EQ(screen->editManager()->editMode(), quelmoapp::QMATableViewControllerEditMode::disabled);
    }
    // Returns the alert on top of the navigation controller, or null when nothing or something
    // other than an alert is presented, so callers assert on it before use.
    std::shared_ptr<uikit::UIAlertController> shownAlert() {
        return std::dynamic_pointer_cast<uikit::UIAlertController>(navigation->presentedViewController());
    }

    // Points at the clock handed out by useManualClock; the fixture does not own it.
    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<quelmodal::QMDObjectService> objects;
    quelmo::test::PhoneScreen phone;
    std::shared_ptr<QMASearchHistoryViewController> screen;
    std::shared_ptr<uikit::UINavigationController> navigation;
};

TEST_F(SearchHistoryScreen, AnEmptyHistoryShowsTheNoDataRowThatNothingCanEditOrOpen) {
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(screen->title(), NSLocalizedString("search.tab.history.short"));
    expectNoDataRow();
    // No entry stands behind this index path, so the selection must neither look one up nor push
    // another screen.
    screen->tableViewDidSelectRowAtIndexPath(table(), uikit::IndexPath::forRow(0, 0));
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
}

TEST_F(SearchHistoryScreen, NewestFirstOneCardPerSectionAndSwipingTheLastAwayLeavesTheNoDataRow) {
    addToHistory("Alterldorf");
    addToHistory("Lindmatt");
    ASSERT_NO_FATAL_FAILURE(show());
    // Each entry has its own section with a single row, so the section is the index into the
    // history and the row stays 0.
    ASSERT_EQ(table().numberOfSections(), 2);
    EXPECT_EQ(table().numberOfRowsInSection(1), 1);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table(), uikit::IndexPath::forRow(0, 1)), 250);
    // Lindmatt was added last, so it comes first, in section 0, and Alterldorf follows in section
    // 1.
    EXPECT_EQ(screen->searchHistoryModels()[0].locationText, std::optional<std::string>("Lindmatt"));
    EXPECT_EQ(screen->editManager()->editMode(), quelmoapp::QMATableViewControllerEditMode::enabled);

    // The card's delete button removes its own entry.
    auto card = std::dynamic_pointer_cast<quelmoapp::QMASearchParameterCell>(
        table().cellForRowAtIndexPath(uikit::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(card);
    // The card in section 0 is Lindmatt's, so only Alterldorf may remain; removing by a wrong
    // index would leave the other city.
    card->deleteAction();
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(cities(), std::vector<std::string>{"Alterldorf"});

    auto swipe = table().userSwipeRow(uikit::IndexPath::forRow(0, 0), true);
    ASSERT_TRUE(swipe);
    ASSERT_EQ(swipe->actions().size(), 1u);
    // The deletion is committed on the screen directly; the swipe above only proves that the row
    // offers exactly one action.
    screen->commitDeleteForRowAtIndexPath(uikit::IndexPath::forRow(0, 0));
    ASSERT_TRUE(phone.settle());
    EXPECT_TRUE(cities().empty()) << "the deletion reaches the store";
    // Removing the last card must not leave zero sections: the placeholder takes its place and
    // edit mode goes from enabled to disabled.
    expectNoDataRow();
}

TEST_F(SearchHistoryScreen, BulkDeleteAsksToSelectFirstThenDeletesTheRowsSelectedOnConfirming) {
    // Added in this order, the cards show Belasco in section 0, Lindmatt in section 1 and
    // Alterldorf in section 2.
    for (const char* city : {"Alterldorf", "Lindmatt", "Belasco"}) addToHistory(city);
    ASSERT_NO_FATAL_FAILURE(show());
    screen->editManagerDidPressEditBarButton(*screen->editManager());
    ASSERT_TRUE(phone.settle());
    ASSERT_TRUE(table().isEditing());

    // Selecting while editing only selects.
    table().selectRow(uikit::IndexPath::forRow(0, 1), false, uikit::UITableViewScrollPosition::none);
    // Selecting a row in code does not notify a UIKit table's delegate, so the test makes the call
    // that a tap would cause.
    screen->tableViewDidSelectRowAtIndexPath(table(), uikit::IndexPath::forRow(0, 1));
    EXPECT_EQ(navigation->topViewController(), screen);
    // Clears the selection again, because the hint checked next appears only when nothing is
    // selected.
    table().deselectRow(uikit::IndexPath::forRow(0, 1), false);

    screen->editManagerDidPressDeleteBarButton(*screen->editManager());
    ASSERT_TRUE(phone.settle());
    auto hint = shownAlert();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->title(), NSLocalizedString("history.select.title"));
    EXPECT_EQ(hint->message(), NSLocalizedString("history.please.select"));
    ASSERT_TRUE(hint->tapActionWithTitle(NSLocalizedString("button.ok")));
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(cities().size(), 3u) << "the hint deletes nothing";

    // With one row selected, the same delete button leads to the confirmation instead of the hint.
    table().selectRow(uikit::IndexPath::forRow(0, 0), false, uikit::UITableViewScrollPosition::none);
    screen->editManagerDidPressDeleteBarButton(*screen->editManager());
    ASSERT_TRUE(phone.settle());
    auto confirm = shownAlert();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title(), NSLocalizedString("history.delete.title"));
    // What is selected when the user confirms counts.
    table().selectRow(uikit::IndexPath::forRow(0, 2), false, uikit::UITableViewScrollPosition::none);
    ASSERT_TRUE(confirm->tapActionWithTitle(NSLocalizedString("button.ok")));
    ASSERT_TRUE(phone.settle());
    // Belasco was selected before the alert and Alterldorf while it was open. Both are gone, so
    // the selection is read on confirming; one taken when the alert opened would have left
    // Alterldorf too.
    EXPECT_EQ(cities(), std::vector<std::string>{"Lindmatt"});
    // This single section is Lindmatt's card, not the placeholder, as the store still holds one
    // entry.
    EXPECT_EQ(table().numberOfSections(), 1);
    EXPECT_FALSE(table().isEditing());
}

TEST_F(SearchHistoryScreen, SubscribingHandsTheCardsSearchToTheAlertSlotAndACreatedAlertDisablesItsButton) {
    addToHistory("Alterldorf");
    ASSERT_NO_FATAL_FAILURE(show());
    std::vector<std::shared_ptr<QMDESearchParameter>> asked;
    screen->setCreateAlert([&](const std::shared_ptr<QMDESearchParameter>& search) { asked.push_back(search); });
    auto card = std::dynamic_pointer_cast<quelmoapp::QMASearchParameterCell>(
        table().cellForRowAtIndexPath(uikit::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(card);
    // The card refers to its button weakly, so the pointer is locked and checked; holding it also
    // keeps the button alive for the checks after the alert is created.
    auto button = card->subscribeButton.lock();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    card->subscribeAction();
    ASSERT_EQ(asked.size(), 1u);
    // Compares pointers: the handler must receive the very object the screen lists, not an equal
    // copy.
    EXPECT_EQ(asked[0], screen->searchParameterItems()[0]);
    // The screen remembers the card between the request and didCreateAlert, which is how it knows
    // whose button to disable.
    EXPECT_EQ(screen->cellToCreateAlert(), card);

    // The argument is null here, so the button can only be found through the remembered card.
    screen->didCreateAlert(nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->titleForState(uikit::UIControlStateDisabled),
              std::optional<std::string>(NSLocalizedString("searchSubscription.created.title")));
    EXPECT_FALSE(screen->cellToCreateAlert()) << "the pending card is forgotten";
}

}  // namespace
