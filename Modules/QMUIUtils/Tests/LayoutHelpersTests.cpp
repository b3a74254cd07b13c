#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/TagsCollectionView/TagsCollectionView.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/AttributedString+Bold.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIApplication+Extensions.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/TableView/AnyTableSection.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"

namespace qmuiutils {
namespace {

using declarativeui::AnyView;
using declarativeui::CGFloat;
using declarativeui::CGSize;
using declarativeui::ViewGraph;

class DeclarativeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        // Ten points per character, lines 20 high: tag sizes are easy to read.
        coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    }
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        coretext::TextMeasurer::install(nullptr);
    }
};

// ---- tag placement ----

TEST(TagPlacement, RowsBreakStrictlyPastTheWidthAndAdvanceByTheOpenersHeight) {
    struct Case {
        const char* name;
        std::vector<CGSize> sizes;
        CGFloat width;
        std::vector<TagPlacement> expected;
    };
    const Case cases[] = {
        {"fits on one row", {{30, 28}, {40, 28}, {20, 28}}, 100, {{0, 0}, {-30, 0}, {-70, 0}}},
        {"ending exactly at the width stays", {{60, 28}, {40, 28}}, 100, {{0, 0}, {-60, 0}}},
        {"one point more opens a row", {{60, 28}, {41, 28}}, 100, {{0, 0}, {0, -28}}},
        {"the opener's height, not the tallest", {{50, 40}, {60, 20}, {30, 28}}, 100, {{0, 0}, {0, -20}, {-60, -20}}},
        {"an over-wide tag stands alone", {{20, 28}, {150, 28}, {20, 28}}, 100, {{0, 0}, {0, -28}, {0, -56}}},
    };
    for (const auto& c : cases) {
        std::vector<bool> last(c.sizes.size(), false);
        last.back() = true;
        EXPECT_EQ(placeTags(c.sizes, last, c.width), c.expected) << c.name;
    }
}

TEST(TagPlacement, AnItemEqualToTheLastResetsTheOffsetsLikeTheLast) {
    // Items a, b, a: the first a equals the last item, so b starts again at the corner.
    auto placements = placeTags({{30, 28}, {40, 28}, {30, 28}}, {true, false, true}, 100);
    EXPECT_EQ(placements, (std::vector<TagPlacement>{{0, 0}, {0, 0}, {-40, 0}}));
}

// ---- the view ----

struct TagScreen {
    std::vector<std::string> items;
    AnyView body() const {
        return TagsCollectionView<std::string>(items, [](const std::string& item) {
            return declarativeui::TextVerbatim(item);
        });
    }
};

TEST_F(DeclarativeFixture, TagsShowAHundredPointsHighUntilMeasuredThenTheirRowsHeight) {
    // "abcd" is 40 + 4 wide and 20 + 8 high: two tags per 100-point row.
    auto graph = ViewGraph::create(TagScreen{{"abcd", "efgh", "ijkl"}}, {100, 400});
    graph->updateIfNeeded();
    auto first = graph->findText("abcd");
    ASSERT_TRUE(first);
    EXPECT_EQ(graph->sizeThatFits({100, std::nullopt}).height, 100);
    ASSERT_TRUE(uikit::settle());
    graph->updateIfNeeded();
    EXPECT_EQ(graph->sizeThatFits({100, std::nullopt}).height, 56);
    // Contents sit 2 points in and 4 down; neighbours are 4 apart; rows 8 apart.
    auto a = graph->findText("abcd")->frame();
    auto e = graph->findText("efgh")->frame();
    auto i = graph->findText("ijkl")->frame();
    EXPECT_EQ(e.origin.x - a.maxX(), 4);
    EXPECT_EQ(e.origin.y, a.origin.y);
    EXPECT_EQ(i.origin.x, a.origin.x);
    EXPECT_EQ(i.origin.y - a.maxY(), 8);

    // Fewer items: the height follows after the next measurement.
    graph->setRootView(TagScreen{{"abcd"}});
    ASSERT_TRUE(uikit::settle());
    graph->updateIfNeeded();
    EXPECT_EQ(graph->sizeThatFits({100, std::nullopt}).height, 28);
}

// ---- list section ----

struct Place {
    int identifier;
    std::string name;
    int id() const { return identifier; }
};

