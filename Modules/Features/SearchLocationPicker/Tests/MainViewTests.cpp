/*
 * Checks the location picker by what reaches the screen, the model and the recorded events. The
 * fixture's show builds a ViewModel on a recording location service, hosts MainView in the window
 * and steps the clock until the screen has settled; tests then tap labels or call the model and
 * read the results. The model defers selecting and completing to a later main-queue block, so the
 * clock must be stepped before a check. OS version, locale and location permission are shared by
 * the process, so they are set before a view is made. The later tests draw single rows and small
 * views without a model.
 */
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/Bundle+ModuleInternal.hpp"
#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/Components/LocationPickerComponents.hpp"
#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/MainView.hpp"
#include "Modules/Features/SearchLocationPicker/Tests/PickerTestSupport.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIFeedbackGenerator.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using corelocation::CLAuthorizationStatus;
using declarativeui::UIHostingController;
using pickertest::idsOf;
using pickertest::location;
using pickertest::Locations;
using searchlocationpicker::CurrentLocationState;
using searchlocationpicker::MainView;
using searchlocationpicker::ViewModel;
using Event = qmutils::TrackingEvent::SearchLocationPicker;

// The picker on the phone as the mask shows it: full screen, in the safe area.
class PickerScreenTest : public quelmo::test::PhoneScreenTest {
protected:
    // Permission starts as denied, so the unforced location request made when the picker appears
    // leaves the state idle, and a forced one ends in invalidPermissions. The version is set ahead
    // of the base setup; tests that need another one override it before they call show.
    void SetUp() override {
        foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{17, 0, 0});
        PhoneScreenTest::SetUp();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        corelocation::CLLocationSource::shared().setAuthorizationStatus(CLAuthorizationStatus::denied);
    }
    // Takes the screen down before the model it displays, and both before the base class ends its
    // own setup. The model's callback writes into this fixture, so the fixture lets go of it while
    // its lists still exist.
    void TearDown() override {
        window->setRootViewController(nullptr);
        model.reset();
        PhoneScreenTest::TearDown();
    }
    // Replaces the current screen and model with new ones, so a test can call it once per table
    // row. The hook runs after the first settle and before the clock moves, which is the gap
    // between the screen appearing and the field taking focus. An ASSERT that fails in here
    // returns from show alone; the calling test continues.
    void show(Locations preselected = {}, std::vector<std::string> history = {}, bool returning = false,
              const std::function<void()>& beforeTheFocusDelay = {}) {
        // The service handed over shares its state with the fixture's recorder, so answers must be
        // registered before show when the model needs them at start, as it does for the search
        // history.
        model = ViewModel::create(std::move(preselected), std::move(history), returning, service.service(),
                                  [this](Locations chosen) { completions.push_back(idsOf(chosen)); });
        MainView view(model);
        // Set before the view is hosted, so that the event sent on appearing is recorded too.
        view.onEventTrack = [this](Event event) { events.push_back(event); };
        auto hosting = UIHostingController::create(view);
        hosting->setLaysOutInSafeArea(true);
        window->setRootViewController(hosting);
        ASSERT_TRUE(phone.settle());
        if (beforeTheFocusDelay) beforeTheFocusDelay();
        // One second takes the screen past the delayed focus of the search field; the second
        // settle then lays out whatever that changed, such as the keyboard.
        clock->advance(1);
        ASSERT_TRUE(phone.settle());
    }
    // Looks an element up by its accessibility label. Titles and buttons are expected under their
    // text keys, places under name and type, as in "Pontval, Place".
    bool shows(std::string_view label) const { return uikit::UIScreenDriver().elementWithLabel(label).has_value(); }
    // Writes the term straight to the model, so no keyboard is involved. The search waits at most
    // 0.5 s, so after one second it has been asked, and an answer from the table has arrived and
    // been laid out.
    void type(const std::string& term) {
        model->searchTerm.set(term);
        clock->advance(1);
        ASSERT_TRUE(phone.settle());
    }

    pickertest::RecordingLocationService service;
    std::shared_ptr<ViewModel> model;
    // One entry of ids for each onComplete call, so a second, unwanted call would show up as an
    // extra entry.
    std::vector<std::vector<std::string>> completions;
    // Events in the order sent. They pile up across calls of show, so a test that checks exact
    // contents clears the list first.
    std::vector<Event> events;
};

