// The location suggestion screen over the local listing service: what typing
// sends, which answers count, choosing and adding, the limits, the highlighted
// names, the suggestion cells and the tag bar.

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIAccessibility.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using qmuiviewcontrollers::QMUIVCGeoAreaSuggestionViewController;
using quelmodal::GeoAreas;
using quelmodal::GeoAreaType;
using quelmodal::QMDEGeoArea;

// The same text serves as the first two constructor arguments, which is enough where a test
// doesn't care about their difference. The duplicate test below builds its area by hand because
// there they must differ.
std::shared_ptr<const QMDEGeoArea> geoArea(const std::string& name, GeoAreaType type = GeoAreaType::place) {
    return std::make_shared<QMDEGeoArea>(name, name, "tag-" + name, type);
}

// The number in each name keeps the areas distinct, so none is a duplicate of another.
GeoAreas geoAreasNamed(int count) {
    GeoAreas areas;
    for (int i = 0; i < count; ++i) areas.push_back(geoArea("Place" + std::to_string(i)));
    return areas;
}

// Runs the real screen and service bridge against a local listing service. A test calls show,
// types into the field, waits for the list, and then reads the list, the field or the reported
// selections.
class GeoAreaSuggestionScreen : public ::testing::Test {
protected:
    void SetUp() override {
        formtest::prepareFormProcess("de");
        formtest::installBrandFonts();
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        listingService = started.value();
        bridge = std::make_shared<quelmodal::GeoAreaServiceObjc>();
        // Atomic and shared: the logger may run off the main thread, and it holds its own
        // reference, so the counter outlives the fixture if a late line arrives.
        cancellations = std::make_shared<std::atomic<int>>(0);
        // Counts every line the service logs, whatever it says. It serves as a cancellation count
        // only where cancelled requests are what gets logged.
        bridge->service()->setLogger([count = cancellations](const std::string&) { ++*count; });
    }

    void TearDown() override {
        // Clears what a test left set up in the service, such as faults, before waiting for the
        // process to come to rest.
        if (listingService) (void)listingService->reset();
        // Animations and the keyboard end before the process checks for pending work.
        EXPECT_TRUE(quelmo::test::runMainUntil([] { return quelmo::test::runQuiescenceChecks().empty(); }));
    }

    /// The screen on screen in a navigation controller, its field first responder.
    void show(std::optional<GeoAreas> areas = std::nullopt) {
        // Each call builds a new screen in a new window, so a test may call show again to start
        // over. The reports are not emptied by that; tests clear them first.
        screen = QMUIVCGeoAreaSuggestionViewController::instantiateWith(
            bridge, std::move(areas), [this](GeoAreas selection) { reports.push_back(std::move(selection)); }, nullptr);
        window = uikit::UIWindow::create();
        window->setRootViewController(uikit::UINavigationController::create(screen));
        window->makeKeyAndVisible();
        ASSERT_TRUE(screen->viewIfLoaded()) << "the window loads the screen";
        ASSERT_TRUE(field()) << "the storyboard connects the search field";
        // Focus arrives asynchronously. Typing goes straight to the field, so it must be ready
        // before a test continues.
        ASSERT_TRUE(quelmo::test::runMainUntil([&] { return field()->isFirstResponder(); }));
    }