TEST_F(DeclarativeFixture, ASectionShowsItsHeaderAndOneTappableRowPerItem) {
    auto tapped = std::make_shared<std::vector<int>>();
    std::vector<Place> places{{1, "Bern"}, {2, "Basel"}};
    auto label = [](const Place& place) { return declarativeui::TextVerbatim(place.name); };
    auto graph = ViewGraph::create(AnyTableSection<Place>("Recent", places, label,
                                                          [tapped](const Place& place) { tapped->push_back(place.identifier); }),
                                   {300, 400});
    graph->updateIfNeeded();
    auto header = graph->findText("Recent");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->font(), Font::quelmo().footnote());
    EXPECT_EQ(header->foregroundColor(), quelmoGrey90());
    EXPECT_EQ(graph->findAll(declarativeui::ViewKind::button).size(), 2u);
    ASSERT_TRUE(graph->tap(graph->findText("Basel")));
    EXPECT_EQ(*tapped, (std::vector<int>{2}));

    // Without an action the rows are buttons that do nothing; without items only the header shows.
    auto quiet = ViewGraph::create(AnyTableSection<Place>("Recent", places, label, std::nullopt), {300, 400});
    quiet->updateIfNeeded();
    EXPECT_TRUE(quiet->tap(quiet->findText("Bern")));
    auto empty = ViewGraph::create(AnyTableSection<Place>("Recent", {}, label, std::nullopt), {300, 400});
    empty->updateIfNeeded();
    EXPECT_TRUE(empty->findText("Recent"));
    EXPECT_TRUE(empty->findAll(declarativeui::ViewKind::button).empty());
}

// ---- text helpers ----

const uikit::UIFont* fontAt(const foundation::NSAttributedString& string, std::size_t index) {
    auto* value = string.attributeAtIndex(uikit::NSFontAttributeName, index);
    if (!value) return nullptr;
    return std::any_cast<uikit::UIFontPtr>(*value).get();
}

TEST(PartiallyBolded, BoldsTheFirstExactOccurrenceOnlyAndKeepsTheOtherAttributes) {
    (void)Font::quelmo();  // registers the bold face
    auto grey = quelmoGrey60();
    foundation::NSAttributedString string("Bern, Bernex",
                                          {{std::string(uikit::NSForegroundColorAttributeName), grey}});
    auto bolded = partiallyBolded(string, "Bern");
    ASSERT_TRUE(fontAt(bolded, 0));
    EXPECT_EQ(fontAt(bolded, 0)->fontName(), "OpenSans-Bold");
    EXPECT_EQ(fontAt(bolded, 3)->fontName(), "OpenSans-Bold");
    EXPECT_EQ(fontAt(bolded, 4), nullptr);
    EXPECT_EQ(fontAt(bolded, 6), nullptr) << "a later occurrence stays as it is";
    EXPECT_TRUE(bolded.attributeAtIndex(uikit::NSForegroundColorAttributeName, 0));
    EXPECT_EQ(fontAt(string, 0), nullptr) << "the receiver is unchanged";

    for (const char* absent : {"bern", "", "Bern, Bernex and more", "Zug"}) {
        auto unchanged = partiallyBolded(string, absent);
        EXPECT_EQ(fontAt(unchanged, 0), nullptr) << absent;
        EXPECT_EQ(unchanged.runs().size(), string.runs().size()) << absent;
    }
}

TEST(PartiallyBolded, CountsRangesInUTF16UnitsPastNonASCIIText) {
    (void)Font::quelmo();
    foundation::NSAttributedString string("Zürich Zug");
    auto bolded = partiallyBolded(string, "Zug");
    EXPECT_EQ(fontAt(bolded, 6), nullptr);
    ASSERT_TRUE(fontAt(bolded, 7));
    EXPECT_TRUE(fontAt(bolded, 9));
}

TEST_F(DeclarativeFixture, EndEditingResignsTheFirstResponderAndIsHarmlessWithoutOne) {
    auto& application = *uikit::UIApplication::sharedApplication();
    endEditing(application);  // nothing is editing
    auto window = uikit::UIWindow::create(declarativeui::CGRect{0, 0, 390, 844});
    window->makeKeyAndVisible();
    auto field = uikit::UITextField::create({0, 0, 200, 40});
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    endEditing(application);
    EXPECT_FALSE(field->isFirstResponder());
}

}  // namespace
}  // namespace qmuiutils