// Each row gets a screen of its own and lists the labels that must be present as well as those
// that must be absent, because a section that wrongly stays visible would pass a check for
// presence alone.
TEST_F(PickerScreenTest, TheListShowsSuggestionsOrTheDefaultSectionsByState) {
    struct Row {
        const char* name;
        bool returning;
        std::vector<std::string> history;
        std::string term;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    // "Lindmatt" is answered so that the history entry of that name can be resolved into a
    // location. "Bel" supplies the one suggestion. "Qq" is left out on purpose: its two characters
    // are enough to start a search, and the recorder answers an unlisted term with an empty list.
    service.answer("Lindmatt", Locations{location("geo-city-lindmatt", "Lindmatt")});
    service.answer("Bel", Locations{location("geo-city-bellecombe", "Bellecombe")});
    const std::vector<Row> rows = {
        {"first time: current location and popular places",
         false,
         {},
         "",
         {"location.screen.suggestions.title", "search.currentLocation", "location.screen.popular.locations.title",
          "Pontval, Place"},
         {"location.screen.recent.locations.title", "location.screen.suggestions.location.title"}},
        {"returning: recent searches, never popular places",
         true,
         {"Lindmatt"},
         "",
         {"location.screen.suggestions.title", "location.screen.recent.locations.title", "Lindmatt"},
         {"location.screen.popular.locations.title"}},
        {"suggestions replace every default section",
         false,
         {"Lindmatt"},
         "Bel",
         {"location.screen.suggestions.location.title", "Bellecombe, Place"},
         {"location.screen.suggestions.title", "location.screen.recent.locations.title",
          "location.screen.popular.locations.title"}},
        {"a term without suggestions brings the defaults back",
         false,
         {},
         "Qq",
         {"location.screen.suggestions.title", "location.screen.popular.locations.title"},
         {"location.screen.suggestions.location.title"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        show({}, row.history, row.returning);
        // With an empty term the field stays untouched, so those rows check the sections as they
        // are before anything was typed.
        if (!row.term.empty()) type(row.term);
        for (const auto& label : row.shown) EXPECT_TRUE(shows(label)) << label;
        for (const auto& label : row.hidden) EXPECT_FALSE(shows(label)) << label;
        // The audit covers the layout of this state as a whole. The description after it is built
        // only when the check fails.
        EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    }
}

// Goes through the states in turn: nothing typed or chosen shows neither item, a term alone shows
// the clear button, and a selection together with a term shows done instead.
TEST_F(PickerScreenTest, TheTrailingItemIsDoneWithASelectionAndClearWithOnlyATerm) {
    show();
    EXPECT_FALSE(shows("watchlist.buttonbaritem.done"));
    EXPECT_FALSE(shows("button.delete"));
    type("Qq");
    EXPECT_TRUE(shows("button.delete"));
    ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("button.delete"));
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(model->searchTerm.get(), "");
    // This only schedules the selection. The clock step inside type lets it happen before the
    // labels are checked.
    model->select(location("geo-city-pontval", "Pontval"));
    type("Qq");
    EXPECT_TRUE(shows("watchlist.buttonbaritem.done")) << "done wins while a term is typed";
    EXPECT_FALSE(shows("button.delete"));
    EXPECT_TRUE(shows("more.account.signup.continue"));
}

// The service has no answers here, so the tapped row can come only from the built-in popular
// places. That is also why the tracked type must be popular.
TEST_F(PickerScreenTest, ChoosingAPopularPlaceSelectsItAndEmptiesTheTerm) {
    show();
    ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("Pontval, Place"));
    ASSERT_TRUE(phone.settle());
    // A step of zero runs the blocks already due without letting time pass; until then the tap's
    // selection may still be waiting in the queue.
    clock->advance(0);
    EXPECT_EQ(idsOf(model->selectedLocations.get()), std::vector<std::string>{"geo-city-pontval"});
    ASSERT_FALSE(events.empty());
    // Only the newest event is compared, since show has already recorded the one for the screen
    // appearing.
    EXPECT_EQ(events.back(), Event::selectLocation(Event::LocationType::popular));
    EXPECT_TRUE(shows(searchlocationpicker::SelectedLocationView::chipText(model->selectedLocations.get()[0])));
}

// Runs the same confirmation with two places and with one, because the event for several places
// must appear in the first case and be missing in the second.
TEST_F(PickerScreenTest, ConfirmingTwoSendsMultipleBeforeCompletingAndOneSendsNothing) {
    for (std::size_t count : {2u, 1u}) {
        SCOPED_TRACE(count);
        Locations chosen = {location("geo-city-pontval", "Pontval"), location("geo-city-lisora", "Lisora")};
        // Cuts the list from the end: a count of 2 leaves it whole, a count of 1 keeps Pontval
        // alone.
        chosen.resize(count);
        completions.clear();
        show(chosen);
        // Cleared after show, so the events of appearing do not count and the exact comparisons
        // below see the confirmation alone.
        events.clear();
        ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("more.account.signup.continue"));
        ASSERT_TRUE(phone.settle());
        clock->advance(0);
        if (count == 2) {
            EXPECT_EQ(events, std::vector<Event>{Event::selectLocation(Event::LocationType::multiple)});
        } else {
            EXPECT_TRUE(events.empty());
        }
        // Demands a single completion that carries the preselected ids in their given order.
        EXPECT_EQ(completions, std::vector<std::vector<std::string>>{idsOf(chosen)});
    }
}