    // The outlets are weak, so each access locks them anew. These helpers need show to have run.
    std::shared_ptr<uikit::UITextField> field() { return screen->textField.lock(); }
    std::shared_ptr<qmuiviewcontrollers::QMUIVCGeoAreaSuggestionTableViewController> list() {
        return screen->suggestionTableViewController();
    }
    bool spinning() { return screen->activityIndicatorView.lock()->isAnimating(); }
    std::string fieldText() { return field()->text().value_or(""); }
    /// Types as a keyboard does; answers whether the field took it.
    bool type(const std::string& text) {
        // Judges by the text alone: a refused insertion leaves the field as it was.
        auto before = fieldText();
        field()->insertText(text);
        return fieldText() != before;
    }
    // All three conditions are needed. A list may still hold the answer to an earlier text, so
    // having suggestions isn't enough; the fragment must be the one asked for and the spinner must
    // have stopped.
    bool waitForSuggestionsOf(const std::string& fragment) {
        return quelmo::test::runMainUntil(
            [&] { return !spinning() && list()->suggestions() && list()->nameFragment() == fragment; });
    }
    /// Lets every block the main queue holds now run.
    void drainMainQueue() {
        // The main queue runs its blocks in order, so once this marker has run, all blocks queued
        // before it have run too.
        bool ran = false;
        foundation::DispatchQueue::main()->async([&ran] { ran = true; });
        ASSERT_TRUE(quelmo::test::runMainUntil([&] { return ran; }));
    }
    // Calls the delegate method directly, without a touch. Row 0 is the current location, so
    // suggestion i is in row i + 1.
    void tapRow(long row) {
        auto table = list()->tableView();
        list()->tableViewDidSelectRowAtIndexPath(*table, uikit::IndexPath::forRow(row, 0));
    }
    // The alert is looked up on the window's root, the navigation controller. Null means that
    // nothing, or something other than an alert, is presented.
    std::shared_ptr<uikit::UIAlertController> alert() {
        auto root = window->rootViewController();
        return std::dynamic_pointer_cast<uikit::UIAlertController>(root ? root->presentedViewController() : nullptr);
    }

    std::shared_ptr<quelmo::test::ListingService> listingService;
    std::shared_ptr<quelmodal::GeoAreaServiceObjc> bridge;
    std::shared_ptr<std::atomic<int>> cancellations;
    std::shared_ptr<QMUIVCGeoAreaSuggestionViewController> screen;
    std::shared_ptr<uikit::UIWindow> window;
    // One entry for each time the screen reports a selection, in order; an empty list of areas is
    // a report too.
    std::vector<GeoAreas> reports;
};

TEST_F(GeoAreaSuggestionScreen, RequestsFromTwoNonBlankCharactersAndFiltersEveryTypedCharacter) {
    show();
    EXPECT_FALSE(type("#")) << "a character the filter refuses is not typed";
    EXPECT_TRUE(type(" "));
    EXPECT_TRUE(type("B"));
    EXPECT_TRUE(type(" "));
    EXPECT_FALSE(spinning()) << "a blank, a letter and a blank are one character: no request";
    EXPECT_FALSE(list()->suggestions().has_value());
    EXPECT_EQ(list()->tableViewNumberOfRowsInSection(*list()->tableView(), 0), 1) << "the current-location row";
    ASSERT_TRUE(list()->tableView()->tableFooterView()) << "the list shows its footer";
    ASSERT_TRUE(list()->footerTitleLabel.lock());
    EXPECT_EQ(list()->footerTitleLabel.lock()->text(), "Tipps");

    // The first character would pass alone, so this tells a check of the whole insertion from a
    // check of its start.
    EXPECT_FALSE(type("e#l")) << "a paste is filtered whole, not by its first character only";
    EXPECT_EQ(fieldText(), " B ");
    EXPECT_TRUE(type("el"));
    EXPECT_TRUE(spinning());
    // The field holds " B el". The outer blank is dropped from the fragment, the inner one stays.
    ASSERT_TRUE(waitForSuggestionsOf("B el"));
    // Setting the text in code starts a new entry without typing; the next insertion is what asks
    // the service.
    field()->setText(std::string());
    EXPECT_TRUE(type("Bel"));
    ASSERT_TRUE(waitForSuggestionsOf("Bel"));
    ASSERT_FALSE(list()->suggestions()->empty());
    // The extra row is the current location, which stays above the suggestions.
    EXPECT_EQ(list()->tableViewNumberOfRowsInSection(*list()->tableView(), 0),
              static_cast<long>(list()->suggestions()->size()) + 1);
    auto posts = uikit::UIAccessibilityRecentPosts();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().notification, uikit::UIAccessibilityNotification::screenChanged);
    EXPECT_EQ(posts.back().element.lock(), list()->tableView()) << "the reader moves to the refreshed list";

    // From "Bel" to "Be" to "B": the first deletion still leaves enough text for a request, the
    // second doesn't.
    field()->deleteBackward();
    field()->deleteBackward();
    EXPECT_EQ(fieldText(), "B");
    EXPECT_FALSE(list()->suggestions().has_value()) << "one character left clears the list";
}

