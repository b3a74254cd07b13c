/*
 * Builds small view trees with ViewGraph::create, lays each out in a given size and compares the
 * frames, modifiers, accessibility elements and callbacks that come out with numbers worked out by
 * hand. The fixture puts in a manual clock, a fixed screen and a fixed text measurer, so expected
 * coordinates are plain arithmetic. Interactive tests drive the graph by taps, drags or a new root
 * view, then settle or update it before they look nodes up again. Callbacks write to logs held by
 * shared_ptr, which the closures copy, so the tree and the test share one log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "TestSupport/Harness.hpp"

namespace declarativeui {
namespace {

// Every grapheme is 10 points wide and every line 20 points high.
class ViewLayoutTest : public ::testing::Test {
protected:
    // Runs before a test creates its graph, which matters because text sizes enter the first
    // layout. With an advance of 10 and a line height of 20, "abc" measures 30 × 20.
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
        coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    }
    // Settling comes first, so that work still pending from the test runs while the fixed measurer
    // is in place. Only then is the measurer replaced, so that it does not carry over to the next
    // test.
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        coretext::TextMeasurer::install(nullptr);
    }
    // Returns the attachment at `index` among the direct children, counting attachments only and
    // from 0, or null when there are fewer.
    static std::shared_ptr<ViewNode> attachmentOf(const std::shared_ptr<ViewNode>& node, std::size_t index = 0) {
        std::size_t seen = 0;
        // The counter moves only for attachments, because && stops before seen++ otherwise. With
        // one ordinary child followed by two attachments, index 1 gives the third child.
        for (const auto& child : node->children())
            if (child->isAttachment() && seen++ == index) return child;
        return nullptr;
    }
    // Set in SetUp(), so a test body may use it without a null check.
    foundation::ManualClock* clock = nullptr;
};

// The whole chain of modifiers ends up on the text's node: padding widens its frame, while the
// background and the overlay become attachments below it.
TEST_F(ViewLayoutTest, BackgroundsAndOverlaysTakeTheFrameOfWhatTheyDecorate) {
    auto graph = ViewGraph::create(
        TextVerbatim("abc")
            .padding(4)
            .background(RoundedRectangle(6, RoundedCornerStyle::continuous).fill(uikit::UIColor::redColor()))
            .overlay(Circle().stroke(uikit::UIColor::blueColor(), 2).frame(10, 10), Alignment::topTrailing())
            .cornerRadius(6)
            .opacity(0.5),
        {200, 100});
    auto text = graph->findText("abc");
    ASSERT_TRUE(text);
    // 30 × 20 of text inside 4 points of padding, centred in 200 × 100.
    EXPECT_EQ(text->frame(), (CGRect{81, 36, 38, 28}));
    // contentFrame() leaves the padding out: 81 + 4 = 85 and 36 + 4 = 40, with the text's own 30 ×
    // 20.
    EXPECT_EQ(text->contentFrame(), (CGRect{85, 40, 30, 20}));
    auto background = attachmentOf(text, 0);
    auto overlay = attachmentOf(text, 1);
    ASSERT_TRUE(background && overlay);
    EXPECT_EQ(background->kind(), ViewKind::shape);
    EXPECT_EQ(background->frame(), text->frame());
    // The circle sits in the top trailing corner of the padded frame: 81 + 38 - 10 = 109 across,
    // 36 down.
    EXPECT_EQ(overlay->frame(), (CGRect{109, 36, 10, 10}));
    // The opacity was applied after the overlay, so it covers the overlay too, although the circle
    // itself set none.
    EXPECT_DOUBLE_EQ(overlay->opacity(), 0.5);
    // Modifiers are kept in the order they were applied, counted from 0: padding, background,
    // overlay, cornerRadius.
    EXPECT_EQ(text->modifiers()[3], (ModifierInfo{"cornerRadius", "6"}));
    // An attachment is no part of the stack the view sits in.
    auto stacked =
        ViewGraph::create(VStack({TextVerbatim("a").background(Color(uikit::UIColor::redColor())), TextVerbatim("b")},
                                 HorizontalAlignment::center, 0),
                          {200, 100});
    // Without spacing, b starts one line height below a. A background counted as a child of the
    // stack would take room between them.
    EXPECT_EQ(stacked->findText("b")->frame().origin.y - stacked->findText("a")->frame().origin.y, 20);
}

// Each of the four views takes a different path: no value gives a spinner without a fraction, 3 of
// 4 gives 0.75, 7 of 4 is held at 1, and a total of 0 gives 0 rather than a division by zero.
TEST_F(ViewLayoutTest, ProgressViewsAreSpinnersOrBarsWithAClampedFraction) {
    // Only the width is fixed. A bar takes the width it is offered, here 200, while the spinner
    // keeps its own 20 × 20.
    auto graph = ViewGraph::create(VStack({ProgressView(), ProgressView(3, 4), ProgressView(7, 4), ProgressView(1, 0)},
                                          HorizontalAlignment::center, 0)
                                       .frame(200, std::nullopt),
                                   {390, 844});
    auto views = graph->findAll(ViewKind::progressView);
    ASSERT_EQ(views.size(), 4u);
    EXPECT_FALSE(views[0]->progressFraction());
    EXPECT_EQ(views[0]->frame().size, (CGSize{20, 20}));
    EXPECT_EQ(views[1]->progressFraction(), 0.75);
    EXPECT_EQ(views[1]->frame().size, (CGSize{200, 4}));
    EXPECT_EQ(views[2]->progressFraction(), 1.0);
    EXPECT_EQ(views[3]->progressFraction(), 0.0);
    auto elements = graph->accessibilityElements();
    ASSERT_EQ(elements.size(), 4u);
    // A spinner has no fraction to report, so its value is a phrase instead of a percentage.
    EXPECT_EQ(elements[0].value, "In progress");
    EXPECT_EQ(elements[1].value, "75%");
}

// Spacing lies only between children that exist: 20 of line height and one gap of 10 make 30. An
// empty placeholder for the hidden text would bring a second gap and make it 40.
TEST_F(ViewLayoutTest, AnAbsentConditionalChildTakesNoSpacing) {
    auto graph = ViewGraph::create(VStack(ViewList()
                                              .add(TextVerbatim("a"))
                                              .addIf(false, [] { return TextVerbatim("hidden"); })
                                              .add(TextVerbatim("b")),
                                          HorizontalAlignment::center, 10),
                                   {390, 844});
    EXPECT_EQ(graph->findText("b")->frame().origin.y - graph->findText("a")->frame().origin.y, 30);
}

// A scrolling page with one pinned section, a 50-point header over `rows` rows of 100 points,
// followed by a 400-point tail. Five rows make the section 550 high and the content 950, so a
// 300-point viewport can scroll as far as 650, past the section's end.
AnyView pinnedPage(int rows) {
    std::vector<int> items;
    // The number serves both as the row's identity and as its text, so a test can find a row as
    // "row 3".
    for (int i = 0; i < rows; ++i) items.push_back(i);
    return ScrollView(
        LazyVStack(
            {Section({ForEach(
                         items, [](int i) { return std::to_string(i); },
                         [](int i) { return TextVerbatim("row " + std::to_string(i)).frame(std::nullopt, 100); })},
                     TextVerbatim("Header").frame(std::nullopt, 50)),
             TextVerbatim("After").frame(std::nullopt, 400)},
            HorizontalAlignment::center, 0, pinnedSectionHeaders),
        Axis::vertical, false);
}

// The header holds at the top while its section still has room for it there. Once less than the
// header's height is left of the section, the section's end pushes it out.
TEST_F(ViewLayoutTest, APinnedSectionHeaderStaysAtTheTopUntilItsSectionEnds) {
    auto graph = ViewGraph::create(pinnedPage(5), {390, 300});
    auto header = graph->findText("Header");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().origin.y, 0);
    EXPECT_EQ(graph->findAll(ViewKind::lazyVStack)[0]->frame().size.width, 390);  // the whole width offered
    EXPECT_EQ(graph->findText("row 0")->frame().origin.y, 50);

    // Dragging up by 120 scrolls by as much: row 0 goes from 50 to 50 - 120 = -70, while the
    // header stays where it was.
    ASSERT_TRUE(graph->drag(graph->findText("row 0"), {0, -120}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(graph->findText("row 0")->frame().origin.y, -70);
    EXPECT_EQ(graph->findText("Header")->frame().origin.y, 0);

    // The section (550 high) ends 520 points into the content: the header leaves with it.
    ASSERT_TRUE(graph->drag(graph->findText("row 3"), {0, -420}));
    ASSERT_TRUE(uikit::settle());
    // The two drags add up to 120 + 420 = 540, within the limit of 950 - 300 = 650.
    EXPECT_EQ(graph->findAll(ViewKind::scrollView)[0]->contentOffset().y, 540);
    // The header's bottom cannot pass the section's end at 550, so its top is at 500 in the
    // content and at 500 - 540 = -40 on screen. Still pinned it would be at 0, and never pinned at
    // -540.
    EXPECT_EQ(graph->findText("Header")->frame().origin.y, 550 - 50 - 540);
}

// Children fill a horizontal grid downwards first: with two rows, a and bb share the first column
// and c opens the second.
TEST_F(ViewLayoutTest, AHorizontalGridFillsItsFlexibleRowsColumnByColumn) {
    // The height of 100 is what the two flexible rows share. The grid items name no spacing, so
    // the expected numbers count on a default gap of 8 between the rows, while the 12 separates
    // the columns.
    auto graph = ViewGraph::create(
        LazyHGrid({GridItem::flexible(), GridItem::flexible()},
                  {ForEach(
                      std::vector<std::string>{"a", "bb", "c"}, [](const std::string& s) { return s; },
                      [](const std::string& s) { return TextVerbatim(s); })},
                  VerticalAlignment::center, 12)
            .frame(std::nullopt, 100),
        {390, 844});
    auto a = graph->findText("a"), bb = graph->findText("bb"), c = graph->findText("c");
    ASSERT_TRUE(a && bb && c);
    // Rows of (100 - 8) / 2 = 46; columns as wide as their widest child, 12 apart.
    EXPECT_EQ(bb->frame().origin.y - a->frame().origin.y, 46 + 8);
    EXPECT_EQ(bb->frame().origin.x + 5, a->frame().origin.x);  // centred in the 20-point column
    // bb is as wide as its column, so its left edge is the column's, and c follows after 20 points
    // of column and 12 of gap.
    EXPECT_EQ(c->frame().origin.x, bb->frame().origin.x + 20 + 12);
    EXPECT_EQ(c->frame().origin.y, a->frame().origin.y);
    auto grid = graph->findAll(ViewKind::lazyHGrid)[0];
    // The width is the sum of the columns and their gap, 42 points, and does not stretch to the
    // 390 offered.
    EXPECT_EQ(grid->frame().size, (CGSize{20 + 12 + 10, 100}));
}

// Children fill a vertical grid row by row: the colour and x share the first row, and y opens the
// second.
TEST_F(ViewLayoutTest, AVerticalGridSplitsTheWidthBetweenFixedAndFlexibleColumns) {
    auto graph = ViewGraph::create(
        LazyVGrid({GridItem::fixed(50), GridItem::flexible()},
                  {Color(uikit::UIColor::redColor()).frame(std::nullopt, 30), TextVerbatim("x"), TextVerbatim("y")},
                  HorizontalAlignment::center, 4)
            .frame(200, std::nullopt),
        {390, 844});
    auto colour = graph->findAll(ViewKind::color)[0];
    auto x = graph->findText("x"), y = graph->findText("y");
    // The colour takes its width from the fixed column and its height from its own frame modifier.
    EXPECT_EQ(colour->frame().size, (CGSize{50, 30}));
    // The flexible column is 200 - 50 - 8 = 142 wide; x sits centred in it.
    EXPECT_EQ(x->frame().origin.x - colour->frame().origin.x, 50 + 8 + (142 - 10) / 2);
    // A row is as high as its tallest child, here the 30-point colour rather than the 20-point
    // text, and the 4 is the spacing between rows.
    EXPECT_EQ(y->frame().origin.y - colour->frame().origin.y, 30 + 4);
}

// The expected numbers follow from rows 44 points high, with their text inset by 16 and centred:
// (44 - 20) / 2 = 12. The text of row n is thus at 44n + 12, with the header counted as row 0.
TEST_F(ViewLayoutTest, AListShowsSectionsAsFullWidthInsetRows) {
    auto tapped = std::make_shared<std::vector<std::string>>();
    auto row = [tapped](const std::string& name) {
        // The name is captured by value, because the action runs on a later tap, when the
        // reference parameter is gone.
        return Button(TextVerbatim(name), [tapped, name] { tapped->push_back(name); });
    };
    auto graph = ViewGraph::create(
        List({Section({row("Zurich"), row("Bern")}, TextVerbatim("Suggestions")), Section({}, TextVerbatim("Recent"))}),
        {390, 844});
    auto header = graph->findText("Suggestions");
    auto zurich = graph->findText("Zurich");
    auto bern = graph->findText("Bern");
    auto recent = graph->findText("Recent");
    ASSERT_TRUE(header && zurich && bern && recent);
    EXPECT_EQ(header->frame().origin, (CGPoint{16, 12}));
    EXPECT_EQ(zurich->frame().origin, (CGPoint{16, 44 + 12}));
    EXPECT_EQ(bern->frame().origin.y, 88 + 12);
    // A section without rows shows only its header, in the next row.
    EXPECT_EQ(recent->frame().origin.y, 132 + 12);
    auto sections = graph->findAll(ViewKind::section);
    ASSERT_EQ(sections.size(), 2u);
    // The section's frame runs from the top of the header's text at 12 to the bottom of Bern's
    // text at 100 + 20 = 120, so the row padding at its two ends is not part of it.
    EXPECT_EQ(sections[0]->frame().size.height, 88 + 20);
    // The tap goes to the text, and the button around it answers; the other row's action must stay
    // silent.
    ASSERT_TRUE(graph->tap(bern));
    EXPECT_EQ(*tapped, std::vector<std::string>{"Bern"});
}

// A section a custom view builds (a reusable section type) lays out as the section itself.
struct NamedSection {
    std::string title;
    std::vector<std::string> rows;
    // Turns each string into a text child. With no `rows` the section consists of its header
    // alone.
    AnyView body() const {
        ViewList content;
        for (const auto& r : rows) content.add(TextVerbatim(r));
        return Section(std::move(content), TextVerbatim(title));
    }
};

// Expects the same row positions as the list built from plain sections, so a custom view between
// the list and the section must leave no trace in the layout.
TEST_F(ViewLayoutTest, ASectionFromACustomViewJoinsTheListAsItsRows) {
    auto graph = ViewGraph::create(List({NamedSection{"Suggestions", {"Zurich", "Bern"}}, NamedSection{"Recent", {}}}),
                                   {390, 844});
    auto header = graph->findText("Suggestions");
    auto zurich = graph->findText("Zurich");
    auto bern = graph->findText("Bern");
    auto recent = graph->findText("Recent");
    ASSERT_TRUE(header && zurich && bern && recent);
    EXPECT_EQ(header->frame().origin.y, 12);
    EXPECT_EQ(zurich->frame().origin.y, 44 + 12);
    EXPECT_EQ(bern->frame().origin.y, 88 + 12);
    EXPECT_EQ(recent->frame().origin.y, 132 + 12);
    // Also in a plain stack, one under the other.
    auto stacked =
        ViewGraph::create(VStack({NamedSection{"Title", {"a", "b"}}}, HorizontalAlignment::leading, 0), {390, 844});
    // Only the order from top to bottom is checked, because a section's header spacing in a plain
    // stack is not settled here.
    EXPECT_LT(stacked->findText("Title")->frame().maxY(), stacked->findText("a")->frame().maxY());
    EXPECT_LT(stacked->findText("a")->frame().maxY(), stacked->findText("b")->frame().maxY());
}

// One label shows three rules: a part's own label replaces the texts inside it, a hidden text adds
// nothing, and the parts that remain are joined with a comma and a space.
TEST_F(ViewLayoutTest, AButtonsLabelJoinsItsTextsTakingAPartsOwnLabelAndSkippingHiddenOnes) {
    auto graph = ViewGraph::create(
        Button(HStack({HStack({TextVerbatim("Bel"), TextVerbatim("lecombe")}).accessibilityLabel("Bellecombe"),
                       TextVerbatim("decoration").accessibilityHidden(), TextVerbatim("Place")}),
               [] {}),
        {390, 844});
    auto elements = graph->accessibilityElements();
    // Texts inside a button are no elements of their own, so the whole tree gives one.
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].label, "Bellecombe, Place");
}

// The 16 graphemes need 160 of the 358 points, which leaves room for the image. When the stack
// places its children, it must not offer the text less than it measured, or the text would wrap.
TEST_F(ViewLayoutTest, ATextBesideAnImageKeepsItsWidthWhenTheStackIsPlaced) {
    auto alone = ViewGraph::create(TextVerbatim("Lindmatt (Place)"), {358, 600});
    // The reference is measured rather than written as a number, so the comparison holds for
    // another advance as well.
    const CGFloat natural = alone->findText("Lindmatt (Place)")->frame().size.width;
    auto graph =
        ViewGraph::create(HStack({TextVerbatim("Lindmatt (Place)"), ImageSystemName("xmark.circle.fill")}), {358, 600});
    auto text = graph->findText("Lindmatt (Place)");
    EXPECT_EQ(text->frame().size.width, natural) << "one line, as wide as alone";
    EXPECT_EQ(text->frame().size.height, alone->findText("Lindmatt (Place)")->frame().size.height);
}

// A name with a bold match, as a search suggestion shows it: one paragraph that wraps whole.
TEST_F(ViewLayoutTest, JoinedTextsKeepEachPiecesFontAndWrapAsOneParagraph) {
    auto bold = uikit::UIFont::boldSystemFontOfSize(17);
    auto body = uikit::UIFont::systemFontOfSize(15);
    // The parentheses matter: they apply the body font to the joined text, while without them
    // .font() would reach only the last piece.
    auto name = (TextVerbatim("Lakeside (") + TextVerbatim("Lindmatt").font(bold) + TextVerbatim("-Seeufer)"))
                    .font(body);
    // 27 graphemes of 10 points beside a 50-point label in 250 points: too wide for one line.
    auto graph = ViewGraph::create(HStack({name, Spacer(), TextVerbatim("Place")}, VerticalAlignment::center, 0),
                                   {250, 600});
    auto text = graph->findText("Lakeside (Lindmatt-Seeufer)");
    ASSERT_TRUE(text) << "one text, not three";
    EXPECT_EQ(graph->findAll(ViewKind::text).size(), 2u);
    // The name needs 270 points and has at most 250 - 50 = 200, so it takes two lines of 20.
    EXPECT_EQ(text->frame().size.height, 40) << "two lines rather than one cut short";
    EXPECT_EQ(graph->findText("Place")->frame().size.width, 50) << "the label keeps its width";
    EXPECT_EQ(text->font(), body) << "a font given after joining is the whole's";
    // The argument is the font for pieces that have none of their own; the runs come in the order
    // in which the pieces were joined.
    const auto runs = text->textRuns(text->font());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "Lakeside (");
    EXPECT_EQ(runs[0].font, body->ctFont()) << "a piece without a font takes the whole's";
    EXPECT_EQ(runs[1].font, bold->ctFont()) << "the bold piece stays bold";
    EXPECT_EQ(runs[2].font, body->ctFont());
}

// The title takes no room in the graph's layout. It is kept as a value that a host can read, as
// UIHostingController does when it fills its navigation item.
TEST_F(ViewLayoutTest, ANavigationViewGivesItsContentTheWholeSpace) {
    // The spacer takes up the rest of the height, so that "Top" is held at the upper edge instead
    // of being centred.
    auto graph = ViewGraph::create(
        NavigationView(VStack({TextVerbatim("Top"), Spacer()}).navigationTitle("Start")).navigationViewStyleStack(),
        {390, 844});
    EXPECT_EQ(graph->findText("Top")->frame().origin.y, 0);
    EXPECT_EQ(graph->navigationTitle(), "Start");
}

TEST_F(ViewLayoutTest, PositionCentresTheViewAtThePointInTheSpaceOffered) {
    auto graph = ViewGraph::create(
        ZStack({Color(uikit::UIColor::redColor()).frame(100, 40).position(60, 40)}, Alignment::topLeading())
            .frame(200, 200, Alignment::topLeading()),
        {200, 200});
    // The point given is the centre, so the origin is 60 - 100 / 2 = 10 and 40 - 40 / 2 = 20.
    EXPECT_EQ(graph->findAll(ViewKind::color)[0]->contentFrame(), (CGRect{10, 20, 100, 40}));
}

// The wrapping tag layout: guides that carry running offsets from one tag to the next.
struct WrappingTags {
    // Needs at least one tag, because body() reads back(). The last tag's text has to differ from
    // the others, because the guides recognise the end of a pass by it.
    std::vector<std::string> tags;
    // Where a row breaks, in points; it sets no frame on the stack.
    CGFloat width = 100;
    // A guide tells how far inside the tag the stack's alignment line lies, so moving a tag right
    // or down takes a negative result: -40 puts it 40 points to the right. The running offsets
    // therefore count downwards from 0.
    AnyView body() const {
        // Both offsets are on the heap because the guides of different tags must see each other's
        // changes, and can run after this call has returned.
        auto x = std::make_shared<CGFloat>(0);
        auto y = std::make_shared<CGFloat>(0);
        auto last = tags.back();
        // A local copy, so that the guides capture a number instead of `this`.
        auto width = this->width;
        ViewList list;
        for (const auto& tag : tags) {
            list.add(TextVerbatim(tag)
                         .alignmentGuide(HorizontalAlignment::leading,
                                         [x, y, width, tag, last](const ViewDimensions& d) {
                                             // *x is zero or negative here, so the absolute value
                                             // is the right edge the tag would reach. For widths
                                             // of 40, 40, 30 and 10, the third tag gives |-80 -
                                             // 30| = 110 and wraps, and the fourth gives |-30 -
                                             // 10| = 40 and stays.
                                             if (std::abs(*x - d.width) > width) {
                                                 *x = 0;
                                                 *y -= d.height;
                                             }
                                             // The tag's own offset is taken before *x moves on to
                                             // the next tag. After the last tag both offsets
                                             // return to 0; otherwise a second layout pass would
                                             // carry on from where the first one stopped.
                                             CGFloat result = *x;
                                             *x = tag == last ? 0 : *x - d.width;
                                             return result;
                                         })
                         .alignmentGuide(VerticalAlignment::top, [y, tag, last](const ViewDimensions&) {
                             // Relies on the leading guide of the same tag having run before,
                             // because that one lowers *y when a row breaks. For the third tag *y
                             // is then -20, which puts it 20 points down.
                             CGFloat result = *y;
                             if (tag == last) *y = 0;
                             return result;
                         }));
        }
        return ZStack(list, Alignment::topLeading());
    }
};

// The guides keep state, so this holds only if the stack asks its children in order and in whole
// passes.
TEST_F(ViewLayoutTest, AlignmentGuidesPlaceChildrenOfAZStackInOrder) {
    auto graph = ViewGraph::create(WrappingTags{{"abcd", "efgh", "ijk", "l"}}, {390, 844});
    auto first = graph->findText("abcd");
    auto second = graph->findText("efgh");
    auto third = graph->findText("ijk");
    auto fourth = graph->findText("l");
    ASSERT_TRUE(first && second && third && fourth);
    // 40 + 40 fit in 100; the third would end at 110 and opens a row; a tag ending at 100 stays.
    EXPECT_EQ(second->frame().origin.x - first->frame().origin.x, 40);
    EXPECT_EQ(second->frame().origin.y, first->frame().origin.y);
    EXPECT_EQ(third->frame().origin.x, first->frame().origin.x);
    EXPECT_EQ(third->frame().origin.y - first->frame().origin.y, 20);
    EXPECT_EQ(fourth->frame().origin.x - first->frame().origin.x, 30);
    // The stack encloses what the guides placed: 40 + 40 across the wider row, and two rows of 20.
    EXPECT_EQ(graph->findAll(ViewKind::zstack)[0]->frame().size, (CGSize{80, 40}));
}

// Serves as a sum over several sources in one test, and with a single source as the carrier of a
// scroll position in another.
struct OffsetKey {
    using Value = CGFloat;
    // 0 is neutral for a sum, so it adds nothing to the result.
    static Value defaultValue() { return 0; }
    // Folds one more value into what has been gathered: 3 and then 4 give 0 + 3 + 4 = 7.
    static void reduce(Value& value, Value next) { value += next; }
};

TEST_F(ViewLayoutTest, PreferencesSumOverTheSubtreeAndReportOnlyChanges) {
    auto seen = std::make_shared<std::vector<CGFloat>>();
    auto page = [seen](CGFloat a, CGFloat b) {
        // The second value sits one level deeper, in a Group, so the sum has to reach through
        // containers.
        return VStack({TextVerbatim("a").preference<OffsetKey>(a), Group({TextVerbatim("b").preference<OffsetKey>(b)})})
            .onPreferenceChange<OffsetKey>([seen](const CGFloat& value) { seen->push_back(value); });
    };
    auto graph = ViewGraph::create(page(3, 4), {390, 844});
    EXPECT_EQ(*seen, std::vector<CGFloat>{7});
    graph->setRootView(page(5, 2));  // the same sum
    ASSERT_TRUE(uikit::settle());
    // Both single values changed, but their total is what counts for the callback, so the log
    // keeps its one entry.
    EXPECT_EQ(*seen, std::vector<CGFloat>{7});
    graph->setRootView(page(5, 5));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*seen, (std::vector<CGFloat>{7, 10}));
}

// A loop from layout to state and back: the probe reports its position as a preference, the
// handler stores it, and the next body shows it as text. It comes to rest because the text lies
// below the probe and so cannot move it.
struct ScrollProbePage {
    State<CGFloat> offset{0};
    // std::tie gives references, so the caller reaches this object's own state rather than a copy.
    auto dynamicProperties() { return std::tie(offset); }
    AnyView body() const {
        // The handler captures this copy instead of `this`; setting the value through it changes
        // what the page shows.
        auto offset = this->offset;
        // The probe comes first and has no height, so it takes no room, and its y in the "scroll"
        // space is the scroll distance with a minus sign.
        return ScrollView(VStack({GeometryReader([](const GeometryProxy& proxy) {
                                      return Color(uikit::UIColor::clearColor())
                                          .preference<OffsetKey>(proxy.frameIn("scroll").origin.y);
                                  }).frame(std::nullopt, 0),
                                  TextVerbatim("offset " + std::to_string(static_cast<int>(offset.get()))),
                                  Color(uikit::UIColor::redColor()).frame(std::nullopt, 2000)},
                                 HorizontalAlignment::center, 0),
                          Axis::vertical, false)
            .coordinateSpace("scroll")
            .onPreferenceChange<OffsetKey>([offset](const CGFloat& value) { offset.set(value); });
    }
};

TEST_F(ViewLayoutTest, AScrollOffsetProbePublishesThroughAPreference) {
    auto graph = ViewGraph::create(ScrollProbePage{}, {390, 844});
    ASSERT_TRUE(graph->findText("offset 0"));
    // The text is both the handle for the drag and the reading, so it has another name by the
    // second drag.
    ASSERT_TRUE(graph->drag(graph->findText("offset 0"), {0, -50}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("offset -50"));
    ASSERT_TRUE(graph->drag(graph->findText("offset -50"), {0, 50}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(graph->findText("offset 0"));
}

// One change reaches three children with different rules: the colour takes the animation of
// withAnimation, "jumps" switches it off, and "eases" puts its own in its place.
struct Expanding {
    State<bool> open{false};
    std::optional<Animation> inner = Animation::easeIn(0.1);
    auto dynamicProperties() { return std::tie(open); }
    AnyView body() const {
        auto open = this->open;
        // The state is set inside the closure given to withAnimation, since only changes made
        // there carry its animation.
        return VStack({Button(TextVerbatim("toggle"), [open] { withAnimation([open] { open.set(!open.get()); }); }),
                       Color(uikit::UIColor::redColor()).frame(std::nullopt, open.get() ? 100 : 50),
                       TextVerbatim("jumps").animation(std::nullopt), TextVerbatim("eases").animation(inner)},
                      HorizontalAlignment::center, 0);
    }
};

TEST_F(ViewLayoutTest, WithAnimationAnimatesTheChangesItCausesOnTheClock) {
    auto graph = ViewGraph::create(Expanding{}, {390, 844});
    ASSERT_TRUE(graph->tap(graph->findText("toggle")));
    // Values change at once, with the next update.
    graph->updateIfNeeded();
    auto colour = graph->findAll(ViewKind::color)[0];
    EXPECT_EQ(colour->frame().size.height, 100);
    ASSERT_TRUE(colour->animation());
    // withAnimation was called without an animation, so this is the default one with its 0.35
    // seconds.
    EXPECT_EQ(colour->animation()->duration, 0.35);
    EXPECT_FALSE(graph->findText("jumps")->animation());
    EXPECT_EQ(graph->findText("eases")->animation(), Animation::easeIn(0.1));
    EXPECT_TRUE(graph->isAnimating());
    // The default animation is reported, although one node replaced it with its own.
    EXPECT_EQ(graph->lastAnimation(), Animation::defaultAnimation());

    const auto start = clock->uptime();
    // Settling moves the manual clock on until the longest animation is over. The 0.1-second one
    // runs alongside, so 0.35 seconds pass and not 0.45.
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(graph->isAnimating());
    EXPECT_NEAR(clock->uptime() - start, 0.35, 1e-9);

    // An update outside withAnimation that moves nothing animates nothing.
    graph->setRootView(Expanding{false, Animation::easeIn(0.1)});
    graph->updateIfNeeded();
    EXPECT_FALSE(graph->isAnimating());
}

// Shows a toggle as a button with an image. The tap writes to the toggle's binding, and the
// changed state makes the next body choose the other image.
struct CheckRow {
    State<bool> on{false};
    auto dynamicProperties() { return std::tie(on); }
    AnyView body() const {
        // The style is set on the stack, so it has to pass down to the toggle inside.
        return VStack({Toggle(TextVerbatim("Garden"), on.binding())})
            .toggleStyle([](const ToggleStyleConfiguration& configuration) {
                // The binding is copied for the action, which runs after this call, when the
                // configuration may be gone.
                auto isOn = configuration.isOn;
                return Button(HStack({configuration.label, Spacer(),
                                      ImageSystemName(isOn.get() ? "checkmark.circle.fill" : "circle")}),
                              [isOn] { isOn.set(!isOn.get()); });
            });
    }
};

TEST_F(ViewLayoutTest, AToggleStyleBuildsTheToggleFromItsConfiguration) {
    auto graph = ViewGraph::create(CheckRow{}, {390, 844});
    ASSERT_TRUE(graph->findText("Garden"));
    auto image = graph->findAll(ViewKind::image);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0]->text(), "circle");
    ASSERT_TRUE(graph->tap(graph->findText("Garden")));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(graph->findAll(ViewKind::image)[0]->text(), "checkmark.circle.fill");
    // The toggle's node stays in the tree around its styled content and still reports its value.
    EXPECT_EQ(graph->findAll(ViewKind::toggle)[0]->isOn(), true);
}

// The views are centred on each other, the last on top, so each 100-point square covers 50 to 150
// in both directions.
TEST_F(ViewLayoutTest, TouchesReachTheTopMostViewThatIsShownAndNotClippedAway) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto tap = [log](std::string name) { return [log, name] { log->push_back(name); }; };
    auto graph = ViewGraph::create(
        ZStack({Color(uikit::UIColor::redColor()).frame(200, 200).onTapGesture(tap("under")),
                Color(uikit::UIColor::blueColor()).frame(100, 100).onTapGesture(tap("over")),
                Color(uikit::UIColor::greenColor()).frame(100, 100).opacity(0).onTapGesture(tap("invisible"))})
            .frame(200, 200)
            .clipShape(Circle()),
        {200, 200});
    // The touch ends where it began, and the log is read without settling, so the action has to
    // run within touchEnded().
    auto tapAt = [&](CGPoint point) {
        graph->touchBegan(point);
        graph->touchEnded(point);
    };
    tapAt({100, 100});  // the invisible one is skipped
    tapAt({30, 100});   // outside the blue square
    // This point is about 134 from the centre, beyond the circle's radius of 100, while the one
    // before is 70 away and so inside.
    tapAt({5, 5});      // clipped away by the circle
    EXPECT_EQ(*log, (std::vector<std::string>{"over", "under"}));
    // A touch that moves is no tap.
    graph->touchBegan({100, 100});
    // The touch ends within the same blue square, so it is the 30 points of movement that rule out
    // a tap.
    graph->touchMoved({100, 130});
    graph->touchEnded({100, 130});
    EXPECT_EQ(log->size(), 2u);
}

TEST_F(ViewLayoutTest, IdealLengthsStandInForAnUnlimitedProposalAndLineSpacingAddsUp) {
    // Inside the scroll view the height offered is unlimited, so the colour takes the ideal height
    // of its frame.
    auto graph =
        ViewGraph::create(ScrollView(VStack({Color(uikit::UIColor::redColor())
                                                 .frame(FrameLimits{.idealHeight = 115}, Alignment::top())
                                                 .accessibilityIdentifier("card"),
                                             TextVerbatim("ab cd").lineSpacing(4).underline().frame(30, std::nullopt)},
                                            HorizontalAlignment::center, 0)),
                          {390, 844});
    auto colour = graph->findAll(ViewKind::color)[0];
    EXPECT_EQ(colour->frame().size.height, 115);
    auto text = graph->findText("ab cd");
    // 30 points hold three graphemes, so the text breaks at its space into "ab" and "cd".
    EXPECT_EQ(text->contentFrame().size.height, 20 + 4 + 20);  // two lines, 4 points apart
    EXPECT_TRUE(text->isUnderlined());
    // Only the limit that was set is named, followed by the alignment.
    EXPECT_EQ(colour->modifiers()[1], (ModifierInfo{"frame", "idealHeight: 115 alignment: top"}));
}

TEST_F(ViewLayoutTest, RowsOfALazyStackAppearAsTheyScrollIntoView) {
    auto appeared = std::make_shared<std::vector<int>>();
    // The rows are the same for both kinds of stack, so a different log can only come from the
    // stack.
    auto page = [appeared](bool lazy) {
        std::vector<int> items;
        for (int i = 0; i < 30; ++i) items.push_back(i);
        ViewList rows{ForEach(
            items, [](int i) { return std::to_string(i); },
            [appeared](int i) {
                return TextVerbatim("row " + std::to_string(i)).frame(std::nullopt, 100).onAppear([appeared, i] {
                    appeared->push_back(i);
                });
            })};
        return ScrollView(lazy ? LazyVStack(rows, HorizontalAlignment::center, 0)
                               : VStack(rows, HorizontalAlignment::center, 0));
    };
    auto graph = ViewGraph::create(page(true), {390, 250});
    // The viewport shows 0 to 250, which touches three rows of 100.
    EXPECT_EQ(*appeared, (std::vector<int>{0, 1, 2}));
    appeared->clear();
    ASSERT_TRUE(graph->drag(graph->findText("row 1"), {0, -200}));
    ASSERT_TRUE(uikit::settle());
    // The viewport now shows 200 to 450, that is rows 2 to 4. Row 2 was visible before and does
    // not appear again.
    EXPECT_EQ(*appeared, (std::vector<int>{3, 4}));
    // Back at the top, the rows that left appear again.
    appeared->clear();
    ASSERT_TRUE(graph->drag(graph->findText("row 3"), {0, 200}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*appeared, (std::vector<int>{0, 1}));

    appeared->clear();
    // A plain stack lets every row appear at once, even those far below the viewport.
    auto eager = ViewGraph::create(page(false), {390, 250});
    EXPECT_EQ(appeared->size(), 30u);
}

TEST_F(ViewLayoutTest, ComingOnScreenAgainRunsOnAppearOnceMore) {
    auto appeared = std::make_shared<int>(0);
    auto graph = ViewGraph::create(TextVerbatim("page").onAppear([appeared] { ++*appeared; }), {390, 844});
    EXPECT_EQ(*appeared, 1);
    graph->setOnScreen(false);
    // An update while off screen must not run the action, so the count stays at 1 until the graph
    // is shown again.
    graph->setRootView(TextVerbatim("page").onAppear([appeared] { ++*appeared; }));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*appeared, 1);
    graph->setOnScreen(true);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(*appeared, 2);
}

}  // namespace
}  // namespace declarativeui