TEST_F(PickerScreenTest, RemovingAChipGivesOneLightHapticAndDropsIt) {
    auto pontval = location("geo-city-pontval", "Pontval");
    show({pontval, location("geo-city-lisora", "Lisora")});
    // Feedback is recorded outside the fixture and may hold entries from earlier tests, so the
    // test counts from here.
    const auto before = uikit::recordedFeedback().size();
    std::optional<uikit::UIScreenElement> chip;
    // The chip's text alone could match an element that is not tappable, so the search is limited
    // to buttons. If several match, the last one is used.
    for (const auto& button : uikit::UIScreenDriver().elementsWithTrait(uikit::UIAccessibilityTraitButton))
        if (button.label == searchlocationpicker::SelectedLocationView::chipText(pontval)) chip = button;
    ASSERT_TRUE(chip) << "the chip's close button";
    ASSERT_TRUE(uikit::UIScreenDriver().tap(*chip));
    ASSERT_TRUE(phone.settle());
    clock->advance(0);
    auto feedback = uikit::recordedFeedback();
    ASSERT_EQ(feedback.size(), before + 1);
    EXPECT_EQ(feedback.back(), "impact light");
    // The neighbouring chip must survive: deselect works by id and may remove no other place.
    EXPECT_EQ(idsOf(model->selectedLocations.get()), std::vector<std::string>{"geo-city-lisora"});
}

// Shows the difference between the two kinds of request. The one on appearing is not forced and
// stays silent when permission is denied; the one from the tap is forced and reports it missing.
// With no place found there is nothing to complete with.
TEST_F(PickerScreenTest, TheCurrentLocationRowAsksAgainUntilItKnowsThePlaceThenFinishesWithIt) {
    show();
    ASSERT_EQ(model->currentLocationState.get(), CurrentLocationState::idle()) << "denied, not forced";
    ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("search.currentLocation"));
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(model->currentLocationState.get(), CurrentLocationState::invalidPermissions()) << "asked again, forced";
    EXPECT_TRUE(completions.empty());
}

// Opens the alert through the model and closes it with either button on a fresh screen. Both must
// reset the state to idle, which is what takes the alert away again.
TEST_F(PickerScreenTest, ThePermissionAlertFollowsTheStateAndBothButtonsReturnToIdle) {
    for (const char* button : {"button.ok", "button.openSettings"}) {
        SCOPED_TRACE(button);
        show();
        // Open requests add up in the shared application, so the checks below compare with this
        // count: one more for the settings button, unchanged for the other.
        const auto opened = uikit::UIApplication::sharedApplication()->openRequests().size();
        model->fetchCurrentLocation(true);
        ASSERT_TRUE(phone.settle());
        EXPECT_TRUE(shows("locationAuthorization.activate.title"));
        ASSERT_TRUE(uikit::UIScreenDriver().tapLabel(button));
        ASSERT_TRUE(phone.settle());
        EXPECT_EQ(model->currentLocationState.get(), CurrentLocationState::idle());
        EXPECT_FALSE(shows("locationAuthorization.activate.title"));
        auto requests = uikit::UIApplication::sharedApplication()->openRequests();
        // The button is a character pointer; turning it into a string compares the text and not
        // the address.
        if (std::string(button) == "button.openSettings") {
            ASSERT_EQ(requests.size(), opened + 1);
            EXPECT_EQ(requests.back().url.absoluteString(), std::string(uikit::UIApplicationOpenSettingsURLString));
        } else {
            EXPECT_EQ(requests.size(), opened);
        }
    }
}

