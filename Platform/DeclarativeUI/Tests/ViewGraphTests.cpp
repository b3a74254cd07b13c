/*
 * Tests the view graph by itself, with no window or hosting controller. A graph is built from a
 * root view and a size, acted on through nodes found by their text or kind, and searched again
 * once uikit::settle() has run the pending updates. Small views print their state as text, so "b
 * 1" means that counter b was tapped once. Between them the tests cover which state survives a new
 * root view, when bodies are evaluated again, how controls and gestures report, and how layout
 * arrives at its frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "TestSupport/Harness.hpp"

namespace declarativeui {
namespace {

class ViewGraphTest : public ::testing::Test {
protected:
    // mainScreen() is shared by the whole process, so its size and scale are set before every
    // test. The bounds match the 390 by 844 that the graphs are created with.
    void SetUp() override {
        quelmo::test::useManualClock();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
    }
    // Runs whatever a test left pending, so that it does not spill into the next one, and fails
    // the test if the work does not come to rest.
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }
};

// A counter whose state the tests inspect through its text.
struct Counter {
    std::string name;
    State<int> count{0};
    auto dynamicProperties() { return std::tie(count); }
    AnyView body() const {
        // The action captures a copy of the State. Reading and writing through it still reaches
        // the node's stored count, which is how a tap changes the title.
        auto count = this->count;
        return Button(TextVerbatim(name + " " + std::to_string(count.get())), [count] { count.set(count.get() + 1); });
    }
};

// Both members are plain values, not state: a test changes them by setting a new root view. That
// makes it possible to drop the first counter or rename the second without touching the second's
// count.
struct CounterPair {
    bool showFirst = true;
    std::string secondId = "b";
    AnyView body() const {
        // addIf() is called even when the condition is false, so the list still knows of the
        // missing child and the second counter does not slide into its place.
        return VStack(ViewList()
                          .addIf(showFirst, [] { return AnyView(Counter{"first"}); })
                          .add(AnyView(Counter{"second"}).id(secondId)));
    }
};

// Raises the second counter to 1, then replaces the root view three times. The count has to last
// until the id changes from "b" to "c".
TEST_F(ViewGraphTest, StateSurvivesReevaluationAndResetsWithANewId) {
    auto graph = ViewGraph::create(CounterPair{}, {390, 844});
    // The node found is the button's title; a tap on it runs the action of the button around it.
    ASSERT_TRUE(graph->tap(graph->findText("second 0")));
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(graph->findText("second 1"));

    // The same keys: the state stays.
    graph->setRootView(CounterPair{});
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("second 1"));

    // The conditional sibling goes, keeping its slot: the second keeps its state.
    graph->setRootView(CounterPair{false, "b"});
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(graph->findText("first 0"));
    EXPECT_TRUE(graph->findText("second 1"));

    // A new id is a new node with new state.
    graph->setRootView(CounterPair{false, "c"});
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("second 0"));
}

// The name of an element is also its id. From {a, b} with b tapped once, the list becomes {c, b,
// a}: b keeps its 1, a its 0, and c, an id not seen before, starts at 0.
TEST_F(ViewGraphTest, ForEachKeepsStateByIdWhenElementsMove) {
    struct List {
        std::vector<std::string> names;
        AnyView body() const {
            return VStack(ViewList{ForEach(
                names, [](const std::string& n) { return n; },
                [](const std::string& n) { return AnyView(Counter{n}); })});
        }
    };
    auto graph = ViewGraph::create(List{{"a", "b"}}, {390, 844});
    ASSERT_TRUE(graph->tap(graph->findText("b 0")));
    ASSERT_TRUE(uikit::settle());
    graph->setRootView(List{{"c", "b", "a"}});
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("b 1"));
    EXPECT_TRUE(graph->findText("a 0"));
    EXPECT_TRUE(graph->findText("c 0"));
}

// Counts how often its body runs. The button writes 5 over the initial 5, so the write changes
// nothing.
struct EvaluationCounting {
    std::shared_ptr<int> evaluations;
    State<int> value{5};
    auto dynamicProperties() { return std::tie(value); }
    AnyView body() const {
        ++*evaluations;
        auto value = this->value;
        return Button(TextVerbatim("set " + std::to_string(value.get())), [value] { value.set(5); });
    }
};

TEST_F(ViewGraphTest, AnEqualStateWriteCausesNoUpdate) {
    auto evaluations = std::make_shared<int>(0);
    auto graph = ViewGraph::create(EvaluationCounting{evaluations}, {390, 844});
    // Creating the graph already evaluates the body once, with no settle needed; the count after
    // the tap is measured against this.
    ASSERT_EQ(*evaluations, 1);
    ASSERT_TRUE(graph->tap(graph->findText("set 5")));
    // Asked before the settle, which would carry out a pending update and so hide that one had
    // been scheduled.
    EXPECT_FALSE(graph->needsUpdate());
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*evaluations, 1);
}

class Model : public combine::ObservableObject {
public:
    // The value is given its owner, so that a change to it is announced through the model to the
    // views observing it.
    combine::Published<int> value{this, 0};
};

// Observes a model that is made outside and passed in, and counts the runs of its body.
struct ObservingView {
    std::shared_ptr<int> evaluations;
    ObservedObject<Model> model;
    auto dynamicProperties() { return std::tie(model); }
    AnyView body() const {
        ++*evaluations;
        return TextVerbatim("value " + std::to_string(model->value.get()));
    }
};

// Three writes before one settle must be gathered into a single update: one evaluation at creation
// plus one more makes 2, and the text shows the last value, 3.
TEST_F(ViewGraphTest, PublishedChangesCauseOneReevaluationPerTurn) {
    auto evaluations = std::make_shared<int>(0);
    auto model = std::make_shared<Model>();
    auto graph = ViewGraph::create(ObservingView{evaluations, model}, {390, 844});
    ASSERT_EQ(*evaluations, 1);
    model->value.set(1);
    model->value.set(2);
    model->value.set(3);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*evaluations, 2);
    EXPECT_TRUE(graph->findText("value 3"));
}

struct OwningView {
    std::shared_ptr<int> made;
    StateObject<Model> model;
    // The view passes StateObject a factory instead of a finished model, and the factory counts
    // its runs. The counter is copied into made, not moved: made is initialised first, and the
    // factory still needs the pointer afterwards.
    explicit OwningView(std::shared_ptr<int> counter)
        : made(counter), model([counter] {
              ++*counter;
              return std::make_shared<Model>();
          }) {}
    auto dynamicProperties() { return std::tie(model); }
    AnyView body() const {
        auto model = this->model.get();
        return Button(TextVerbatim("owned " + std::to_string(model->value.get())),
                      [model] { model->value.set(model->value.get() + 1); });
    }
};

// Two OwningView values are built, one for the graph and one for the new root view, yet the
// factory may run just once. The text "owned 1" shows that the second view took over the first
// one's model along with its count.
TEST_F(ViewGraphTest, AStateObjectIsMadeOnceAndItsChangesReevaluate) {
    auto made = std::make_shared<int>(0);
    auto graph = ViewGraph::create(OwningView(made), {390, 844});
    ASSERT_TRUE(graph->tap(graph->findText("owned 0")));
    ASSERT_TRUE(uikit::settle());
    graph->setRootView(OwningView(made));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("owned 1"));
    EXPECT_EQ(*made, 1);
}

struct Settings {
    std::shared_ptr<int> taps;
    State<bool> alerts{false};
    State<std::string> name{std::string()};
    auto dynamicProperties() { return std::tie(alerts, name); }
    AnyView body() const {
        auto taps = this->taps;
        return VStack({
            TextVerbatim(alerts.get() ? "on" : "off"),
            Toggle(TextVerbatim("Alerts"), alerts.binding()),
            TextField("Name", name.binding()),
            TextVerbatim("Hello " + name.get()),
            Button(TextVerbatim("Save"), [taps] { ++*taps; }),
        });
    }
};

// Uses the three kinds of control in turn and reads the results both from the texts bound to the
// same state and from the control nodes themselves.
TEST_F(ViewGraphTest, TapRunsTheButtonsActionOnceAndToggleAndTypeWriteThroughBindings) {
    auto taps = std::make_shared<int>(0);
    auto graph = ViewGraph::create(Settings{taps}, {390, 844});
    ASSERT_TRUE(graph->tap(graph->findText("Save")));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*taps, 1);

    auto toggles = graph->findAll(ViewKind::toggle);
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_EQ(toggles[0]->isOn(), false);
    // Given the label's node, not the toggle's: the graph finds the toggle that the label belongs
    // to.
    ASSERT_TRUE(graph->toggle(graph->findText("Alerts")));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("on"));
    EXPECT_EQ(graph->findAll(ViewKind::toggle)[0]->isOn(), true);

    ASSERT_TRUE(graph->type(graph->findAll(ViewKind::textField)[0], "Ann"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("Hello Ann"));
    EXPECT_EQ(graph->findAll(ViewKind::textField)[0]->text(), "Ann");
    // A text is no control.
    EXPECT_FALSE(graph->toggle(graph->findText("Hello Ann")));
}

TEST_F(ViewGraphTest, OnChangeRunsAfterTheValueChangesAndItsWritesSettle) {
    // The handler for value writes a second state, doubled, so one tap needs two rounds of
    // updates. Since doubled is not the value being watched, the handler's write does not set it
    // off again.
    struct Watcher {
        std::shared_ptr<std::vector<int>> seen;
        State<int> value{0};
        State<int> doubled{0};
        auto dynamicProperties() { return std::tie(value, doubled); }
        AnyView body() const {
            auto value = this->value;
            auto doubled = this->doubled;
            auto seen = this->seen;
            return Button(TextVerbatim("doubled " + std::to_string(doubled.get())),
                          [value] { value.set(value.get() + 1); })
                .onChange<int>(value.get(), [seen, doubled](const int& v) {
                    seen->push_back(v);
                    doubled.set(v * 2);
                });
        }
    };
    auto seen = std::make_shared<std::vector<int>>();
    auto graph = ViewGraph::create(Watcher{seen}, {390, 844});
    // The value that the view starts with is no change, so the handler has not run yet.
    EXPECT_TRUE(seen->empty());
    ASSERT_TRUE(graph->tap(graph->findText("doubled 0")));
    ASSERT_TRUE(uikit::settle());
    // The tap makes value 1, and the handler records 1 and sets doubled to 2. The round that this
    // causes finds value still at 1, so there is no second entry.
    EXPECT_EQ(*seen, std::vector<int>{1});
    EXPECT_TRUE(graph->findText("doubled 2"));
}

// The font and colour are set on the stack, not on the text. They must be missing from the text's
// own list of modifiers and still come out of its font() and foregroundColor().
TEST_F(ViewGraphTest, InspectionShowsModifiersInOrderAndInheritedFontAndColour) {
    auto font = uikit::UIFont::systemFontOfSize(12);
    auto graph = ViewGraph::create(VStack({TextVerbatim("Title").padding(4).frame(100, 40)})
                                       .font(font)
                                       .foregroundColor(uikit::UIColor::redColor()),
                                   {390, 844});
    auto title = graph->findText("Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->modifiers(),
              (std::vector<ModifierInfo>{{"padding", "4 4 4 4"}, {"frame", "width: 100 height: 40"}}));
    EXPECT_EQ(title->font()->pointSize(), 12);
    EXPECT_EQ(title->foregroundColor(), uikit::UIColor::redColor());
    // The node's frame is the outermost one: the fixed 100 by 40 holds with the padding inside it.
    EXPECT_EQ(title->frame().size.width, 100);
    EXPECT_EQ(title->frame().size.height, 40);
}

TEST_F(ViewGraphTest, StacksSizeFromMeasuredTextAndSpacersTakeTheRest) {
    coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    auto graph = ViewGraph::create(
        VStack({HStack({TextVerbatim("abc"), Spacer(), TextVerbatim("de")}, VerticalAlignment::center, 0),
                TextVerbatim("x").padding(5)},
               HorizontalAlignment::leading, 8),
        {390, 844});
    auto abc = graph->findText("abc");
    auto de = graph->findText("de");
    auto x = graph->findText("x");
    ASSERT_TRUE(abc && de && x);
    EXPECT_EQ(abc->frame().size.width, 30);
    EXPECT_EQ(abc->frame().origin.x, 0);
    // The row fills the width of 390 and "de" is 20 wide, so the spacer pushes it to 390 - 20 =
    // 370.
    EXPECT_EQ(de->frame().origin.x, 370);
    // Leading alignment; the padded text's frame includes its padding.
    EXPECT_EQ(x->frame().origin.x, 0);
    EXPECT_EQ(x->frame().origin.y, abc->frame().origin.y + 20 + 8);
    // The stack, 58 points high, sits centred in the graph.
    EXPECT_EQ(abc->frame().origin.y, (844 - 58) / 2);
    // One character and 5 points of padding on either side: 10 + 10 wide and 20 + 10 high.
    EXPECT_EQ(x->frame().size.width, 20);
    EXPECT_EQ(x->frame().size.height, 30);

    // With no size proposed, the stack answers with its ideal size, in which the spacer has no
    // width: 30 + 0 + 20 = 50.
    auto fitting = graph->sizeThatFits({std::nullopt, std::nullopt});
    EXPECT_EQ(fitting.width, 50);  // abc, a collapsed spacer and de
    EXPECT_EQ(fitting.height, 20 + 8 + 30);
    // The installed measurer outlasts the test's own objects. Passing null takes it away again, so
    // that tests such as the next one measure with the real one.
    coretext::TextMeasurer::install(nullptr);
}

TEST_F(ViewGraphTest, TextWrapsToTheProposedWidthWithTheRealMeasurer) {
    auto graph = ViewGraph::create(TextVerbatim("a rather long line of text that must wrap"), {390, 844});
    auto wide = graph->sizeThatFits({std::nullopt, std::nullopt});
    auto narrow = graph->sizeThatFits({100, std::nullopt});
    // Makes sure that the text is wider than 100 on one line; otherwise fitting into 100 would say
    // nothing about wrapping.
    EXPECT_GT(wide.width, 100);
    EXPECT_LE(narrow.width, 100);
    EXPECT_GT(narrow.height, wide.height);
}

TEST_F(ViewGraphTest, AStateWriteOfARemovedNodeSchedulesNothing) {
    std::optional<std::function<void()>> kept;
    struct Holder {
        // A pointer to the test's variable, through which the const body() can hand its closure
        // out. The variable has to outlive the evaluations of the view.
        std::optional<std::function<void()>>* kept;
        State<int> count{0};
        auto dynamicProperties() { return std::tie(count); }
        AnyView body() const {
            auto count = this->count;
            *kept = [count] { count.set(count.get() + 1); };
            return TextVerbatim("held");
        }
    };
    auto graph = ViewGraph::create(Holder{&kept}, {390, 844});
    graph->setRootView(TextVerbatim("other"));
    // Finishes the change of root first, so that an update seen below could come only from the
    // late write.
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(kept);
    (*kept)();
    // The closure still holds the count and may write to it, but the node it belonged to has left
    // the graph, so there is nothing to update.
    EXPECT_FALSE(graph->needsUpdate());
}

}  // namespace
}  // namespace declarativeui

namespace declarativeui {
namespace {

// The space is named on the scroll view, which stays put, while the reader inside moves with the
// content. Scrolled by 50, the reader's top therefore lies at -50 in that space.
TEST_F(ViewGraphTest, AScrollOffsetReadThroughAGeometryReaderInANamedSpaceFollowsADrag) {
    auto graph = ViewGraph::create(
        ScrollView(VStack({GeometryReader([](const GeometryProxy& proxy) {
                               return TextVerbatim("offset " +
                                                   std::to_string(static_cast<int>(proxy.frameIn("scroll").origin.y)));
                           }).frame(std::nullopt, 20),
                           Color(uikit::UIColor::redColor()).frame(std::nullopt, 2000)},
                          HorizontalAlignment::center, 0),
                   Axis::vertical, false)
            .coordinateSpace("scroll"),
        {390, 844});
    ASSERT_TRUE(graph->findText("offset 0"));
    ASSERT_TRUE(graph->drag(graph->findText("offset 0"), {0, -50}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("offset -50"));
    // The offset has the opposite sign of the reader's position: dragging up by 50 moves the
    // content up and raises the offset to 50.
    EXPECT_EQ(graph->findAll(ViewKind::scrollView)[0]->contentOffset().y, 50);

    // The content stops at its ends.
    ASSERT_TRUE(graph->drag(graph->findText("offset -50"), {0, 500}));
    ASSERT_TRUE(uikit::settle());
    // From an offset of 50, dragging down by 500 would lead to -450; the offset stops at 0
    // instead.
    EXPECT_TRUE(graph->findText("offset 0"));
}

// The values are read straight after the drag without a settle, since the gesture's handlers run
// during the drag itself.
TEST_F(ViewGraphTest, ADragGestureReportsTranslationFromTheFirstTouch) {
    auto values = std::make_shared<std::vector<DragGestureValue>>();
    auto ended = std::make_shared<int>(0);
    DragGesture gesture;
    gesture.minimumDistance = 0;
    gesture.onChanged = [values](const DragGestureValue& value) { values->push_back(value); };
    gesture.onEnded = [ended](const DragGestureValue&) { ++*ended; };
    auto graph = ViewGraph::create(TextVerbatim("handle").frame(100, 40).gesture(gesture), {390, 844});
    ASSERT_TRUE(graph->drag(graph->findText("handle"), {30, -10}));
    ASSERT_FALSE(values->empty());
    EXPECT_EQ(values->back().translation, (CGSize{30, -10}));
    // The drag starts at the middle of the 100 by 40 view, (50, 20) in its own coordinates. Adding
    // (30, -10) gives the final location of (80, 10).
    EXPECT_EQ(values->back().startLocation, (CGPoint{50, 20}));
    EXPECT_EQ(values->back().location, (CGPoint{80, 10}));
    EXPECT_EQ(*ended, 1);
}

}  // namespace
}  // namespace declarativeui
