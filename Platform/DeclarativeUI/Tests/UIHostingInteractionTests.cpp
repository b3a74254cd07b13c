/*
 * Drives hosted declarative views much as a user would and checks what reaches the screen. A root
 * view goes into a UIHostingController in the fixture's window; the tests act through the screen,
 * event and keyboard drivers or on the presented alert, then read back accessibility elements,
 * pixels, audit findings or the controller's state. State writes show up after uikit::settle(), so
 * an act is followed by a settle before its result on screen is read. Views record actions in logs
 * and counters held by shared_ptr, so the test reads the very object that their closures write.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UIKeyboardDriver.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace declarativeui {
namespace {

// A hosting controller shown in a key window of the phone screen.
class UIHostingInteractionTest : public quelmo::test::PhoneScreenTest {
protected:
    // Takes the hosted controller out of the window before the base class tears down, while the
    // window that the base provides can still be used.
    void TearDown() override {
        window->setRootViewController(nullptr);
        PhoneScreenTest::TearDown();
    }
    // Settles before returning, so a test starts from a view that is laid out and has appeared.
    // The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
    // Callers that need the graph, the view or the presented alert keep the returned controller.
    std::shared_ptr<UIHostingController> show(AnyView root) {
        auto controller = UIHostingController::create(std::move(root));
        window->setRootViewController(controller);
        EXPECT_TRUE(uikit::settle());
        return controller;
    }
};

struct Form {
    std::shared_ptr<std::vector<std::string>> log;
    State<bool> alerts{false};
    State<std::string> name{std::string()};
    // std::tie hands out references to the state members themselves, not copies of them.
    auto dynamicProperties() { return std::tie(alerts, name); }
    AnyView body() const {
        // A member can't be captured by name, and capturing this would tie the Save action to the
        // lifetime of this view value. The local copy gives the closure its own share of the log.
        auto log = this->log;
        return VStack({
            TextVerbatim("Hello " + name.get()).accessibilityIdentifier("greeting"),
            TextField("Name", name.binding()).accessibilityAddTraits(uikit::UIAccessibilityTraitSearchField),
            Toggle(TextVerbatim("Alerts"), alerts.binding()),
            Button(TextVerbatim("Save"), [log] { log->push_back("save"); }),
            TextVerbatim("hidden").accessibilityHidden(),
        });
    }
};

// Goes through one form from reading to typing: find the elements, press the button, flip the
// toggle, fill the field, then edit and leave it with the keyboard. Each step relies on the state
// left by the one before.
TEST_F(UIHostingInteractionTest, TheScreenDriverSeesTheViewsAndActsThroughTouchesAndTheKeyboard) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto controller = show(Form{log});
    uikit::UIScreenDriver screen;
    EXPECT_TRUE(screen.elementWithIdentifier("greeting"));
    // The text is part of the form's body, but accessibilityHidden() keeps it out of what the
    // driver can find.
    EXPECT_FALSE(screen.elementWithLabel("hidden"));
    auto save = screen.elementWithLabel("Save");
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->hasTrait(uikit::UIAccessibilityTraitButton));
    ASSERT_TRUE(screen.tap(*save));
    ASSERT_TRUE(uikit::settle());
    // Comparing the whole log, not just looking for the entry, also shows that one tap ran the
    // action once.
    EXPECT_EQ(*log, std::vector<std::string>{"save"});

    auto toggle = screen.elementWithLabel("Alerts");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->value, "0");
    ASSERT_TRUE(screen.tap(*toggle));
    ASSERT_TRUE(uikit::settle());
    // The element is looked up afresh because the one in toggle was read before the tap.
    EXPECT_EQ(screen.elementWithLabel("Alerts")->value, "1");

    // The form adds the search trait to its text field by hand, so the field can be found by trait
    // without knowing its label.
    auto fields = screen.elementsWithTrait(uikit::UIAccessibilityTraitSearchField);
    ASSERT_EQ(fields.size(), 1u);
    ASSERT_TRUE(screen.type(fields[0], "Ann"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(screen.elementWithLabel("Hello Ann"));
    // The controller hands out its view as a general view; the cast reaches the hosting view's key
    // input. The hosting view itself is the first responder, on behalf of the field inside it.
    auto hosting = std::static_pointer_cast<UIHostingView>(controller->view());
    EXPECT_TRUE(hosting->isFirstResponder());
    // Deleting takes the last letter, so "Ann" becomes "An". The newline that follows ends the
    // editing instead of entering the text, which is why the greeting reads "Hello An" and the
    // first responder is given up.
    hosting->deleteBackward();
    hosting->insertText("\n");
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(screen.elementWithLabel("Hello An"));
    EXPECT_FALSE(hosting->isFirstResponder());
}

// Checks the trait bits of the form's elements row by row from a table. The label is streamed into
// each check so that a failure names its row.
TEST_F(UIHostingInteractionTest, EachElementSaysItsKindAndOnlyTheFieldTakesText) {
    show(Form{std::make_shared<std::vector<std::string>>()});
    uikit::UIScreenDriver screen;
    using namespace uikit;
    // lacks joins the bits that must all be absent: the element's traits are masked with it and
    // the result has to be zero, so a single forbidden bit fails the row.
    struct Case {
        const char* label;
        unsigned long long has;
        unsigned long long lacks;
    };
    // The greeting's label ends in a space because the name is still empty: "Hello " plus nothing.
    for (const auto& c : std::vector<Case>{
             {"Hello ", UIAccessibilityTraitStaticText, UIAccessibilityTraitTextEntry | UIAccessibilityTraitButton},
             {"Alerts", UIAccessibilityTraitButton | UIAccessibilityTraitToggleButton, UIAccessibilityTraitTextEntry},
             {"Save", UIAccessibilityTraitButton, UIAccessibilityTraitTextEntry | UIAccessibilityTraitToggleButton},
             {"Name", UIAccessibilityTraitTextEntry, UIAccessibilityTraitButton | UIAccessibilityTraitStaticText},
         }) {
        auto element = screen.elementWithLabel(c.label);
        ASSERT_TRUE(element) << c.label;
        EXPECT_TRUE(element->hasTrait(c.has)) << c.label;
        EXPECT_EQ(element->traits & c.lacks, 0u) << c.label;
    }
    EXPECT_EQ(screen.elementsWithTrait(UIAccessibilityTraitTextEntry).size(), 1u);
}

// The focus flag works both ways: the delayed closure sets it to move the focus into the field,
// and the field clears it when the keyboard leaves. The two texts print the flag and the term, so
// a test can read both as labels.
struct SearchField {
    State<bool> focused{false};
    State<std::string> term{std::string()};
    auto dynamicProperties() { return std::tie(focused, term); }
    AnyView body() const {
        // The closures hold copies of the State, not this view value. A write through a copy still
        // reaches the shown view, so copies refer to the same stored value.
        auto focused = this->focused;
        return VStack({TextField("Search", term.binding()).focused(focused.binding()).disableAutocorrection(),
                       TextVerbatim(focused.get() ? "focused" : "idle"), TextVerbatim("term " + term.get())})
            .onAppear(
                [focused] { foundation::DispatchQueue::main()->asyncAfter(0.3, [focused] { focused.set(true); }); });
    }
};

// Follows the flag in both directions: from the binding to the keyboard after the delay, then from
// the Return key back to the binding.
TEST_F(UIHostingInteractionTest, AFocusBindingGivesItsFieldTheKeyboardAndFollowsIt) {
    auto controller = show(SearchField{});
    auto hosting = std::static_pointer_cast<UIHostingView>(controller->view());
    uikit::UIScreenDriver screen;
    EXPECT_TRUE(screen.elementWithLabel("idle"));
    EXPECT_FALSE(hosting->isFirstResponder());
    clock->advance(0.3);  // the focus comes 0.3 s after the appearance
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(screen.elementWithLabel("focused"));
    EXPECT_TRUE(hosting->isFirstResponder());
    // The keyboard driver is given no field; the text goes to whatever has the focus, so this
    // works only after the focus has arrived.
    ASSERT_TRUE(uikit::UIKeyboardDriver().type("Zug"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(screen.elementWithLabel("term Zug"));
    // Return gives up the first responder, and the binding follows: the label falls back to "idle"
    // though no closure of the view writes false.
    ASSERT_TRUE(uikit::UIKeyboardDriver().pressReturn());
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(hosting->isFirstResponder());
    EXPECT_TRUE(screen.elementWithLabel("idle"));
}

// Forty rows of 60 points make at least 2400 points of content on a screen 844 high. Row 30 starts
// no higher than 1800 points down, so it has no element before the scroll.
TEST_F(UIHostingInteractionTest, AScrollOfTheScreenMovesTheHostedScrollView) {
    std::vector<int> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(i);
    auto controller = show(ScrollView(LazyVStack({ForEach(
        rows, [](int i) { return std::to_string(i); },
        [](int i) { return TextVerbatim("row " + std::to_string(i)).frame(std::nullopt, 60); })})));
    uikit::UIScreenDriver screen;
    EXPECT_FALSE(screen.elementWithLabel("row 30"));
    // Kept as a number before the scroll, to compare with the element found afterwards. Row 5
    // starts at least 300 points down, which leaves it room to move up and still be on screen.
    const auto before = screen.elementWithLabel("row 5")->frame.origin.y;
    ASSERT_TRUE(screen.scroll(*screen.elementWithLabel("row 5"), uikit::UIScreenDirection::down));
    ASSERT_TRUE(uikit::settle());
    const auto offset = controller->graph()->findAll(ViewKind::scrollView)[0]->contentOffset().y;
    EXPECT_GT(offset, 0);
    // The row must move by exactly the scroll view's offset and the other way: an offset of 100
    // would put it 100 points higher.
    EXPECT_EQ(screen.elementWithLabel("row 5")->frame.origin.y, before - offset);
}

TEST_F(UIHostingInteractionTest, AStateChangeRedrawsTheHostedViewAndSettles) {
    // A full-screen colour that a tap switches between red and blue, with a green circle 20 points
    // wide in the top left corner. The circle covers 0 to 20 on both axes, so its centre is (10,
    // 10).
    struct Painter {
        State<bool> red{true};
        auto dynamicProperties() { return std::tie(red); }
        AnyView body() const {
            auto red = this->red;
            return Color(red.get() ? uikit::UIColor::redColor() : uikit::UIColor::blueColor())
                .overlay(Circle().fill(uikit::UIColor::greenColor()).frame(20, 20), Alignment::topLeading())
                .onTapGesture([red] { red.set(!red.get()); });
        }
    };
    auto controller = show(Painter{});
    auto view = controller->view();
    // Draws the view into an image on demand. With a scale of 1 a pixel is a point, so pixel(200,
    // 400) reads the same place that the tap below touches.
    auto render = [&] {
        uikit::UIGraphicsImageRendererFormat format;
        format.scale = 1;
        return uikit::UIGraphicsImageRenderer({390, 844}, format)
            .image([&](const uikit::UIGraphicsImageRendererContext&) { view->drawHierarchy(view->bounds(), false); });
    };
    auto before = render();
    ASSERT_TRUE(before);
    // Index 0 is red, 1 green and 2 blue. Red at 255 would also fit white, so blue has to be 0 as
    // well.
    EXPECT_EQ(before->pixel(200, 400)[0], 255);
    EXPECT_EQ(before->pixel(200, 400)[2], 0);
    EXPECT_EQ(before->pixel(10, 10)[1], 255);  // the overlay circle's centre
    // The point (1, 1) is about 12 points from the centre, beyond the radius of 10, so the red
    // behind shows.
    EXPECT_EQ(before->pixel(1, 1)[0], 255);    // outside the circle, inside its frame

    // The picture alone would not prove that the view asked to be redrawn, since render() draws
    // whenever it is called. The count, taken before the tap, has to grow.
    const auto displays = view->setNeedsDisplayCount();
    uikit::UIEventDriver().tapAtPoint({200, 400});
    ASSERT_TRUE(uikit::settle());
    EXPECT_GT(view->setNeedsDisplayCount(), displays);
    auto after = render();
    EXPECT_EQ(after->pixel(200, 400)[2], 255);
    EXPECT_EQ(after->pixel(200, 400)[0], 0);
}

// Sends a pan in window points and expects the gesture's values in the track's own coordinates.
// The handlers append to shared vectors, so the values outlive the gesture that delivers them.
TEST_F(UIHostingInteractionTest, APanOfTheEventDriverReachesADragGestureInItsViewsCoordinates) {
    auto changes = std::make_shared<std::vector<DragGestureValue>>();
    auto ends = std::make_shared<std::vector<DragGestureValue>>();
    DragGesture gesture;
    gesture.minimumDistance = 0;
    gesture.onChanged = [changes](const DragGestureValue& value) { changes->push_back(value); };
    gesture.onEnded = [ends](const DragGestureValue& value) { ends->push_back(value); };
    show(Color(uikit::UIColor::redColor()).frame(300, 60).gesture(gesture));
    // The 300 × 60 track sits centred: its origin is (45, 392).
    uikit::UIEventDriver().pan({75, 422}, {175, 422}, 0.3, 10);
    ASSERT_TRUE(uikit::settle());
    ASSERT_GE(changes->size(), 2u);
    // The touch starts at (75, 422); less the track's origin of (45, 392), that is (30, 30).
    EXPECT_EQ(changes->front().startLocation, (CGPoint{30, 30}));
    EXPECT_EQ(changes->front().translation, (CGSize{0, 0}));  // a zero minimum distance starts at the touch
    ASSERT_EQ(ends->size(), 1u);
    // The pan ends at (175, 422), which is (130, 30) in the track, and 175 - 75 gives the
    // translation of 100.
    EXPECT_EQ(ends->back().location, (CGPoint{130, 30}));
    EXPECT_EQ(ends->back().translation, (CGSize{100, 0}));
    // Still moving right at the end: the predicted end lies further right.
    EXPECT_GT(ends->back().predictedEndTranslation.width, 100);
    EXPECT_GT(ends->back().time, changes->front().time);
}

// A button that raises a flag, and an alert bound to that flag. The alert's own buttons just write
// to the log: none of the closures here sets denied back to false, so the clearing has to come
// from the alert's dismissal.
struct LocationScreen {
    std::shared_ptr<std::vector<std::string>> log;
    State<bool> denied{false};
    auto dynamicProperties() { return std::tie(denied); }
    AnyView body() const {
        auto denied = this->denied;
        auto log = this->log;
        return Button(TextVerbatim("Locate"), [denied] { denied.set(true); })
            .alert("Location off", denied.binding(),
                   {AlertButton::defaultButton("OK", [log] { log->push_back("ok"); }),
                    AlertButton::cancel("Settings", [log] { log->push_back("settings"); })},
                   "Allow location in the settings");
    }
};

// Runs the flag through a full round: the tap raises it, the alert appears, a button of the alert
// closes it, and a second tap on "Locate" must work as the first did.
TEST_F(UIHostingInteractionTest, AnAlertFlagPresentsAnAlertWhoseButtonsClearIt) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto controller = show(LocationScreen{log});
    EXPECT_FALSE(controller->presentedAlert());
    uikit::UIScreenDriver screen;
    ASSERT_TRUE(screen.tapLabel("Locate"));
    ASSERT_TRUE(uikit::settle());
    auto alert = controller->presentedAlert();
    ASSERT_TRUE(alert);
    // The alert is presented as an ordinary view controller, so both accessors must give the same
    // object.
    EXPECT_EQ(controller->presentedViewController(), alert);
    EXPECT_EQ(alert->title(), "Location off");
    EXPECT_EQ(alert->message(), "Allow location in the settings");
    ASSERT_EQ(alert->actions().size(), 2u);
    // The actions keep the order in which the view lists them: "OK" first, the cancel button
    // second.
    EXPECT_EQ(alert->actions()[1]->style(), uikit::UIAlertActionStyle::cancel);
    // Nothing behind the alert shows.
    EXPECT_FALSE(screen.elementWithLabel("Locate"));

    ASSERT_TRUE(alert->tapActionWithTitle("Settings"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*log, std::vector<std::string>{"settings"});
    EXPECT_FALSE(controller->presentedViewController());
    EXPECT_FALSE(controller->presentedAlert());
    // The flag is clear: the next tap presents it again.
    ASSERT_TRUE(screen.tapLabel("Locate"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(controller->presentedAlert());
}

TEST_F(UIHostingInteractionTest, ClearingTheFlagDismissesTheAlert) {
    auto flag = std::make_shared<bool>(true);
    // A binding over a plain shared bool instead of a State, so the test can change the value
    // behind the view's back.
    auto binding = Binding<bool>([flag] { return *flag; }, [flag](bool value) { *flag = value; });
    auto controller = show(TextVerbatim("page").alert("Gone", binding, {}));
    ASSERT_TRUE(controller->presentedAlert());
    EXPECT_EQ(controller->presentedAlert()->actions().size(), 1u);  // a default OK
    *flag = false;
    // Changing a plain bool tells the graph nothing, unlike a State write. The invalidation makes
    // it evaluate again, read false through the binding and dismiss the alert.
    controller->graph()->invalidate();
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(controller->presentedViewController());
}

// Counts appearances through a shared counter: none while the page is off screen, one when the
// navigation controller is shown, and one more when the page comes back after the pop.
TEST_F(UIHostingInteractionTest, ReturningToAHostedPageRunsItsOnAppearAgain) {
    auto appeared = std::make_shared<int>(0);
    auto page = UIHostingController::create(TextVerbatim("start").onAppear([appeared] { ++*appeared; }));
    // Made and laid out off screen: no appearance yet.
    page->view()->setFrame({0, 0, 390, 844});
    page->view()->layoutIfNeeded();
    EXPECT_EQ(*appeared, 0);
    auto navigation = uikit::UINavigationController::create(page);
    window->setRootViewController(navigation);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*appeared, 1);
    navigation->pushViewController(UIHostingController::create(TextVerbatim("details")), true);
    ASSERT_TRUE(uikit::settle());
    navigation->popViewController(true);
    ASSERT_TRUE(uikit::settle());
    // Two in all: the push and the pop together add a single appearance, that of the return.
    EXPECT_EQ(*appeared, 2);
}

// Under a navigation bar, a hosting view that lays out in the safe area puts its
// first view below the bar, and taps and the screen driver follow it there.
TEST_F(UIHostingInteractionTest, ViewsLaidOutInTheSafeAreaStartBelowTheBarAndStayTappable) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto hosting =
        UIHostingController::create(VStack({Button(TextVerbatim("Top"), [log] { log->push_back("top"); }), Spacer()}));
    // Set before the controller goes into the window, so that its first settled layout already
    // respects the safe area.
    hosting->setLaysOutInSafeArea(true);
    auto navigation = uikit::UINavigationController::create(hosting);
    window->setRootViewController(navigation);
    ASSERT_TRUE(uikit::settle());
    uikit::UIScreenDriver screen;
    auto top = screen.elementWithLabel("Top");
    ASSERT_TRUE(top);
    // Converting to a null view gives window coordinates, which can be compared with the frames
    // that the driver reports.
    const auto bar = navigation->navigationBar()->convertRectToView(navigation->navigationBar()->bounds(), nullptr);
    EXPECT_GE(top->frame.minY(), bar.maxY()) << "below the bar";
    const auto texts = std::static_pointer_cast<UIHostingView>(hosting->view())->drawnTexts();
    // The spacer draws nothing, so the button's title is the one text.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_GE(texts[0].bounds.minY(), bar.maxY()) << "the audit sees the text where it is drawn";
    ASSERT_TRUE(screen.tap(*top));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*log, std::vector<std::string>{"top"});
}

// A field with a confirm button at the bottom of the safe area: while the keyboard is up the
// safe area ends at its top, so the button rides on the keyboard and stays tappable.
struct ConfirmForm {
    std::shared_ptr<std::vector<std::string>> log;
    State<bool> focused{false};
    State<std::string> term{std::string()};
    auto dynamicProperties() { return std::tie(focused, term); }
    AnyView body() const {
        auto log = this->log;
        // The spacer takes the free height and the spacing is 0, so the button's lower edge is
        // exactly the lower edge of the area laid out in. The test relies on this to compare edges
        // for equality.
        return VStack({TextField("Search", term.binding()).focused(focused.binding()), Spacer(),
                       Button(TextVerbatim("Continue"), [log] { log->push_back("continue"); }).frame(std::nullopt, 50)},
                      HorizontalAlignment::leading, 0);
    }
};

// Follows the button through resting, raised and resting again, then turns the safe area off to
// show that the audit does report a covered button.
TEST_F(UIHostingInteractionTest, ViewsInTheSafeAreaEndAboveTheKeyboardWhileItShows) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto controller = UIHostingController::create(ConfirmForm{log});
    controller->setLaysOutInSafeArea(true);
    window->setRootViewController(controller);
    ASSERT_TRUE(uikit::settle());
    uikit::UIScreenDriver screen;
    // The frame is copied out here, since the test compares against this resting place after the
    // keyboard has come and gone.
    const auto resting = screen.elementWithLabel("Continue")->frame;
    EXPECT_EQ(resting.maxY(), 844 - window->safeAreaInsets().bottom) << "on the home indicator's strip";

    // The tap focuses the field, and the focus brings up the keyboard.
    ASSERT_TRUE(screen.tap(*screen.elementWithLabel("Search")));
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(uikit::UIKeyboard::isVisible());
    const auto keyboard = uikit::UIKeyboard::frame();
    auto raised = screen.elementWithLabel("Continue");
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->frame.maxY(), keyboard.minY()) << "on the keyboard";
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    ASSERT_TRUE(screen.tap(*raised));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*log, std::vector<std::string>{"continue"});

    ASSERT_TRUE(uikit::UIKeyboardDriver().pressReturn());
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(uikit::UIKeyboard::isVisible());
    EXPECT_EQ(screen.elementWithLabel("Continue")->frame, resting) << "back down once the keyboard goes";

    // Laid out over the whole bounds, the button stays where the keyboard covers it.
    controller->setLaysOutInSafeArea(false);
    ASSERT_TRUE(screen.tap(*screen.elementWithLabel("Search")));
    ASSERT_TRUE(uikit::settle());
    const auto findings = phone.audit();
    // Exactly one finding is expected: the button at the bottom is covered, while the field at the
    // top stays clear of the keyboard.
    ASSERT_EQ(findings.size(), 1u) << uikit::describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, uikit::UIScreenAuditCheck::keyboard);
    EXPECT_NE(findings[0].message.find("\"Continue\" lies under the keyboard"), std::string::npos)
        << findings[0].message;
    // Lowers the keyboard before the test ends. Its visibility and frame are read through static
    // functions, so that state does not belong to this test's window.
    ASSERT_TRUE(uikit::UIKeyboardDriver().pressReturn());
}

}  // namespace
}  // namespace declarativeui