TEST_F(PickerScreenTest, OnAppearingItTracksAsksForThePlaceAndFocusesTheFieldFromIOS15) {
    struct Row {
        int major;
        bool selection;
        bool focused;
    };
    // The field takes focus only from iOS 15 and only with nothing preselected: 15 without a
    // selection is focused, 15 with one is not, and 14 is not even without one.
    for (const auto& row : std::vector<Row>{{15, false, true}, {15, true, false}, {14, false, false}}) {
        SCOPED_TRACE(std::to_string(row.major) + (row.selection ? " with a selection" : ""));
        foundation::ProcessInfo::processInfo().setOperatingSystemVersion(
            foundation::OperatingSystemVersion{row.major, 0, 0});
        // Without this, the first event would still be the one from the row before.
        events.clear();
        show(row.selection ? Locations{location("geo-city-pontval", "Pontval")} : Locations{});
        EXPECT_EQ(events.front(), Event::screen());
        // The cast relies on show having installed a UIHostingController as root. Focus is read
        // from the hosting view as a whole, not from a text field inside it.
        auto hosting = std::static_pointer_cast<declarativeui::UIHostingView>(window->rootViewController()->view());
        EXPECT_EQ(hosting->isFirstResponder(), row.focused);
        // Before iOS 15 the field's own placeholder shows; from 15 a drawn one behind it.
        auto fields = hosting->graph()->findAll(declarativeui::ViewKind::textField);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0]->placeholder().empty(), row.major >= 15);
    }
}

// On a slow start the field's focus arrives after a place was chosen: the keyboard rises, and the
// confirm bar rides on it rather than lying under it.
TEST_F(PickerScreenTest, TheConfirmBarStaysAboveTheKeyboardThatAFocusAfterAChoiceBringsUp) {
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{15, 0, 0});
    // The choice is made in the gap before the focus delay ends, so the confirm bar is already due
    // when the keyboard comes up.
    show({}, {}, false, [this] { model->select(location("geo-city-pontval", "Pontval")); });
    ASSERT_TRUE(uikit::UIKeyboard::isVisible()) << "the focus came after the choice";
    auto confirm = uikit::UIScreenDriver().elementWithLabel("more.account.signup.continue");
    ASSERT_TRUE(confirm);
    // Y grows downwards, so the bar's lower edge must lie at or above the keyboard's upper edge;
    // touching is allowed.
    EXPECT_LE(confirm->frame.maxY(), uikit::UIKeyboard::frame().minY());
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    // The tap goes to the bar while the keyboard is up, so the completion below also proves that
    // the bar can be reached there.
    ASSERT_TRUE(uikit::UIScreenDriver().tap(*confirm));
    ASSERT_TRUE(phone.settle());
    clock->advance(0);
    EXPECT_EQ(completions, std::vector<std::vector<std::string>>{{"geo-city-pontval"}});
}

// The objects checked are created here, after show, and do not belong to the picker. They can have
// these values only through the appearance defaults, which therefore reach other screens in the
// process as well.
TEST_F(PickerScreenTest, MakingTheScreenSetsTheProcessWideAppearanceValues) {
    show();
    EXPECT_EQ(uikit::UITableView::create()->separatorColor(), uikit::UIColor::clearColor());
    EXPECT_TRUE(std::make_shared<uikit::UIScrollView>()->keyboardDismissModeOnDrag());
    EXPECT_EQ(uikit::UITableView::create()->sectionHeaderTopPadding(), 0);
    auto standard = uikit::UINavigationBar::appearance().standardAppearance;
    // Stops the test before the pointer is used, should no standard appearance have been set.
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->shadowColor, uikit::UIColor::clearColor());
    EXPECT_EQ(standard->backgroundColor, uikit::UIColor::systemBackgroundColor());
    EXPECT_TRUE(uikit::UINavigationBar::appearance().scrollEdgeAppearance);
}

