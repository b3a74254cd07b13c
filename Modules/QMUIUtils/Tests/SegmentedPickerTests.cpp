/*
 * Tests a segmented picker first as bare state and then as a drawn view. The state tests build a
 * picker state, feed it hand-made drags over a fixed row through onChanged and onEnded, and read
 * back the selection, the drag, the bold label and the thumb's frame. The view test hosts a small
 * screen in a graph, drags on it, lets pending work settle and updates the graph before it reads
 * fonts, haptics and sounds. Its fixture puts in a manual clock and fixed text sizes, so layout
 * and timing do not depend on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Platform/AudioToolbox/AudioServices.hpp"
#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIFeedbackGenerator.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "TestSupport/Harness.hpp"

namespace qmuiutils {
namespace {

using declarativeui::CGFloat;
using declarativeui::CGPoint;
using declarativeui::CGRect;
using declarativeui::CGSize;
using PickerState = SegmentedPicker<std::string>::PickerState;
using DragState = PickerState::DragState;

// A drag fed by hand: start and current x, and the predicted end translation.
struct HandDrag {
    // start and now are positions, predicted is a distance from start. The two are independent, so
    // a short move can carry a strong flick: {50, 70, 500} has a translation of 20 and a predicted
    // end at x = 550.
    CGFloat start = 0;
    CGFloat now = 0;
    CGFloat predicted = 0;
    foundation::TimeInterval time() const { return 0; }
    // The y of 10 lies inside the 40 point row and is the same at the start, so drags are purely
    // horizontal.
    CGPoint location() const { return {now, 10}; }
    CGPoint startLocation() const { return {start, 10}; }
    CGSize translation() const { return {now - start, 0}; }
    CGPoint predictedEndLocation() const { return {start + predicted, 10}; }
    CGSize predictedEndTranslation() const { return {predicted, 0}; }
    bool operator==(const HandDrag&) const = default;
};
// Stops the build here, with a short message, if the hand-made drag no longer meets the concept
// the picker's gesture methods work with.
static_assert(viewcraft::DragGestureValue<HandDrag>);

// Three options over 300 points: segments of 100.
constexpr CGRect row{0, 0, 300, 40};

// The selection need not be one of the options; the tests of odd lists rely on that.
PickerState pickerOn(std::string selection, std::vector<std::string> options = {"a", "b", "c"}) {
    return PickerState(std::move(selection), std::nullopt, std::move(options));
}

// Sends one change at the final position and then the end with the same values. The state is taken
// by reference so that the caller can also inspect what the gesture left behind.
std::string afterGesture(PickerState& state, HandDrag drag) {
    state.onChanged(drag, row);
    state.onEnded(drag, row);
    return state.selection;
}

TEST(SegmentedPickerState, GesturesSelectByTheDragRules) {
    struct Case {
        const char* name;
        std::string from;
        HandDrag drag;
        std::string expected;
    };
    // With segments of 100, a predicted 50 is enough to step and 30 is not. A predicted 500 still
    // steps by one option only, from "a" to "b", while a finger that really travelled from 50 to
    // 250 selects the segment it is over, "c". Positions outside the row, such as -40 and 1000,
    // count as the nearest end.
    const Case cases[] = {
        {"a tap on another option selects it", "a", {150, 150, 0}, "b"},
        {"a tap on the selected option keeps it", "a", {50, 50, 0}, "a"},
        {"the thumb moved 0.3 w springs back", "a", {50, 80, 30}, "a"},
        {"the thumb moved 0.6 w commits", "a", {50, 110, 60}, "b"},
        {"a strong flick steps one option", "a", {50, 70, 500}, "b"},
        {"exactly half a segment predicted steps", "a", {50, 60, 50}, "b"},
        {"minus half a segment steps left", "b", {150, 140, -50}, "a"},
        {"the last option stays on a flick right", "c", {250, 260, 400}, "c"},
        {"the first option stays on a flick left", "a", {50, 40, -400}, "a"},
        {"a full segment selects under the finger", "a", {50, 250, 200}, "c"},
        {"a drag from another option selects under the finger", "c", {50, 140, 90}, "b"},
        {"beyond the leading end gives the first", "c", {150, -40, -190}, "a"},
        {"beyond the trailing end gives the last", "a", {150, 1000, 850}, "c"},
    };
    for (const auto& c : cases) {
        // A fresh state for each case, so no case starts from what another one left.
        auto state = pickerOn(c.from);
        EXPECT_EQ(afterGesture(state, c.drag), c.expected) << c.name;
        // The end of a gesture must clear the drag and the pending selection even when the
        // selection stays as it was.
        EXPECT_EQ(state.drag, DragState::none()) << c.name;
        EXPECT_FALSE(state.pendingSelection) << c.name;
    }
}

TEST(SegmentedPickerState, WhileDraggingTheBoldLabelAndTheThumbFollowTheFinger) {
    auto state = pickerOn("a");
    state.onChanged(HandDrag{50, 180, 130}, row);
    // x = 180 lies in the second segment, 100 to 200, so "b" is bold although the selection is
    // still "a". The thumb starts at 0 and moves by the translation, 180 - 50 = 130.
    EXPECT_EQ(state.highlighted(), "b");
    EXPECT_EQ(state.drag, DragState::dragSelected({130, 0}));
    EXPECT_EQ(state.selectionFrame(row.size), (CGRect{130, 0, 100, 40}));
    // Past the trailing end of the track the thumb stays at the end.
    state.onChanged(HandDrag{50, 400, 350}, row);
    // The translation of 350 is cut to 200, the row's 300 less the thumb's 100.
    EXPECT_EQ(state.selectionFrame(row.size), (CGRect{200, 0, 100, 40}));
    state.onChanged(HandDrag{50, -100, -150}, row);
    EXPECT_EQ(state.selectionFrame(row.size), (CGRect{0, 0, 100, 40}));
    // A drag that started elsewhere leaves the thumb on the selection.
    auto other = pickerOn("a");
    other.onChanged(HandDrag{250, 150, -100}, row);
    // The finger went down at 250, in "c", while "a" is selected. The bold label still follows it
    // to 150, in "b".
    EXPECT_EQ(other.drag, DragState::dragDeselected());
    EXPECT_EQ(other.selectionFrame(row.size), (CGRect{0, 0, 100, 40}));
    EXPECT_EQ(other.highlighted(), "b");
}

TEST(SegmentedPickerState, OddOptionListsNeverFail) {
    // One option: the thumb covers the row and never moves.
    auto single = pickerOn("a", {"a"});
    // A single segment is as wide as the row, so its frame equals the row itself.
    EXPECT_EQ(single.selectionFrame(row.size), row);
    EXPECT_EQ(afterGesture(single, {150, 290, 400}), "a");

    // A selection that is none of the options: no thumb, no change, only the bold label moves.
    auto stray = pickerOn("z");
    EXPECT_FALSE(stray.selectionFrame(row.size));
    stray.onChanged(HandDrag{150, 250, 100}, row);
    // There is no thumb to drag, so the state stays at none while the finger at 250 makes "c"
    // bold.
    EXPECT_EQ(stray.drag, DragState::none());
    EXPECT_EQ(stray.highlighted(), "c");
    stray.onEnded(HandDrag{150, 250, 100}, row);
    EXPECT_EQ(stray.selection, "z");

    // An option listed twice: its first segment is the selection's.
    auto twice = pickerOn("b", {"b", "a", "b"});
    // The other "b" would put the thumb at 200.
    EXPECT_EQ(twice.selectionFrame(row.size), (CGRect{0, 0, 100, 40}));

    // No options, or no width: gestures do nothing and nothing divides by zero.
    auto empty = pickerOn("a", {});
    // The selection survives although it is not in the empty list.
    EXPECT_EQ(afterGesture(empty, {10, 20, 30}), "a");
    EXPECT_FALSE(empty.selectionFrame(row.size));
    auto narrow = pickerOn("a");
    narrow.onChanged(HandDrag{0, 0, 0}, CGRect{0, 0, 0, 40});
    narrow.onEnded(HandDrag{0, 0, 0}, CGRect{0, 0, 0, 40});
    EXPECT_EQ(narrow.selection, "a");
    EXPECT_FALSE(narrow.pendingSelection);
}

// ---- the view ----

struct PickerScreen {
    declarativeui::State<std::string> choice{"one"};
    // Carries the binding out of the view: body() is const but may write through the pointer, and
    // the test holds the same pointer.
    std::shared_ptr<std::optional<declarativeui::Binding<std::string>>> out;
    // std::tie gives a reference to the state, not a copy, so the graph works on the screen's own
    // value.
    auto dynamicProperties() { return std::tie(choice); }
    declarativeui::AnyView body() const {
        *out = choice.binding();
        return SegmentedPicker<std::string>({"one", "two", "three"}, choice.binding(),
                                            [](const std::string& option) { return option; });
    }
};

class SegmentedPickerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    }
    // Pending work has to finish while the fixed measurer is still installed, so settling comes
    // before its removal.
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        coretext::TextMeasurer::install(nullptr);
    }
};

// Counts over all feedback recorded so far, so the test compares running totals rather than what
// one step added.
std::size_t selectionHaptics() {
    auto feedback = uikit::recordedFeedback();
    return static_cast<std::size_t>(std::count(feedback.begin(), feedback.end(), "selection"));
}

TEST_F(SegmentedPickerViewTest, ATapCommitsOnceWithOneHapticAndSoundAndTheCallerCanMoveIt) {
    auto binding = std::make_shared<std::optional<declarativeui::Binding<std::string>>>();
    auto graph = declarativeui::ViewGraph::create(PickerScreen{std::string("one"), binding}, {300, 400});
    graph->updateIfNeeded();
    auto& sounds = audiotoolbox::SystemSoundRecorder::shared();
    // The font marks the selection: title3 for the selected label, body for another one.
    EXPECT_EQ(graph->findText("one")->font(), Font::quelmo().title3());
    EXPECT_EQ(graph->findText("two")->font(), Font::quelmo().body());

    // The track's stack sits under the finger; a drag of length 0 at its centre is a tap on "two".
    auto zstacks = graph->findAll(declarativeui::ViewKind::zstack);
    ASSERT_FALSE(zstacks.empty());
    ASSERT_TRUE(graph->drag(zstacks.front(), {0, 0}));
    // Settling lets the gesture's pending work run; the update then redraws the labels before
    // their fonts are read.
    ASSERT_TRUE(uikit::settle());
    graph->updateIfNeeded();
    EXPECT_EQ((*binding)->get(), "two");
    EXPECT_EQ(graph->findText("two")->font(), Font::quelmo().title3());
    EXPECT_EQ(selectionHaptics(), 1u);
    EXPECT_EQ(sounds.playCount(1157), 1u);

    // A tap on the selected option gives no feedback.
    ASSERT_TRUE(graph->drag(graph->findAll(declarativeui::ViewKind::zstack).front(), {0, 0}));
    ASSERT_TRUE(uikit::settle());
    // The total is still the 1 from the first tap.
    EXPECT_EQ(selectionHaptics(), 1u);

    // The caller moves the choice: the picker follows, with feedback as for a gesture.
    (*binding)->set("three");
    ASSERT_TRUE(uikit::settle());
    graph->updateIfNeeded();
    EXPECT_EQ(graph->findText("three")->font(), Font::quelmo().title3());
    // One more than before: the change through the binding counts once, just as the tap did.
    EXPECT_EQ(selectionHaptics(), 2u);
    EXPECT_EQ(sounds.playCount(1157), 2u);
}

}  // namespace
}  // namespace qmuiutils
