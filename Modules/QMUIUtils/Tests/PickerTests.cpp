#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/FormFields/PickerField+Previews.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/FormFields/PickerField.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/PickerList/PickerList.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker+Previews.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SheetView.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace qmuiutils {
namespace {

using declarativeui::AnyView;
using declarativeui::Binding;
using declarativeui::CGFloat;
using declarativeui::ViewGraph;
using declarativeui::ViewKind;

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
        root_ = std::make_shared<uikit::UIViewController>();
        quelmo::test::PhoneScreen::Options options;
        options.prepareWindow = [this](uikit::UIWindow& window) { window.setRootViewController(root_); };
        ASSERT_TRUE(phone_.start(std::move(options)));
        window_ = phone_.window();
    }
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        coretext::TextMeasurer::install(nullptr);
    }
    quelmo::test::PhoneScreen phone_;
    std::shared_ptr<uikit::UIWindow> window_;
    std::shared_ptr<uikit::UIViewController> root_;
};

// A value the test owns, seen through a binding; writes count.
template <class T>
struct Owned {
    std::shared_ptr<T> value;
    std::shared_ptr<int> writes = std::make_shared<int>(0);
    explicit Owned(T initial) : value(std::make_shared<T>(std::move(initial))) {}
    Binding<T> binding() const {
        auto v = value;
        auto w = writes;
        return Binding<T>([v] { return *v; },
                          [v, w](T next) {
                              *v = std::move(next);
                              ++*w;
                          });
    }
};

std::string titleOf(const std::string& option) { return option; }

TEST_F(PickerTest, TheSheetHeaderTitlesTheContentAndDoneTurnsTheFlagOff) {
    Owned<bool> shown(true);
    auto graph = ViewGraph::create(SheetView("A rather long title for the sheet", shown.binding(),
                                             [] { return declarativeui::TextVerbatim("Content"); }),
                                   {390, 400});
    graph->updateIfNeeded();
    auto title = graph->findText("A rather long title for the sheet");
    auto done = graph->findText("Done");
    ASSERT_TRUE(title && done);
    EXPECT_EQ(title->font(), Font::quelmo().caption());
    // One header row: the title, then the button; the content comes below it.
    auto header = title->parent();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind(), ViewKind::hstack);
    EXPECT_LT(title->frame().origin.x, done->frame().origin.x);
    auto content = graph->findText("Content");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->frame().origin.y, header->frame().maxY()) << "no gap under the padded header";
    ASSERT_TRUE(graph->tap(done));
    EXPECT_FALSE(*shown.value);
}

std::optional<std::string> symbolOfRow(const std::shared_ptr<ViewGraph>& graph, const std::string& row) {
    auto label = graph->findText(row);
    if (!label) return std::nullopt;
    for (auto node = label->parent(); node; node = node->parent()) {
        for (const auto& child : node->children()) {
            if (child->kind() == ViewKind::image) return child->text();
        }
    }
    return std::nullopt;
}

TEST_F(PickerTest, OnlyTheSelectedRowIsOnAndTappingAnotherRowSelectsIt) {
    Owned<std::string> selection("two");
    auto graph =
        ViewGraph::create(PickerList<std::string>({"one", "two", "three"}, selection.binding(), titleOf), {390, 400});
    graph->updateIfNeeded();
    EXPECT_EQ(symbolOfRow(graph, "two"), "checkmark.circle.fill");
    EXPECT_EQ(symbolOfRow(graph, "one"), "circle");
    EXPECT_EQ(graph->findText("two")->font(), Font::quelmo().title3());
    EXPECT_EQ(graph->findText("one")->font(), Font::quelmo().body());
    for (const auto& image : graph->findAll(ViewKind::image)) {
        EXPECT_EQ(image->frame().size, (declarativeui::CGSize{22, 22}));
        // The symbol scales to its square whatever the line height of its font.
        EXPECT_EQ(image->contentFrame().size, (declarativeui::CGSize{22, 22})) << image->text();
    }
    // The names read on the sheet's background in both appearances: black on light, light on dark.
    for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
        uikit::UITraitCollection traits;
        traits.userInterfaceStyle = style;
        const auto name = graph->findText("one")->foregroundColor().resolvedColor(traits);
        const auto sheet = uikit::UIColor::systemBackgroundColor().resolvedColor(traits);
        const auto brightness = [](const uikit::UIColor& c) { return (c.red() + c.green() + c.blue()) / 3; };
        EXPECT_GT(std::abs(brightness(name) - brightness(sheet)), 0.8)
            << (style == uikit::UIUserInterfaceStyle::dark ? "dark" : "light");
    }
    EXPECT_EQ(graph->findText("one")->foregroundColor().resolvedColor({}), uikit::UIColor::blackColor());
    auto rows = graph->findAll(ViewKind::toggle);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_EQ(row->frame().size.height, 48);

    // The row that is on stays on.
    ASSERT_TRUE(graph->tap(graph->findText("two")));
    EXPECT_EQ(*selection.value, "two");
    EXPECT_EQ(*selection.writes, 0);
    ASSERT_TRUE(graph->tap(graph->findText("three")));
    EXPECT_EQ(*selection.value, "three");
    graph->setRootView(PickerList<std::string>({"one", "two", "three"}, selection.binding(), titleOf));
    graph->updateIfNeeded();
    EXPECT_EQ(symbolOfRow(graph, "three"), "checkmark.circle.fill");
    EXPECT_EQ(symbolOfRow(graph, "two"), "circle");
}