// ---- rows and chips ----

TEST(PickerRows, ChipAndRowTextsAndIcons) {
    // There is no fixture here to set the locale, and the type's description in the chip text is
    // localised.
    foundation::Locale::setCurrent(foundation::Locale("en_US"));
    EXPECT_EQ(searchlocationpicker::SelectedLocationView::chipText(
                  location("geo-canton-lisora", "Lisora", pickertest::GeoLocation::GeoLocationType::canton)),
              "Lisora (" + qmservices::description(pickertest::GeoLocation::GeoLocationType::canton) + ")");

    using searchlocationpicker::ListItemView;
    // Compares only the kind of view. Whether the pictures themselves can be found is checked
    // separately, by symbol name and in the module's bundle.
    auto kindOf = [](const declarativeui::AnyView& view) { return view.kind(); };
    EXPECT_EQ(kindOf(ListItemView::imageFor(ListItemView::ItemType::history)), declarativeui::ViewKind::image);
    EXPECT_TRUE(uikit::UIImage::systemName("clock.arrow.circlepath")) << "the recent-search symbol exists";
    EXPECT_TRUE(uikit::UIImage::named("locationPin", searchlocationpicker::Bundle::moduleBundle()))
        << "the module's pin";
}

// The texts a row draws, in order.
std::vector<std::string> drawnTextsOf(const declarativeui::AnyView& view) {
    // The width is that of a phone row. The graph has to be updated before its text nodes are
    // read.
    auto graph = declarativeui::ViewGraph::create(view, {390, 60});
    graph->updateIfNeeded();
    std::vector<std::string> texts;
    for (const auto& node : graph->findAll(declarativeui::ViewKind::text)) texts.push_back(node->text());
    return texts;
}

// A match splits the name into runs: "Bel" in "Bellecombe" gives a bold "Bel" and a plain
// "lecombe". Without a match, or on iOS 14 even with one, the name stays a single plain run.
TEST(PickerRows, NamesAreBoldWhereTheyMatchFromIOS15AndTypeLabelsCapitalised) {
    quelmo::test::useManualClock();
    using searchlocationpicker::ListItemView;
    struct Row {
        int major;
        std::string name;
        std::string highlight;
        std::vector<std::string> pieces;
        std::vector<bool> bold;
    };
    const std::vector<Row> rows = {
        {15, "Bellecombe", "Bel", {"Bel", "lecombe"}, {true, false}},
        {15, "Bellecombe", "Zug", {"Bellecombe"}, {false}},
        {14, "Bellecombe", "Bel", {"Bellecombe"}, {false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.major) + " " + row.highlight);
        foundation::ProcessInfo::processInfo().setOperatingSystemVersion(
            foundation::OperatingSystemVersion{row.major, 0, 0});
        ListItemView item{row.name, "canton region", row.highlight, ListItemView::ItemType::location};
        auto graph = declarativeui::ViewGraph::create(item.nameText(), {390, 60});
        graph->updateIfNeeded();
        // Found by its full name, which shows that the runs belong to one text and not to several
        // placed side by side.
        auto name = graph->findText(row.name);
        ASSERT_TRUE(name) << "the name is one text";
        const auto body = qmuiutils::Font::quelmo().body();
        std::vector<std::string> pieces;
        std::vector<bool> bold;
        for (const auto& run : name->textRuns(body)) {
            pieces.push_back(run.text);
            // A run counts as bold when its font differs from the plain body font, so a highlight
            // in any other font would pass as well.
            bold.push_back(run.font != body->ctFont());
        }
        EXPECT_EQ(pieces, row.pieces);
        EXPECT_EQ(bold, row.bold);
        auto texts = drawnTextsOf(item);
        // The type label is the last text of the row, and each of its words gets a capital:
        // "canton region" becomes "Canton Region".
        EXPECT_EQ(texts.back(), "Canton Region");
    }
    ListItemView recent{"Lindmatt, Pontval", "", "", ListItemView::ItemType::history};
    auto recentTexts = drawnTextsOf(recent);
    // The type passed in is empty, so an empty text may be drawn for it; such texts are dropped
    // and only visible ones compared.
    std::erase(recentTexts, "");
    EXPECT_EQ(recentTexts, std::vector<std::string>{"Lindmatt, Pontval"}) << "no type text after a recent search";
}