TEST_F(GeoAreaSuggestionScreen, AnswersOfSupersededOrCancelledRequestsChangeNothing) {
    show();
    // The first request is held; the next keystroke supersedes it and the service cancels it.
    ASSERT_TRUE(listingService->setFault({.route = "geo/locations", .delayUntilReleased = true, .times = 1}).ok());
    // Each fault holds one request only, so it is armed again before the next keystroke.
    type("Be");
    ASSERT_TRUE(listingService->waitUntilHeld(1).ok());
    // The newer request is held as well. Otherwise its real answer could stop the spinner and fill
    // the list, and the checks on the cancelled one would mean nothing.
    ASSERT_TRUE(listingService->setFault({.route = "geo/locations", .delayUntilReleased = true, .times = 1}).ok());
    type("l");
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return cancellations->load() >= 1; }));
    // The service keeps holding the cancelled request; releasing before the newer one is held too
    // would let the newer one wait for a release that never comes.
    ASSERT_TRUE(listingService->waitUntilHeld(2).ok());
    // Drained twice: a block run in the first round may queue another, which only the second round
    // is sure to reach.
    drainMainQueue();
    drainMainQueue();
    EXPECT_TRUE(spinning()) << "the cancelled answer must not stop the spinner of the newer request";
    EXPECT_FALSE(list()->suggestions().has_value()) << "nor fill the list with its empty answer";
    ASSERT_TRUE(listingService->release().ok());
    ASSERT_TRUE(waitForSuggestionsOf("Bel"));
    EXPECT_FALSE(list()->suggestions()->empty());

    // A held answer arrives after the text was shortened below two characters.
    ASSERT_TRUE(listingService->setFault({.route = "geo/locations", .delayUntilReleased = true, .times = 1}).ok());
    field()->setText(std::string());
    type("Zü");
    ASSERT_TRUE(listingService->waitUntilHeld(1).ok());
    // Removes the whole "ü", although it takes two bytes in UTF-8, and leaves the single character
    // "Z".
    field()->deleteBackward();
    EXPECT_FALSE(list()->suggestions().has_value());
    EXPECT_FALSE(spinning());
    ASSERT_TRUE(listingService->release().ok());
    // Another client's answer to the same route marks the moment the released one is in too.
    auto other = std::make_shared<quelmodal::GeoAreaServiceObjc>();
    // The flag is set by a separate service object, so this request doesn't supersede the one the
    // screen sent.
    bool answered = false;
    other->loadAreaSuggestionsWithName("Zü", [&](std::optional<GeoAreas>, std::string) { answered = true; });
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return answered; }));
    drainMainQueue();
    EXPECT_FALSE(list()->suggestions().has_value()) << "a late answer must not refill the cleared list";
}

TEST_F(GeoAreaSuggestionScreen, ATapChoosesWithNothingSelectedAndAddsOtherwise) {
    show();
    type("Bel");
    ASSERT_TRUE(waitForSuggestionsOf("Bel"));
    ASSERT_FALSE(list()->suggestions()->empty());
    // Taken before the tap, which may change the list.
    auto first = list()->suggestions()->front();
    // Row 1 is the first suggestion, as row 0 is the current location.
    tapRow(1);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 1u);
    EXPECT_EQ(reports[0][0], first);
    EXPECT_EQ(fieldText(), first->uiRepresentation());
    EXPECT_TRUE(screen->isSelectionInducedDismissal());

    reports.clear();
    // Starts over with two areas selected, which is what turns the same tap from choosing into
    // adding.
    show(GeoAreas{geoArea("Bern"), geoArea("Biel")});
    type("Bel");
    ASSERT_TRUE(waitForSuggestionsOf("Bel"));
    auto added = list()->suggestions()->front();
    tapRow(1);
    EXPECT_TRUE(reports.empty()) << "with areas selected a tap adds and the screen stays";
    // The new area goes to the end, after Bern and Biel, and the field and list are emptied for
    // the next search.
    ASSERT_EQ(screen->selectedGeoAreas().size(), 3u);
    EXPECT_EQ(screen->selectedGeoAreas()[2], added);
    EXPECT_EQ(fieldText(), "");
    EXPECT_FALSE(list()->suggestions().has_value());
    // The height of the tag bar when it is open; an empty selection brings it to 0, as a later
    // test shows.
    EXPECT_EQ(screen->tagBarContainerHeightConstraint.lock()->constant(), 61);
}