TEST_F(PickerTest, AStraySelectionShowsEveryRowOffAndAnEmptyListNoRows) {
    Owned<std::string> selection("four");
    auto graph = ViewGraph::create(PickerList<std::string>({"one", "two"}, selection.binding(), titleOf), {390, 400});
    graph->updateIfNeeded();
    EXPECT_EQ(symbolOfRow(graph, "one"), "circle");
    EXPECT_EQ(symbolOfRow(graph, "two"), "circle");
    auto empty = ViewGraph::create(PickerList<std::string>({}, selection.binding(), titleOf), {390, 400});
    empty->updateIfNeeded();
    EXPECT_TRUE(empty->findAll(ViewKind::toggle).empty());
}

struct FieldScreen {
    declarativeui::State<std::string> choice{"one"};
    auto dynamicProperties() { return std::tie(choice); }
    AnyView body() const {
        return PickerField<std::string>("Option", choice.binding(), {"one", "two", "three"}, titleOf);
    }
};

TEST_F(PickerTest, TheFieldOpensItsListInASheetThatChoosingLeavesOpenAndDoneCloses) {
    auto graph = ViewGraph::create(FieldScreen{std::string("one")}, {390, 844});
    graph->updateIfNeeded();
    auto choiceLine = graph->findText("one");
    ASSERT_TRUE(choiceLine);
    EXPECT_EQ(choiceLine->foregroundColor(), quelmoGrey60());
    EXPECT_EQ(graph->findText("Option")->font(), Font::quelmo().title3());
    EXPECT_FALSE(root_->presentedViewController());

    ASSERT_TRUE(graph->tap(graph->findText("Option")));
    ASSERT_TRUE(uikit::settle());
    auto sheet = std::dynamic_pointer_cast<declarativeui::UIHostingController>(root_->presentedViewController());
    ASSERT_TRUE(sheet);
    auto sheetGraph = sheet->graph();
    sheetGraph->updateIfNeeded();
    ASSERT_TRUE(sheetGraph->findText("Option"));
    ASSERT_TRUE(sheetGraph->findText("three"));

    // Choosing writes the selection at once; the sheet stays and shows the new choice.
    ASSERT_TRUE(sheetGraph->tap(sheetGraph->findText("three")));
    ASSERT_TRUE(uikit::settle());
    graph->updateIfNeeded();
    EXPECT_EQ(root_->presentedViewController(), sheet);
    EXPECT_TRUE(graph->findText("three"));
    sheetGraph->updateIfNeeded();
    EXPECT_EQ(symbolOfRow(sheetGraph, "three"), "checkmark.circle.fill");

    ASSERT_TRUE(sheetGraph->tap(sheetGraph->findText("Done")));
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root_->presentedViewController());
    // Opening again works: the flag went back to false.
    graph->updateIfNeeded();
    ASSERT_TRUE(graph->tap(graph->findText("Option")));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(root_->presentedViewController());
    root_->dismiss(false);
}

TEST_F(PickerTest, ThePreviewsDriveTheComponentsThroughTheirStateViews) {
    auto list = ViewGraph::create(BottomSheetPicker_Previews::previews(), {390, 600});
    list->updateIfNeeded();
    ASSERT_TRUE(list->findText("Selection: one"));
    ASSERT_TRUE(list->tap(list->findText("Three")));
    ASSERT_TRUE(uikit::settle());
    list->updateIfNeeded();
    EXPECT_TRUE(list->findText("Selection: three"));

    auto field = ViewGraph::create(PickerField_Previews::previews(), {390, 600});
    field->updateIfNeeded();
    EXPECT_TRUE(field->findText("Option"));
    EXPECT_TRUE(field->findText("One"));

    auto picker = ViewGraph::create(SegmentedPicker_Previews::previews(), {390, 600});
    picker->updateIfNeeded();
    EXPECT_EQ(picker->findAll(ViewKind::geometryReader).size(), 2u);
}

}  // namespace
}  // namespace qmuiutils
