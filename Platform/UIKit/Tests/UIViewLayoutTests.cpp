/*
 * Checks how view trees get their frames: constraints, autoresizing masks, stack views,
 * self-sizing table rows and safe areas. The tests build a small tree, mostly under the fixture's
 * window, then resolve it either at once with layoutIfNeeded() or through settle(), which runs the
 * queued pass, and compare frames worked out by hand. Helper views count layouts or record
 * notices, and helper scenes and cells hold trees that a test then changes. The window is shared
 * within a test, so tests that loop over cases take their tree out of it before the next round.
 * Reports of unresolved constraints accumulate, so tests compare their number with one taken
 * beforehand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;

// Counts layout passes, so a test can tell a pass that was merged or skipped from one that ran but
// changed no frame. It has to be made with make_shared, as the tests need the subclass to read the
// counter.
class CountingView : public UIView {
public:
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

using UIViewLayout = UIKitTest;

// Follows one pinned view through its life: resolved, moved by a changed constant, stretched by
// its parent, then removed. The container is 390 wide, so margins of 16 on both sides leave 390 -
// 32 = 358.
TEST_F(UIViewLayout, PinnedSubviewHasTheResolvedFrameAfterLayoutIfNeeded) {
    auto container = UIView::create({0, 100, 390, 300});
    window->addSubview(container);
    auto v = UIView::create();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(v);
    auto horizontal = NSLayoutConstraint::constraintsWithVisualFormat("H:|-16-[v]-16-|", 0, {}, {{"v", v}});
    ASSERT_EQ(horizontal.size(), 2u);
    NSLayoutConstraint::activateConstraints(horizontal);
    // Kept in a variable because the test later changes its constant and finally checks that
    // removing the view deactivated it.
    auto top = v->topAnchor().constraintEqualTo(container->topAnchor(), 10);
    NSLayoutConstraint::activateConstraints({top, v->heightAnchor().constraintEqualToConstant(44)});
    EXPECT_EQ(container->constraints().size(), 3u);  // the nearest common ancestor holds them
    // The height names no second view, so its nearest holder is v itself; the two horizontal
    // constraints and the top one relate v to container and are held there.
    EXPECT_EQ(v->constraints().size(), 1u);
    container->layoutIfNeeded();
    EXPECT_EQ(v->frame(), (CGRect{16, 10, 358, 44}));

    // A constant that moves: the holder lays out again on the next pass.
    top->setConstant(61);
    // Changing the constant only marks the holder; the frame moves in the pass that settle() runs,
    // with no explicit layoutIfNeeded().
    EXPECT_TRUE(container->needsLayout());
    ASSERT_TRUE(settle());
    EXPECT_EQ(v->frame(), (CGRect{16, 61, 358, 44}));
    // The parent grows: the pinned view follows.
    container->setFrame({0, 100, 300, 300});
    container->layoutIfNeeded();
    // The same two margins on the new width: 300 - 32 = 268. No constraint was touched, so the
    // resize alone must lead to a new resolution.
    EXPECT_EQ(v->frame().size.width, 268);
    // Taking a view out must also drop the constraints its old superview holds for it. Otherwise
    // container would go on resolving edges of a view that is no longer below it.
    v->removeFromSuperview();
    EXPECT_TRUE(container->constraints().empty());
    EXPECT_FALSE(top->isActive());
}

// Mixes the harder inputs in one container: a view placed from its sibling, a label whose size
// comes from its text, a multiplier, and a required inequality against an optional equality.
TEST_F(UIViewLayout, SiblingsCentresIntrinsicSizesAndInequalities) {
    auto container = UIView::create({0, 0, 200, 400});
    window->addSubview(container);
    auto label = UILabel::create();
    label->setText("x");
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto below = UIView::create();
    below->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(below);  // before the view it depends on: order does not matter
    container->addSubview(label);
    // The label has no width or height constraint, so its intrinsic size has to fill in both. The
    // expectations are built from it rather than from fixed numbers, which would tie the test to a
    // font.
    auto labelSize = label->intrinsicContentSize();
    NSLayoutConstraint::activateConstraints({
        label->centerXAnchor().constraintEqualTo(container->centerXAnchor()),
        label->topAnchor().constraintEqualTo(container->topAnchor(), 20),
        below->topAnchor().constraintEqualTo(label->bottomAnchor(), 8),
        below->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
        below->widthAnchor().constraintEqualTo(container->widthAnchor(), 0.5),
        below->heightAnchor().constraintGreaterThanOrEqualToConstant(30),
    });
    // This wish for a height of 10 conflicts with the required minimum of 30. The required one
    // wins and the wish only pulls the height down to that bound, hence 30 in the last
    // expectation.
    auto optional = below->heightAnchor().constraintEqualToConstant(10);
    optional->setPriority(UILayoutPriorityDefaultHigh);
    optional->setActive(true);
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame(), (CGRect{100 - labelSize.width / 2, 20, labelSize.width, labelSize.height}));
    // Worked from the chain: the label starts at 20, below starts 8 under its bottom edge, and its
    // width is half of container's 200.
    EXPECT_EQ(below->frame(), (CGRect{0, 20 + labelSize.height + 8, 100, 30}));
}

// One constraint that can't be resolved must not spoil the others on the same view, and it must be
// reported without repeating itself on later passes.
TEST_F(UIViewLayout, UnsupportedFormIsReportedOnceAndTheRestResolved) {
    auto container = UIView::create({0, 0, 300, 300});
    window->addSubview(container);
    auto inner = UIView::create({0, 0, 100, 100});
    container->addSubview(inner);
    auto deep = UIView::create();
    inner->addSubview(deep);
    auto v = UIView::create();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(v);
    NSLayoutConstraint::activateConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("V:|-8-[v(20)]", 0, {}, {{"v", v}}));
    // A bare dash stands for the standard spacing, which the expected frame shows to be 20 on each
    // side: 300 - 40 = 260 wide, starting at 20.
    NSLayoutConstraint::activateConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("H:|-[v]-|", 0, {}, {{"v", v}}));
    // Reaches into another subtree: held by container, but names a grandchild.
    auto odd = v->leadingAnchor().constraintEqualTo(deep->trailingAnchor());
    odd->setActive(true);
    // Taken just before the first layout, so reports left by earlier tests don't count.
    auto before = unresolvedConstraintReports().size();
    container->layoutIfNeeded();
    // The second pass meets the same unsupported constraint again. Without this forced pass the
    // test could not tell one report for each constraint from one for each pass.
    container->setNeedsLayout();
    container->layoutIfNeeded();
    auto reports = unresolvedConstraintReports();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_NE(reports.back().find("leading"), std::string::npos) << reports.back();
    // The leading edge is still 20, from the visual format, so the unsupported constraint had no
    // say in the result.
    EXPECT_EQ(v->frame(), (CGRect{20, 8, 260, 20}));
}

// Pins down the order and content of the constraints a format string yields, since callers index
// into the list, and then checks that malformed strings throw instead of giving a partial list.
TEST_F(UIViewLayout, VisualFormatsParseMetricsPrioritiesAndRefuseNonsense) {
    auto container = UIView::create({0, 0, 320, 100});
    auto a = UIView::create(), b = UIView::create();
    container->addSubview(a);
    container->addSubview(b);
    // The first predicate carries a relation, a constant and a priority, m is looked up in the
    // metrics, and (==a) takes its size from another view. The views share a superview, which the
    // bars at both ends refer to.
    auto list = NSLayoutConstraint::constraintsWithVisualFormat("H:|-m-[a(>=40@750)]-8-[b(==a)]|", 0, {{"m", 12}},
                                                                {{"a", a}, {"b", b}});
    // a's size, a's leading edge, b's size, b after a, the superview's trailing edge.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0]->relation(), NSLayoutRelation::greaterThanOrEqual);
    EXPECT_EQ(list[0]->priority(), 750);
    EXPECT_EQ(list[0]->constant(), 40);
    EXPECT_EQ(list[1]->constant(), 12);
    // Sizing b like a gives a width-to-width constraint, so the second attribute is a width and
    // not a constant.
    EXPECT_EQ(list[2]->secondAttribute(), NSLayoutAttribute::width);
    EXPECT_EQ(list[3]->constant(), 8);
    // The superview is the first item for the closing bar. The item refers to its view weakly, so
    // lock() is needed before comparing.
    EXPECT_EQ(list[4]->firstItem().view.lock(), container);
    // The refused forms include an unclosed bracket, a view and a metric that the dictionaries
    // don't contain, and a connection that leads nowhere. The view a has a superview, so the bar
    // itself is not what fails here.
    for (const char* bad : {"H:|-[a", "H:[c]", "H:|-x-[a]", "H:[a]-", ""}) {
        EXPECT_THROW(NSLayoutConstraint::constraintsWithVisualFormat(bad, 0, {}, {{"a", a}}), foundation::NSException)
            << bad;
    }
    // The format is well formed, but the view has no superview for the bars to stand for, so this
    // must throw too.
    auto loose = UIView::create();
    EXPECT_THROW(NSLayoutConstraint::constraintsWithVisualFormat("H:|[l]|", 0, {}, {{"l", loose}}),
                 foundation::NSException);
}

// However often a view in a window is marked, it is laid out once in the next turn, and not inside
// setNeedsLayout() itself.
TEST_F(UIViewLayout, SetNeedsLayoutCoalescesIntoOnePassPerTurn) {
    auto view = std::make_shared<CountingView>();
    window->addSubview(view);
    // Entering the window may cause layouts of its own. They are run off here and the counter is
    // set back, so that later numbers come from the two calls below alone.
    ASSERT_TRUE(settle());
    view->layouts = 0;
    view->setNeedsLayout();
    view->setNeedsLayout();
    EXPECT_EQ(pendingUIWork(), 1u);
    EXPECT_EQ(view->layouts, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->layouts, 1);
    // Outside a window nothing is queued until asked.
    auto loose = std::make_shared<CountingView>();
    loose->setNeedsLayout();
    // The loose view is still marked as needing layout, which is why layoutIfNeeded() then runs
    // exactly one pass synchronously.
    EXPECT_EQ(pendingUIWork(), 0u);
    loose->layoutIfNeeded();
    EXPECT_EQ(loose->layouts, 1);
}

// No layout call appears here on purpose: masks are applied within setFrame(). The parent grows by
// 100 across and 50 down; the flexible width takes the first (80 + 100 = 180), the flexible top
// margin the second (10 + 50 = 60), and the height stays 20.
TEST_F(UIViewLayout, AutoresizingFollowsBoundsAtOnce) {
    auto parent = UIView::create({0, 0, 100, 100});
    auto child = UIView::create({10, 10, 80, 20});
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    parent->addSubview(child);
    parent->setFrame({0, 0, 200, 150});
    EXPECT_EQ(child->frame(), (CGRect{10, 60, 180, 20}));
}

// Measures a content view from the inside out: its size is the label's plus the paddings, 10 + 12
// = 22 down and 16 + 16 = 32 across.
TEST_F(UIViewLayout, FittingSizeGrowsWithPinnedContent) {
    auto content = UIView::create();
    auto label = UILabel::create();
    label->setText("Wohnung");
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(label);
    NSLayoutConstraint::activateConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("V:|-10-[l]-12-|", 0, {}, {{"l", label}}));
    NSLayoutConstraint::activateConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("H:|-16-[l]-16-|", 0, {}, {{"l", label}}));
    auto labelSize = label->intrinsicContentSize();
    // The width is required and stays 390, while the height has only the fitting priority, so the
    // target of 0 gives way to what the content needs.
    auto fitted =
        content->systemLayoutSizeFittingSize({390, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
    EXPECT_EQ(fitted, (CGSize{390, labelSize.height + 22}));
    // Without a required width both directions shrink to the content, so here the side paddings of
    // 32 show up in the width as well.
    auto compressed = content->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize);
    EXPECT_EQ(compressed, (CGSize{labelSize.width + 32, labelSize.height + 22}));
}

// A view without constraints of its own falls back on measuring its content at the required width.
// The height must be that of the wrapped text, not of the single line the label would like.
TEST_F(UIViewLayout, UnconstrainedContentMeasuredAtARequiredWidthAnswersItsWrappedHeight) {
    auto label = UILabel::create();
    label->setNumberOfLines(0);
    label->setText("Helle Dreizimmerwohnung mit Balkon, Lift und Blick auf den See");
    // Measured without a width limit, this is the height of one line; the last check uses it to
    // make sure the text really wrapped at 120.
    const CGFloat oneLine = label->sizeThatFits({0, 0}).height;
    auto fitted =
        label->systemLayoutSizeFittingSize({120, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
    EXPECT_EQ(fitted.width, 120);
    EXPECT_EQ(fitted.height, label->sizeThatFits({120, 0}).height);
    EXPECT_GT(fitted.height, 2 * oneLine);

    // A plain view has no content to measure: it keeps the target.
    auto plain = UIView::create({0, 0, 10, 10});
    EXPECT_EQ(
        plain->systemLayoutSizeFittingSize({120, 300}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel),
        (CGSize{120, 300}));
}

// Adding a view that is already arranged moves it rather than listing it twice. The order b, c, a
// then decides the positions checked further down.
TEST_F(UIViewLayout, StackViewArrangesAndReAddingMovesToTheEnd) {
    auto a = UIView::create({0, 0, 30, 10}), b = UIView::create({0, 0, 50, 10}), c = UIView::create({0, 0, 20, 10});
    auto stack = UIStackView::create({a, b, c});
    stack->setSpacing(5);
    stack->addArrangedSubview(a);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<UIViewPtr>{b, c, a}));
    // Widths 50 + 20 + 30 plus two gaps of 5 make 110; across the axis the highest view counts, so
    // 10.
    EXPECT_EQ(stack->intrinsicContentSize(), (CGSize{110, 10}));
    stack->setFrame({0, 0, 200, 40});
    b->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::horizontal);
    a->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::horizontal);
    stack->layoutIfNeeded();
    EXPECT_EQ(b->frame(), (CGRect{0, 0, 50, 40}));
    // The slack is 200 - 110 = 90 and goes to c, whose hugging was left at its default: 20 + 90 =
    // 110. Then a starts at 55 + 110 + 5 = 170.
    EXPECT_EQ(c->frame(), (CGRect{55, 0, 110, 40}));  // the one that hugs least takes the rest
    EXPECT_EQ(a->frame(), (CGRect{170, 0, 30, 40}));
    c->setHidden(true);
    stack->setNeedsLayout();
    stack->layoutIfNeeded();
    // A hidden view gives up its gap along with its width: b's 50 and a single gap of 5 put a at
    // 55, not 60.
    EXPECT_EQ(a->frame().origin.x, 55);
}

// The stack has no height constraint, so its height comes from its arranged views. Hiding one must
// therefore reach both the stack's own layout and the superview that sizes it.
TEST_F(UIViewLayout, StackViewArrangesAgainWhenAnArrangedViewIsShownOrHidden) {
    auto a = UIView::create({0, 0, 30, 10}), b = UIView::create({0, 0, 50, 10}), c = UIView::create({0, 0, 20, 10});
    // Only c keeps the default vertical hugging, so it would be the one to stretch if the stack
    // ever got more height than its content.
    for (const auto& v : {a, b})
        v->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::vertical);
    auto stack = UIStackView::create({a, b, c});
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(stack);
    NSLayoutConstraint::activateConstraints({stack->topAnchor().constraintEqualTo(window->topAnchor(), 100),
                                             stack->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                             stack->widthAnchor().constraintEqualToConstant(200)});
    ASSERT_TRUE(settle());
    EXPECT_EQ(stack->frame(), (CGRect{0, 100, 200, 30}));
    EXPECT_EQ(c->frame(), (CGRect{0, 20, 200, 10}));

    // Nothing but the flag changes: the stack shrinks and the views below move up.
    b->setHidden(true);
    // Checked before settle(): the flag change itself must mark the stack, as nobody calls
    // setNeedsLayout() here.
    EXPECT_TRUE(stack->needsLayout());
    ASSERT_TRUE(settle());
    EXPECT_EQ(stack->frame().size.height, 20);
    EXPECT_EQ(c->frame(), (CGRect{0, 10, 200, 10}));
    b->setHidden(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(stack->frame().size.height, 30);
    EXPECT_EQ(c->frame(), (CGRect{0, 20, 200, 10}));
}

// Hugging decides who takes slack only among views whose constraints let them grow. The three
// parts go through ample room, too little room, and ample room with the hugging turned round.
TEST_F(UIViewLayout, StackViewFillKeepsARequiredSizeAndGivesTheSlackToTheOthers) {
    // The icon hugs least, but its width is required: the title takes the slack.
    auto icon = UIView::create(), badge = UIView::create();
    auto title = UILabel::create();
    title->setText("Wohnung");
    // One step below the default, so by hugging alone the icon would be first in line for the
    // extra width.
    icon->setContentHuggingPriority(UILayoutPriorityDefaultLow - 1, UILayoutConstraintAxis::horizontal);
    badge->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::horizontal);
    NSLayoutConstraint::activateConstraints({icon->widthAnchor().constraintEqualToConstant(24),
                                             badge->widthAnchor().constraintGreaterThanOrEqualToConstant(10),
                                             badge->widthAnchor().constraintLessThanOrEqualToConstant(40)});
    auto stack = UIStackView::create({icon, title, badge});
    stack->setFrame({0, 0, 300, 30});
    stack->layoutIfNeeded();
    EXPECT_EQ(icon->frame().size.width, 24);
    // With no content of its own and strong hugging the badge stays at its lower bound, which
    // leaves 300 - 24 - 10 = 266 for the title.
    EXPECT_EQ(badge->frame().size.width, 10);
    EXPECT_EQ(title->frame(), (CGRect{24, 0, 266, 30}));

    // Too narrow: the title gives way, the fixed views keep their sizes.
    stack->setFrame({0, 0, 60, 30});
    stack->layoutIfNeeded();
    EXPECT_EQ(icon->frame().size.width, 24);
    // What remains after the fixed 24 and the badge's minimum of 10: 60 - 34 = 26.
    EXPECT_EQ(title->frame().size.width, 26);
    EXPECT_EQ(badge->frame(), (CGRect{50, 0, 10, 30}));

    // A bounded view takes what its bound allows, and the rest passes on.
    title->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::horizontal);
    badge->setContentHuggingPriority(UILayoutPriorityDefaultLow, UILayoutConstraintAxis::horizontal);
    stack->setFrame({0, 0, 300, 30});
    stack->layoutIfNeeded();
    // The badge now hugs less than the title and grows first, but stops at its upper bound of 40.
    // The title gets the remainder despite its stronger hugging: 300 - 24 - 40 = 236.
    EXPECT_EQ(badge->frame().size.width, 40);
    EXPECT_EQ(title->frame().size.width, 236);
}

// Runs the same label through both ways of getting a width, by constraints and by a stack view,
// because either could wrongly measure at the old 200 wide frame.
TEST_F(UIViewLayout, ALabelIsAsHighAsItsLinesAtTheWidthTheLayoutGivesIt) {
    // Each label starts with a narrower frame than the layout gives it (a builder's frame): its
    // height is measured at the resolved width, so text that fits there takes one line.
    constexpr std::string_view shortText = "Hohenbrunn, Flat, CHF 1000 - 2000";
    constexpr std::string_view longText =
        "Hohenbrunn, Flat, CHF 1000 - 2000, 3.5 rooms, with a balcony, a lift and a view of the lake";
    struct Case {
        const char* name;
        long lines;
        std::string_view text;
        int expectedLines;
    };
    // A line limit of 2 must not reserve two lines for short text, 0 means no limit, and a limit
    // of 1 keeps even long text on one line.
    for (const auto& c :
         {Case{"two lines allowed, short text", 2, shortText, 1}, Case{"two lines allowed, long text", 2, longText, 2},
          Case{"any number of lines, short text", 0, shortText, 1}, Case{"one line, long text", 1, longText, 1}}) {
        SCOPED_TRACE(c.name);
        auto container = UIView::create({0, 0, 390, 300});
        window->addSubview(container);
        auto label = UILabel::create();
        label->setFrame({16, 38, 200, 40});
        label->setNumberOfLines(c.lines);
        label->setText(std::string(c.text));
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(label);
        NSLayoutConstraint::activateConstraints(
            {label->topAnchor().constraintEqualTo(container->topAnchor(), 10),
             label->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 16),
             label->trailingAnchor().constraintEqualTo(container->trailingAnchor(), -16)});
        container->layoutIfNeeded();
        const CGFloat lineHeight = label->sizeThatFits({0, 0}).height;
        // Trailing constants are added to the edge, so -16 puts it at 374, and 374 - 16 = 358.
        EXPECT_EQ(label->frame().size.width, 358);
        EXPECT_EQ(label->frame().size.height, c.expectedLines == 1 ? lineHeight : label->sizeThatFits({358, 0}).height);
        // Half a line of tolerance on both sides turns the height into a line count, independent
        // of the equality above, which would also hold if both sides measured wrongly in the same
        // way.
        EXPECT_GT(label->frame().size.height, (c.expectedLines - 0.5) * lineHeight);
        EXPECT_LT(label->frame().size.height, (c.expectedLines + 0.5) * lineHeight);

        // The same label in a vertical stack that fills across, over a view that takes the slack.
        label->removeFromSuperview();
        label->setFrame({0, 0, 200, 40});
        auto filler = UIView::create({0, 0, 10, 30});
        auto stack = UIStackView::create({label, filler});
        stack->setAxis(UILayoutConstraintAxis::vertical);
        stack->setFrame({0, 0, 358, 200});
        // The stack has to pass the width on to the label when asked for its own height; 30 is the
        // filler's height.
        EXPECT_EQ(stack->intrinsicContentSizeForWidth(358).height, label->sizeThatFits({358, 0}).height + 30);
        stack->layoutIfNeeded();
        EXPECT_EQ(label->frame().size, (CGSize{358, label->sizeThatFits({358, 0}).height}));
        container->removeFromSuperview();
    }
}

TEST_F(UIViewLayout, SafeAreaAndKeyWindow) {
    EXPECT_EQ(UIWindow::keyWindow(), window);
    EXPECT_EQ(window->statusBarFrame(), (CGRect{0, 0, 390, 47}));
    auto v = UIView::create({0, 20, 390, 800});
    window->addSubview(v);
    // Only the part that the unsafe strips really cover counts. The view starts at 20, so 47 - 20
    // = 27 is left on top; it ends at 820, 10 beyond the safe bottom edge at 844 - 34 = 810.
    EXPECT_EQ(v->safeAreaInsets(), (UIEdgeInsets{27, 0, 10, 0}));
    auto pinned = UIView::create();
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(pinned);
    NSLayoutConstraint::activateConstraints({
        pinned->topAnchor().constraintEqualTo(window->safeAreaLayoutGuide()->topAnchor()),
        pinned->bottomAnchor().constraintEqualTo(window->safeAreaLayoutGuide()->bottomAnchor()),
        pinned->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
        pinned->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
    });
    window->layoutIfNeeded();
    // The guide runs from 47 to 810, which gives 763.
    EXPECT_EQ(pinned->frame(), (CGRect{0, 47, 390, 763}));
    auto second = UIWindow::create();
    second->makeKeyAndVisible();
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(UIWindow::keyWindow(), second);
    second->setHidden(true);
    // Hiding the key window does not hand the role back to the window that had it before.
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
}

// Records the safe area each time it hears of a change.
class SafeAreaRecordingView : public UIView {
public:
    void safeAreaInsetsDidChange() override {
        UIView::safeAreaInsetsDidChange();
        heard.push_back(safeAreaInsets());
    }
    // Keeps the notices in order, and the tests compare the whole list, so a missing, doubled or
    // intermediate notice fails even when the last value is right.
    std::vector<UIEdgeInsets> heard;
};

// A layout pass hands each view its superview's safe part; a view moved by a layout on the way
// still hears its own, and a view whose safe area stays the same hears nothing.
TEST_F(UIViewLayout, EveryViewHearsOnceOfEachSafeAreaChangeAPassFinds) {
    auto make = [](CGRect frame) {
        auto view = std::make_shared<SafeAreaRecordingView>();
        view->setFrame(frame);
        return view;
    };
    auto outer = make({0, 0, 390, 844});
    auto inner = make({10, 30, 370, 700});
    auto deepest = make({0, 0, 100, 50});
    auto lower = make({0, 780, 390, 64});
    auto cargo = make({0, 0, 50, 50});
    window->addSubview(outer);
    outer->addSubview(inner);
    inner->addSubview(deepest);
    outer->addSubview(lower);
    inner->addSubview(cargo);
    window->layoutIfNeeded();
    using Heard = std::vector<UIEdgeInsets>;
    // The expected insets shrink with the position: inner starts at 30, so 47 - 30 = 17 remains on
    // top, and it ends at 730, above the bottom strip. The other way round, lower touches only the
    // bottom strip.
    EXPECT_EQ(outer->heard, (Heard{{47, 0, 34, 0}}));
    EXPECT_EQ(inner->heard, (Heard{{17, 0, 0, 0}}));
    EXPECT_EQ(deepest->heard, (Heard{{17, 0, 0, 0}}));
    EXPECT_EQ(lower->heard, (Heard{{0, 0, 34, 0}}));
    EXPECT_EQ(cargo->heard, (Heard{{17, 0, 0, 0}}));

    // A deeper status bar; inner's layout, which runs before its subviews', moves cargo down to lower.
    struct Mover : UIView {
        UIViewPtr cargo, target;
        void layoutSubviews() override {
            // Runs in the middle of a layout pass, which is the point: cargo changes its superview
            // while new safe areas are being handed down. Dropping the reference afterwards makes
            // the move happen only once.
            if (cargo && target) target->addSubview(cargo);
            cargo.reset();
        }
    };
    auto mover = std::make_shared<Mover>();
    mover->setFrame({0, 0, 10, 10});
    mover->cargo = cargo;
    mover->target = lower;
    // Put at index 0, ahead of deepest and cargo among inner's subviews.
    inner->insertSubviewAtIndex(mover, 0);
    window->setSafeAreaInsets(UIEdgeInsets{60, 0, 34, 0});
    window->layoutIfNeeded();
    EXPECT_EQ(outer->heard, (Heard{{47, 0, 34, 0}, {60, 0, 34, 0}}));
    EXPECT_EQ(inner->heard, (Heard{{17, 0, 0, 0}, {30, 0, 0, 0}}));
    EXPECT_EQ(deepest->heard, (Heard{{17, 0, 0, 0}, {30, 0, 0, 0}}));
    EXPECT_EQ(lower->heard, (Heard{{0, 0, 34, 0}}));
    EXPECT_EQ(cargo->superview(), lower);
    // Cargo must not hear inner's new 30 on its way. In lower, which is 64 high with 34 unsafe,
    // the safe part ends at 30, so a view 50 high overlaps by 20.
    EXPECT_EQ(cargo->heard, (Heard{{17, 0, 0, 0}, {0, 0, 20, 0}}));
    EXPECT_EQ(cargo->safeAreaInsets(), (UIEdgeInsets{0, 0, 20, 0}));
    outer->removeFromSuperview();
}

// The tag bar's case: a bar whose own height constraint opens it, a sibling pinned
// below it, both placed by their superview, which sits in a container sized by them.
struct TagBarScene {
    UIViewPtr root;    // placed in code
    UIViewPtr column;  // placed by root, as high as its content
    UIViewPtr bar;     // holds its own height constraint
    UIViewPtr below;   // pinned under the bar
    UIViewPtr footer;  // pinned under the column, in root
    NSLayoutConstraintPtr height;

    // Builds the tree before activating anything, because a constraint between two views needs a
    // common ancestor to hold it. Root keeps its mask translation and so its frame from code; the
    // other four are placed by constraints.
    explicit TagBarScene(const std::shared_ptr<UIWindow>& window) {
        root = UIView::create({0, 0, 390, 600});
        window->addSubview(root);
        column = UIView::create();
        bar = UIView::create();
        below = UIView::create();
        footer = UIView::create();
        for (const auto& v : {column, bar, below, footer}) v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(column);
        root->addSubview(footer);
        column->addSubview(bar);
        column->addSubview(below);
        // Starts closed. The tests open the bar through this one constraint, which bar holds
        // itself, so a change has to travel up to column and root.
        height = bar->heightAnchor().constraintEqualToConstant(0);
        // Column gets no height of its own: it follows from the pins between its top, bar, below
        // and its bottom, here 0 + 44. Footer then hangs on column's bottom edge at 8 + 44 = 52.
        NSLayoutConstraint::activateConstraints({
            column->topAnchor().constraintEqualTo(root->topAnchor(), 8),
            column->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            column->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
            bar->topAnchor().constraintEqualTo(column->topAnchor()),
            bar->leadingAnchor().constraintEqualTo(column->leadingAnchor()),
            bar->trailingAnchor().constraintEqualTo(column->trailingAnchor()),
            height,
            below->topAnchor().constraintEqualTo(bar->bottomAnchor()),
            below->leadingAnchor().constraintEqualTo(column->leadingAnchor()),
            below->trailingAnchor().constraintEqualTo(column->trailingAnchor()),
            below->heightAnchor().constraintEqualToConstant(44),
            below->bottomAnchor().constraintEqualTo(column->bottomAnchor()),
            footer->topAnchor().constraintEqualTo(column->bottomAnchor()),
            footer->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            footer->widthAnchor().constraintEqualToConstant(100),
            footer->heightAnchor().constraintEqualToConstant(20),
        });
        // Resolves the closed state, so that a test's later change meets a finished layout and not
        // a first one.
        root->layoutIfNeeded();
    }
};

TEST_F(UIViewLayout, AChangedConstraintLaysOutTheViewsThatPlaceItsItems) {
    // However the change comes and wherever the layout is asked for, the bar opens,
    // the sibling below it moves down, and the container and what follows it grow.
    struct Case {
        const char* name;
        // Splits a case into how the height changes and who asks for the layout, so both can vary
        // without repeating the expectations.
        std::function<void(TagBarScene&)> change;
        std::function<void(TagBarScene&)> resolve;
    };
    const auto rootLayout = [](TagBarScene& s) { s.root->layoutIfNeeded(); };
    const Case cases[] = {
        {"constant, root's layoutIfNeeded", [](TagBarScene& s) { s.height->setConstant(61); }, rootLayout},
        {"constant, the holder's layoutIfNeeded", [](TagBarScene& s) { s.height->setConstant(61); },
         [](TagBarScene& s) { s.bar->layoutIfNeeded(); }},
        {"constant, the window's coalesced pass", [](TagBarScene& s) { s.height->setConstant(61); },
         [](TagBarScene&) { ASSERT_TRUE(settle()); }},
        {"priority: the required height gives way to a higher optional one",
         [](TagBarScene& s) {
             // The open height is already active but loses to the required 0, as the check in
             // between proves. Lowering the closed one below it must then flip the result, though
             // no constant changes.
             auto open = s.bar->heightAnchor().constraintEqualToConstant(61);
             open->setPriority(UILayoutPriorityDefaultHigh);
             open->setActive(true);
             s.root->layoutIfNeeded();
             // A failing ASSERT leaves only this lambda; the loop records the failure and goes on
             // with the checks after it.
             ASSERT_EQ(s.bar->frame().height(), 0);
             s.height->setPriority(UILayoutPriorityDefaultLow);
         },
         rootLayout},
        {"deactivating the closed height for an open one",
         [](TagBarScene& s) {
             s.height->setActive(false);
             // Added straight to its holder rather than by setActive(), so that way in must mark
             // the placing views as well.
             s.bar->addConstraint(s.bar->heightAnchor().constraintEqualToConstant(61));
         },
         rootLayout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TagBarScene scene(window);
        ASSERT_EQ(scene.below->frame(), (CGRect{0, 0, 390, 44}));
        ASSERT_EQ(scene.footer->frame().minY(), 8 + 44);
        c.change(scene);
        // Marking bar alone would not do: column places bar and below, and root places column,
        // whose height depends on them.
        EXPECT_TRUE(scene.column->needsLayout());
        EXPECT_TRUE(scene.root->needsLayout());
        c.resolve(scene);
        EXPECT_EQ(scene.bar->frame(), (CGRect{0, 0, 390, 61}));
        EXPECT_EQ(scene.below->frame(), (CGRect{0, 61, 390, 44}));
        // 61 for the open bar plus 44 for below makes 105, and footer moves to 8 + 105 = 113.
        EXPECT_EQ(scene.column->frame(), (CGRect{0, 8, 390, 105}));
        EXPECT_EQ(scene.footer->frame().minY(), 8 + 105);
        scene.root->removeFromSuperview();
    }
}

// The counterpart of the test before: the marking climbs only as far as frames can depend on the
// change, which spares the views above a needless pass.
TEST_F(UIViewLayout, AConstraintChangeStopsAtAViewPlacedInCode) {
    // Above a view whose frame is set in code nothing can move: its superview keeps its layout.
    auto outer = std::make_shared<CountingView>();
    outer->setFrame({0, 0, 390, 600});
    window->addSubview(outer);
    TagBarScene scene(window);
    // The scene puts its root into the window first; this moves it under outer, and the following
    // settle() runs off the layouts the move causes, before the count is taken.
    outer->addSubview(scene.root);
    ASSERT_TRUE(settle());
    const int layouts = outer->layouts;
    scene.height->setConstant(30);
    EXPECT_TRUE(scene.root->needsLayout());
    EXPECT_FALSE(outer->needsLayout());
    ASSERT_TRUE(settle());
    EXPECT_EQ(outer->layouts, layouts);
    EXPECT_EQ(scene.below->frame().minY(), 30);
}

// EXPECT_DEATH runs its block in a child process and matches what that prints to stderr, so the
// abort doesn't end the test run. Joining the worker keeps the block from finishing before the
// check has fired.
TEST(UIViewDeathTest, UICallsOffTheMainThreadAreFatal) {
    auto view = UIView::create();
    EXPECT_DEATH(
        {
            std::thread worker([&] { view->setNeedsLayout(); });
            worker.join();
        },
        "UIView.setNeedsLayout must run on the main thread");
    EXPECT_DEATH(
        {
            std::thread worker([] { UIView::create(); });
            worker.join();
        },
        "must run on the main thread");
}

// A row whose wrapping label is pinned to the content view's margins on all four sides.
struct WrappingCell : UITableViewCell {
    // The label is created by its member initializer, which runs before this body, so it can be
    // used here at once. Being pinned on all four sides lets the row's height follow from the
    // text: the wrapped label plus 11 + 11.
    explicit WrappingCell(std::string identifier) : UITableViewCell(std::move(identifier)) {
        label->setNumberOfLines(0);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto content = contentView();
        content->setLayoutMargins({11, 16, 11, 16});
        content->addSubview(label);
        auto margins = content->layoutMarginsGuide();
        NSLayoutConstraint::activateConstraints({
            label->leadingAnchor().constraintEqualTo(margins->leadingAnchor()),
            label->trailingAnchor().constraintEqualTo(margins->trailingAnchor()),
            label->topAnchor().constraintEqualTo(margins->topAnchor()),
            label->bottomAnchor().constraintEqualTo(margins->bottomAnchor()),
        });
    }
    std::shared_ptr<UILabel> label = UILabel::create();
};

// Serves one cell for each text. The cast to WrappingCell holds only if that class is registered
// under the same identifier, and at() throws for a row beyond the list.
struct WrappingRows : UITableViewDataSource {
    std::vector<std::string> texts;
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return static_cast<long>(texts.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& path) override {
        auto cell = std::static_pointer_cast<WrappingCell>(table.dequeueReusableCell("Wrap", path));
        cell->label->setText(texts.at(static_cast<std::size_t>(path.row)));
        return cell;
    }
};

// A row must be measured at the width its text finally gets. A fixed advance makes the wrapping
// predictable: a table of 232 leaves 200 for text, so 20 graphemes a line.
TEST_F(UIViewLayout, SelfSizingRowsAreAsHighAsTheirWrappedLabelPlusTheMargins) {
    // Ten points a grapheme, twenty a line: at 200 pt of text the words below take one, two and five lines.
    coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    auto rows = std::make_shared<WrappingRows>();
    rows->texts = {"Haus am See", "Wohnung mit Blick auf den See",
                   "Helle Wohnung mit Balkon, ruhige Lage nahe am Bahnhof, Keller und Estrich inklusive"};
    for (CGFloat width : {232.0, 320.0, 390.0}) {
        SCOPED_TRACE("table width " + std::to_string(width));
        auto table = UITableView::create({0, 0, width, 700});
        table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        // Only a starting value. The first text gives 20 + 22 = 42 at the narrowest width, so a
        // row that kept its estimate would be caught.
        table->setEstimatedRowHeight(44);
        table->registerClass<WrappingCell>("Wrap");
        table->setDataSource(rows);
        window->addSubview(table);
        table->layoutIfNeeded();
        std::vector<long> lines;
        for (long row = 0; row < 3; ++row) {
            auto cell = std::static_pointer_cast<WrappingCell>(table->cellForRowAtIndexPath({0, row}));
            ASSERT_TRUE(cell);
            // The table's width less the side margins of 16 + 16; the 22 below are the margins
            // above and below the text.
            const CGFloat textWidth = width - 32;
            auto expected = cell->label->sizeThatFits({textWidth, 0}).height + 22;
            EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(), expected) << "row " << row;
            EXPECT_EQ(cell->label->frame(), (CGRect{16, 11, textWidth, expected - 22})) << "row " << row;
            lines.push_back(static_cast<long>(cell->label->currentLayout().lines.size()));
        }
        if (width == 232.0) {
            // The second text breaks after "Blick", since "auf" would bring that line to 21
            // graphemes. The exact counts are checked only at this width; the wider tables compare
            // with the label's own measurement.
            EXPECT_EQ(lines, (std::vector<long>{1, 2, 5}));
        }
        table->removeFromSuperview();
    }
    // The measurer is set through a static call and would outlast this test, so the fixed one is
    // taken out again.
    coretext::TextMeasurer::install(nullptr);
}

// The holder must report a constraint it can't use even though it has no constrained subview to
// resolve, and the screen audit must pick that report up a single time.
TEST_F(UIViewLayout, UnusedConstraintsReachTheScreenAuditOnceEvenWithoutConstrainedSubviews) {
    // The holder lays out nothing by constraints itself: its only subview has its frame set in code.
    auto screen = UIView::create({0, 0, 390, 844});
    window->addSubview(screen);
    auto panel = UIView::create({0, 100, 390, 300});
    screen->addSubview(panel);
    auto left = UIView::create({0, 0, 100, 100}), right = UIView::create({200, 0, 100, 100});
    panel->addSubview(left);
    panel->addSubview(right);
    auto a = UIView::create(), b = UIView::create();
    a->setTranslatesAutoresizingMaskIntoConstraints(false);
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    left->addSubview(a);
    right->addSubview(b);
    // The two views sit in different superviews, so their nearest common ancestor is panel, which
    // places neither of them.
    auto across = a->widthAnchor().constraintEqualTo(b->widthAnchor());
    NSLayoutConstraint::activateConstraints({across});
    ASSERT_EQ(across->holder(), panel);
    auto before = unresolvedConstraintReports().size();
    ASSERT_TRUE(settle());
    // Forces a second pass over the same constraint, to show that it doesn't add a second report.
    panel->setNeedsLayout();
    ASSERT_TRUE(settle());
    auto reports = unresolvedConstraintReports();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_NE(reports.back().find("different containers"), std::string::npos) << reports.back();
    auto findings = auditScreen();
    auto layout = std::count_if(findings.begin(), findings.end(), [](const UIScreenAuditFinding& f) {
        return f.check == UIScreenAuditCheck::layout && f.message.find("different containers") != std::string::npos;
    });
    EXPECT_EQ(layout, 1) << describeScreenAuditFindings(findings);
}

}  // namespace