TEST_F(GeoAreaSuggestionScreen, RefusesANinthAreaAndADuplicateWithTheirAlerts) {
    // Eight is the limit, so the screen opens full and the very next area must be refused.
    show(geoAreasNamed(8));
    screen->addGeoArea(geoArea("Ninth"));
    EXPECT_EQ(screen->selectedGeoAreas().size(), 8u);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), foundation::Bundle::mainBundle()->localizedStringForKey(
                                    "search.geoArea.alert.title.tooManyLocationsSelected", ""));
    // The message must name the limit. Looking for the digit alone keeps the check independent of
    // the wording.
    EXPECT_NE(alert()->message().value_or("").find('8'), std::string::npos) << alert()->message().value_or("");
    window->rootViewController()->dismiss(false);

    show(GeoAreas{geoArea("Zug", GeoAreaType::canton)});
    screen->addGeoArea(geoArea("Zug", GeoAreaType::place));
    EXPECT_EQ(screen->selectedGeoAreas().size(), 2u) << "another kind is another location token";
    EXPECT_FALSE(alert());
    // Differs from the selected canton in its first and third arguments but shares the name "Zug"
    // and the kind. These two decide what a duplicate is, so it is refused.
    screen->addGeoArea(std::make_shared<QMDEGeoArea>("Zug (ZG)", "Zug", "other-tag", GeoAreaType::canton));
    EXPECT_EQ(screen->selectedGeoAreas().size(), 2u);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), foundation::Bundle::mainBundle()->localizedStringForKey(
                                    "search.geoArea.alert.title.alreadySelected", ""));
}

// Return has two outcomes. With one character there is nothing to search for: an empty selection
// is reported and the call returns true. With enough text it returns false and the choice follows
// once the answer is in.
TEST_F(GeoAreaSuggestionScreen, ReturnChoosesTheFirstMatchOrResetsAndLeaves) {
    show();
    field()->setText(std::string("B"));
    EXPECT_TRUE(screen->textFieldShouldReturn(*field()));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].empty());

    reports.clear();
    show();
    // Set in code and not typed, so that the search comes from the Return key.
    field()->setText(std::string("Bel"));
    EXPECT_FALSE(screen->textFieldShouldReturn(*field()));
    // The report depends on the service's answer, so it can't be there yet when the call returns.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !reports.empty(); }));
    ASSERT_EQ(reports[0].size(), 1u);
    EXPECT_EQ(fieldText(), reports[0][0]->uiRepresentation());
}

TEST_F(GeoAreaSuggestionScreen, RemovingTheLastTagHidesTheTagBar) {
    show(GeoAreas{geoArea("Bern")});
    auto height = screen->tagBarContainerHeightConstraint.lock();
    // Waits for the open bar first, so that the later height of 0 is a real change and not the
    // state before the bar was laid out.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return height->constant() == 61; }));
    screen->removeTag(screen->tagAtIndex(0));
    EXPECT_TRUE(screen->selectedGeoAreas().empty());
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return height->constant() == 0; }));
}

