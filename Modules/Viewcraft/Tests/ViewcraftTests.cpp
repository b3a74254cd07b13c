#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Modules/Viewcraft/Sources/Button+MainActor.hpp"
#include "Modules/Viewcraft/Sources/DragGestureValue.hpp"
#include "Modules/Viewcraft/Sources/StateView.hpp"
#include "Modules/Viewcraft/Sources/View+Frame.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "TestSupport/Harness.hpp"

namespace viewcraft {
namespace {

using declarativeui::AnyView;
using declarativeui::CGRect;
using declarativeui::ViewGraph;
using declarativeui::ViewKind;

class ViewcraftTest : public ::testing::Test {
protected:
    void SetUp() override { quelmo::test::useManualClock(); }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }
};

std::shared_ptr<declarativeui::ViewNode> firstColor(const std::shared_ptr<ViewGraph>& graph) {
    auto all = graph->findAll(ViewKind::color);
    return all.empty() ? nullptr : all.front();
}

TEST_F(ViewcraftTest, FrameLaysAViewIntoTheRectangleOfItsParent) {
    struct Case {
        CGRect rect;
        CGRect expected;
    };
    const Case cases[] = {
        {{10, 20, 100, 40}, {10, 20, 100, 40}},  // centre at (60, 40)
        {{30, 50, 0, 0}, {30, 50, 0, 0}},        // zero size, centred on the origin
    };
    for (const auto& c : cases) {
        // The framed view's own node reports the outer frame; its content shows where it was laid.
        auto framed = declarativeui::ZStack({declarativeui::Color(uikit::UIColor::redColor())});
        auto graph = ViewGraph::create(frame(framed, c.rect), {300, 200});
        graph->updateIfNeeded();
        auto color = firstColor(graph);
        ASSERT_TRUE(color);
        EXPECT_EQ(color->frame(), c.expected);
        EXPECT_EQ(color->frame().midX(), c.rect.midX());
        EXPECT_EQ(color->frame().midY(), c.rect.midY());
    }
}

struct Counter {
    std::optional<int> restart;
    AnyView body() const {
        return StateView<int>(restart.value_or(1), [](declarativeui::Binding<int> value) {
            return declarativeui::Button(declarativeui::TextVerbatim("count " + std::to_string(value.get())),
                                         [value] { value.set(value.get() + 1); });
        });
    }
};

TEST_F(ViewcraftTest, AStateViewRebuildsItsContentWithTheWrittenValueAndKeepsIt) {
    auto graph = ViewGraph::create(Counter{}, {300, 200});
    graph->updateIfNeeded();
    ASSERT_TRUE(graph->tap(graph->findText("count 1")));
    graph->updateIfNeeded();
    ASSERT_TRUE(graph->findText("count 2"));
    // A rebuild with another initial value keeps the held value.
    graph->setRootView(Counter{7});
    graph->updateIfNeeded();
    EXPECT_TRUE(graph->findText("count 2"));
    EXPECT_FALSE(graph->findText("count 7"));
}

TEST_F(ViewcraftTest, MainActorButtonsRunTheActionOncePerTapAfterTheTapReturns) {
    auto runs = std::make_shared<std::vector<bool>>();
    auto action = [runs] { runs->push_back(foundation::isMainThread()); };
    for (auto view : {Button(action, declarativeui::TextVerbatim("Go")), Button("Go", action)}) {
        runs->clear();
        auto graph = ViewGraph::create(view, {300, 200});
        graph->updateIfNeeded();
        auto label = graph->findText("Go");
        ASSERT_TRUE(graph->tap(label));
        ASSERT_TRUE(graph->tap(label));
        EXPECT_TRUE(runs->empty()) << "the action ran within the tap";
        EXPECT_TRUE(uikit::settle());
        EXPECT_EQ(*runs, (std::vector<bool>{true, true}));
    }
}

TEST(DragGestureValueAdapter, ReportsThePlatformValuesAndTheirEquality) {
    declarativeui::DragGestureValue raw;
    raw.time = 12.5;
    raw.location = {30, 40};
    raw.startLocation = {10, 20};
    raw.translation = {20, 20};
    raw.predictedEndLocation = {90, 45};
    raw.predictedEndTranslation = {80, 25};
    DragGestureValueAdapter value(raw);
    static_assert(DragGestureValue<DragGestureValueAdapter>);
    EXPECT_EQ(value.time(), 12.5);
    EXPECT_EQ(value.location(), raw.location);
    EXPECT_EQ(value.startLocation(), raw.startLocation);
    EXPECT_EQ(value.translation(), raw.translation);
    EXPECT_EQ(value.predictedEndLocation(), raw.predictedEndLocation);
    EXPECT_EQ(value.predictedEndTranslation(), raw.predictedEndTranslation);
    EXPECT_EQ(value, DragGestureValueAdapter(raw));
    auto moved = raw;
    moved.predictedEndTranslation.width += 1;
    EXPECT_FALSE(value == DragGestureValueAdapter(moved));
}

}  // namespace
}  // namespace viewcraft