// A suggestion's name longer than its row's line wraps: the whole name shows, with or without a match.
TEST(PickerRows, ALongNameWrapsInsteadOfBeingCut) {
    quelmo::test::PhoneScreen phone;
    phone.prepare();
    using searchlocationpicker::ListItemView;
    // "Lindmatt" occurs inside the name, so iOS 15 draws it with a highlight and iOS 14 as plain
    // text. Both ways must wrap.
    for (int major : {15, 14}) {
        SCOPED_TRACE(major);
        foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{major, 0, 0});
        // The view is 280 wide, narrow enough that the name cannot fit beside the icon and the
        // type, and high enough for further lines.
        ListItemView item{"Lakeside (Lindmatt-Seeufer)", "place", "Lindmatt", ListItemView::ItemType::location};
        auto view = std::make_shared<declarativeui::UIHostingView>(item, uikit::CGRect{0, 0, 280, 100});
        view->layoutIfNeeded();
        const auto texts = view->drawnTexts();
        const auto name = std::find_if(texts.begin(), texts.end(), [](const uikit::UIDrawnText& text) {
            return text.text == "Lakeside (Lindmatt-Seeufer)";
        });
        // The iterator is used below, so the test must stop here if the whole name was not drawn.
        ASSERT_NE(name, texts.end());
        EXPECT_FALSE(name->truncated);
        EXPECT_GE(name->lineRects.size(), 2u) << "too long for one line beside the icon and the type";
        // No line may run past the text's right edge; half a point is allowed for rounding.
        for (const auto& line : name->lineRects) EXPECT_LE(line.maxX(), name->bounds.maxX() + 0.5);
    }
}

// The label is the first text in all four states. Only loaded adds a second one, the place's name
// after a colon, and only loading shows a spinner.
TEST(PickerRows, TheCurrentLocationRowShowsItsStateAfterTheLabel) {
    quelmo::test::useManualClock();
    foundation::Locale::setCurrent(foundation::Locale("en_US"));
    using searchlocationpicker::CurrentLocationView;
    struct Row {
        CurrentLocationState state;
        std::vector<std::string> texts;
        bool spinner;
    };
    const std::vector<Row> rows = {
        {CurrentLocationState::loading(), {"search.currentLocation"}, true},
        {CurrentLocationState::loaded(location("geo-city-lisora", "Lisora")),
         {"search.currentLocation", ": Lisora"},
         false},
        {CurrentLocationState::idle(), {"search.currentLocation"}, false},
        {CurrentLocationState::invalidPermissions(), {"search.currentLocation"}, false},
    };
    for (const auto& row : rows) {
        auto graph = declarativeui::ViewGraph::create(CurrentLocationView{row.state}, {390, 60});
        graph->updateIfNeeded();
        std::vector<std::string> texts;
        for (const auto& node : graph->findAll(declarativeui::ViewKind::text)) texts.push_back(node->text());
        EXPECT_EQ(texts, row.texts);
        EXPECT_EQ(graph->findAll(declarativeui::ViewKind::progressView).size(), row.spinner ? 1u : 0u);
    }
}

// The first closure supplies the starting value 7. The tap writes 7 + 1 through the binding, and
// the next update must build the content from the stored 8 without falling back to the default.
TEST(PickerStateView, TheBindingReadsTheDefaultUntilAValueIsStored) {
    quelmo::test::useManualClock();
    searchlocationpicker::StateView<int> view(
        [] { return 7; },
        [](declarativeui::Binding<int> value) {
            return declarativeui::Button(declarativeui::TextVerbatim("value " + std::to_string(value.get())),
                                         [value] { value.set(value.get() + 1); });
        });
    auto graph = declarativeui::ViewGraph::create(view, {390, 60});
    graph->updateIfNeeded();
    ASSERT_EQ(graph->findAll(declarativeui::ViewKind::text)[0]->text(), "value 7");
    graph->tap(graph->findAll(declarativeui::ViewKind::button)[0]);
    // The tap changes the stored value; the text is read only after the graph has been brought up
    // to date with it.
    graph->updateIfNeeded();
    EXPECT_EQ(graph->findAll(declarativeui::ViewKind::text)[0]->text(), "value 8");
}

}  // namespace