TEST_F(GeoAreaSuggestionScreen, TheLastSuggestionScrollsOutFromUnderTheKeyboardAndTheInsetGoesWithIt) {
    show();
    auto table = list()->tableView();
    ASSERT_TRUE(type("Bel"));
    ASSERT_TRUE(waitForSuggestionsOf("Bel"));
    ASSERT_TRUE(uikit::UIKeyboard::isVisible());
    table->layoutIfNeeded();
    // The greatest offset the table can scroll to. With 900 points of content, a bottom inset of
    // 300 and a visible height of 700 it is 500; without the inset it would be 200 and the end
    // would stay covered.
    const auto lowest = table->contentSize().height + table->adjustedContentInset().bottom - table->bounds().height();
    // A short list gives a value below the top position, which is minus the top inset; the maximum
    // then keeps the list at its top.
    table->setContentOffset({0, std::max<uikit::CGFloat>(lowest, -table->adjustedContentInset().top)});
    const long last = list()->tableViewNumberOfRowsInSection(*table, 0) - 1;
    // Converting to a null view gives window coordinates, which can be compared with the
    // keyboard's frame.
    const auto row = table->convertRectToView(table->rectForRowAtIndexPath(uikit::IndexPath::forRow(last, 0)), nullptr);
    EXPECT_LE(row.maxY(), uikit::UIKeyboard::frame().minY()) << "scrolled to the end, the last row shows";

    field()->resignFirstResponder();
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return !uikit::UIKeyboard::isVisible(); }));
    // The inset must go with the keyboard, or an empty strip would remain below the last row.
    EXPECT_EQ(table->adjustedContentInset().bottom, table->safeAreaInsets().bottom)
        << "the list, which ends at the screen's foot, keeps only the home indicator's strip";
}

TEST_F(GeoAreaSuggestionScreen, TheTipsSpanTheListOnAWideWindow) {
    show();
    // Much wider than a phone, so labels with a fixed width would end well before the right
    // margin.
    window->setFrame({0, 0, 820, 1180});
    window->layoutIfNeeded();
    auto table = list()->tableView();
    table->layoutIfNeeded();
    ASSERT_EQ(table->bounds().width(), 820);
    // Each label must run from 16 to 804, that is, keep a margin of 16 points on both sides of the
    // 820.
    for (const auto& label : {list()->footerTitleLabel.lock(), list()->footerTextLabel.lock()}) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->frame().minX(), 16) << label->text().value_or("");
        EXPECT_EQ(label->frame().maxX(), 820 - 16) << label->text().value_or("") << " keeps the phone's width";
    }
}

// Needs no screen, so it uses no fixture and prepares the process itself.
TEST(GeoAreaSuggestionHighlight, BoldsEveryOccurrenceIgnoringCaseAndDiacritics) {
    formtest::prepareFormProcess("de");
    auto bold = uikit::UIFont::boldSystemFontOfSize(14);
    // One flag for each character of the text, true where the character must be bold.
    struct Case {
        std::string fragment, text;
        std::vector<bool> boldAt;
    };
    // In "Oberberg" the fragment "er" is at 2 and 3 and again at 5 and 6, so the search must go on
    // after its first hit. "zu" must match "Zü", and an empty fragment must mark nothing.
    const std::vector<Case> cases{
        {"zü", "Zürich", {true, true, false, false, false, false}},
        {"er", "Oberberg", {false, false, true, true, false, true, true, false}},
        {"zu", "Zürich", {true, true, false, false, false, false}},
        {"", "Bern", {false, false, false, false}},
    };
    for (const auto& c : cases) {
        auto highlighted =
            qmuiviewcontrollers::QMUIVCGeoAreaSuggestionTableViewController::stringWithHighlightedFragments(
                c.fragment, c.text, bold);
        EXPECT_EQ(highlighted.string(), c.text);
        for (std::size_t i = 0; i < c.boldAt.size(); ++i) {
            // Positions count characters, not UTF-8 bytes: "ü" is position 1 alone and "r" follows
            // at 2. Characters outside a match carry no font attribute at all, so its presence is
            // the test.
            EXPECT_EQ(highlighted.attributeAtIndex(uikit::NSFontAttributeName, i) != nullptr, c.boldAt[i])
                << c.fragment << " in " << c.text << " at " << i;
        }
    }
}

}  // namespace
