/*
 * Exercises the hosting controller and its view graph: how a declarative root turns into a
 * navigation item, a fitting size, laid-out nodes, drawn pixels and audit findings. The usual path
 * is to build a root view, wrap it in a controller, give it a frame or a window, run a layout or
 * settle(), and only then read the result. Images are rendered at scale 2, so a point coordinate
 * is doubled to find its pixel. The environment test drives a ViewGraph directly, without a
 * controller.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace declarativeui {
namespace {

// Prepares the phone screen before each test and checks afterwards that the work a test left
// behind still settles.
class UIHostingControllerTest : public ::testing::Test {
protected:
    void SetUp() override { quelmo::test::PhoneScreen().prepare(); }
    void TearDown() override {
        // The measurer is installed globally, so one set by a test would otherwise change text
        // sizes in the tests after it.
        coretext::TextMeasurer::install(nullptr);
        EXPECT_TRUE(uikit::settle());
    }
};

TEST_F(UIHostingControllerTest, TheFirstLayoutFillsTheNavigationItemBeforeAPush) {
    auto controller = UIHostingController::create(
        VStack({TextVerbatim("Saved searches")})
            .navigationTitle("Watchlist")
            .navigationBarTitleDisplayModeInline()
            .navigationBarBackButtonHidden()
            .toolbar({{ToolbarItemPlacement::navigationBarLeading, Button(TextVerbatim("Close"), [] {})},
                      {ToolbarItemPlacement::principal, TextVerbatim("Watchlist")},
                      {ToolbarItemPlacement::navigationBarTrailing, TextVerbatim("Edit")}}));
    // Creating the controller alone sets no title; the checks after the layout show that the
    // layout pass fills the item.
    EXPECT_FALSE(controller->navigationItem()->title());

    // There is no window and no navigation controller here, so the item has to be filled by this
    // layout alone.
    controller->view()->setFrame({0, 0, 390, 844});
    controller->view()->layoutIfNeeded();

    const auto& item = controller->navigationItem();
    EXPECT_EQ(item->title(), "Watchlist");
    EXPECT_TRUE(item->hidesBackButton());
    // ASSERT rather than EXPECT, because element 0 is indexed below.
    ASSERT_EQ(item->leftBarButtonItems().size(), 1u);
    ASSERT_EQ(item->rightBarButtonItems().size(), 1u);
    EXPECT_TRUE(item->titleView());
    // The leading button sits in a hosting view of its own with a separate graph, so "Close" is
    // looked up there and not in the controller's graph.
    auto close = std::dynamic_pointer_cast<UIHostingView>(item->leftBarButtonItems()[0]->customView());
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->graph()->findText("Close"));
    EXPECT_GT(close->frame().size.width, 0);
}

TEST_F(UIHostingControllerTest, TheViewAnswersAFittingSizeFromTheMeasuredText) {
    coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    auto controller = UIHostingController::create(TextVerbatim("abcd efgh").padding(8));
    // Unbounded: one line of nine graphemes.
    EXPECT_EQ(controller->view()->sizeThatFits({0, 0}), (CGSize{90 + 16, 20 + 16}));
    // 60 points wide: the text wraps to two lines inside the padding.
    EXPECT_EQ(controller->view()->sizeThatFits({60, 0}), (CGSize{40 + 16, 40 + 16}));
}

TEST_F(UIHostingControllerTest, AReplacedRootKeepsTheGraphAndLaysOutToTheBounds) {
    auto controller = UIHostingController::create(TextVerbatim("one"));
    controller->view()->setFrame({0, 0, 200, 100});
    controller->view()->layoutIfNeeded();
    // The frame is not set again, so the new root has to fit the bounds given above. The 1e9 lets
    // the text grow far past them, and the expected width of 200 shows that the bounds limit it;
    // "two" alone would be narrower.
    controller->setRootView(
        TextVerbatim("two").frame(std::nullopt, CGFloat(1e9), std::nullopt, std::nullopt, Alignment::center()));
    controller->view()->layoutIfNeeded();
    auto two = controller->graph()->findText("two");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->frame().size.width, 200);
    // The old text must be gone from the graph, not merely covered by the new one.
    EXPECT_FALSE(controller->graph()->findText("one"));
}

// Runs an animated push from start to end: settle() has to return true both after the root is
// installed and after the push, so neither may keep queuing work.
TEST_F(UIHostingControllerTest, AHostingControllerPushedInAVisibleWindowSettles) {
    auto window = uikit::UIWindow::create();
    window->makeKeyAndVisible();
    auto root = UIHostingController::create(TextVerbatim("Start").navigationTitle("Start"));
    auto navigation = uikit::UINavigationController::create(root);
    window->setRootViewController(navigation);
    ASSERT_TRUE(uikit::settle());

    auto next = UIHostingController::create(
        VStack({TextVerbatim("Results")})
            .navigationTitle("Results")
            .toolbar({{ToolbarItemPlacement::navigationBarTrailing, Button(TextVerbatim("Edit"), [] {})}}));
    // The push is animated, so the top controller and the frames are read only after the next
    // settle().
    navigation->pushViewController(next, true);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(navigation->topViewController(), next);
    auto results = next->graph()->findText("Results");
    ASSERT_TRUE(results);
    EXPECT_GT(results->frame().size.width, 0);
    // Detaches the controllers from the window before TearDown settles once more.
    window->setRootViewController(nullptr);
}

// Lays a page out in a window that is shown only for a moment, pops it, and then pushes the same
// page in a second, visible window. The page must keep its item through the first part and still
// settle in the second.
TEST_F(UIHostingControllerTest, PreRenderingInAHiddenWindowFillsTheItemAndSettles) {
    auto window = uikit::UIWindow::create();
    window->setHidden(true);
    auto navigation = uikit::UINavigationController::create(UIHostingController::create(TextVerbatim("root")));
    window->setRootViewController(navigation);
    auto page = UIHostingController::create(
        ScrollView(VStack({TextVerbatim("Results")}))
            .navigationTitle("Results")
            .toolbar({{ToolbarItemPlacement::principal, TextVerbatim("Results")},
                      {ToolbarItemPlacement::navigationBarTrailing, Button(TextVerbatim("Edit"), [] {})}}));
    navigation->pushViewController(page, false);
    // The window is visible just for this one layout pass. Nothing settles between showing and
    // hiding it, so any work queued here is still pending when the page is popped.
    window->setHidden(false);
    window->layoutIfNeeded();
    window->setHidden(true);
    // The local page pointer keeps the controller alive after the pop, so its item can still be
    // read below.
    navigation->popViewController(false);
    navigation->view()->layoutSubviews();
    ASSERT_TRUE(uikit::settle());
    // The title and the trailing button outlive the pop.
    EXPECT_EQ(page->navigationItem()->title(), "Results");
    EXPECT_EQ(page->navigationItem()->rightBarButtonItems().size(), 1u);

    // The real push in a visible window then settles too.
    auto shown = uikit::UIWindow::create();
    shown->makeKeyAndVisible();
    auto real = uikit::UINavigationController::create(UIHostingController::create(TextVerbatim("start")));
    shown->setRootViewController(real);
    ASSERT_TRUE(uikit::settle());
    // This is the same controller as before, now with a laid-out graph and a filled item, pushed
    // with animation.
    real->pushViewController(page, true);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(real->topViewController(), page);
    shown->setRootViewController(nullptr);
    window->setRootViewController(nullptr);
}

// A view that reads two environment values and uses each in a button, so a tap shows whether the
// value arrived.
struct LeavingScreen {
    Environment<PresentationMode> presentationMode{&EnvironmentValues::presentationMode};
    Environment<OpenURLAction> openURL{&EnvironmentValues::openURL};
    // std::tie yields references, so attaching writes into this view value's own members, which
    // body() reads afterwards.
    auto dynamicProperties() { return std::tie(presentationMode, openURL); }
    AnyView body() const {
        // The actions run after body() has returned, so the buttons capture copies and not
        // references to this view value.
        auto mode = presentationMode.get();
        auto open = openURL.get();
        return VStack({Button(TextVerbatim("Back"), [mode] { mode.dismiss(); }),
                       Button(TextVerbatim("Terms"), [open] { open("https://listing.test/terms"); })});
    }
};

TEST_F(UIHostingControllerTest, TheHostedScreenDrawsOnTheSystemBackgroundUnlessItIsCleared) {
    // Over a red view: the hosting view paints the system background (white, black in
    // the dark appearance) around its content, and nothing once its colour is clear.
    auto window = uikit::UIWindow::create();
    window->makeKeyAndVisible();
    auto below = uikit::UIView::create({0, 0, 390, 844});
    below->setBackgroundColor(uikit::UIColor::redColor());
    window->addSubview(below);
    auto controller = UIHostingController::create(VStack({TextVerbatim("Sheet")}));
    controller->view()->setFrame({0, 400, 390, 444});
    window->addSubview(controller->view());
    ASSERT_TRUE(uikit::settle());
    // Renders the window afresh on each call, so a sample reflects the current style and colours.
    // The arguments are pixels, not points, which is why the calls double y.
    auto pixelAt = [&](std::size_t x, std::size_t y) {
        auto image = uikit::renderWindowImage(window, 2);
        auto p = image->pixel(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Point y 820 lies inside the hosted view, which spans 400 to 844, near the left edge and away
    // from the text.
    EXPECT_EQ(pixelAt(20, 2 * 820), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(pixelAt(20, 2 * 200), (std::array<int, 3>{255, 0, 0}));  // above the hosted screen
    // The same controller stays in place, so its background has to follow the style change.
    window->setOverrideUserInterfaceStyle(uikit::UIUserInterfaceStyle::dark);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(pixelAt(20, 2 * 820), (std::array<int, 3>{0, 0, 0}));
    controller->view()->setBackgroundColor(uikit::UIColor::clearColor());
    ASSERT_TRUE(uikit::settle());
    // The dark style is still in force, so red here means that the view paints no background at
    // all, not even a black one.
    EXPECT_EQ(pixelAt(20, 2 * 820), (std::array<int, 3>{255, 0, 0}));
}

// Searches depth first, testing a node before its children, and returns the first match in child
// order or null when there is none. The node passed in must not be null.
std::shared_ptr<ViewNode> firstNodeOfKind(const std::shared_ptr<ViewNode>& node, ViewKind kind) {
    if (node->kind() == kind) return node;
    for (const auto& child : node->children())
        if (auto found = firstNodeOfKind(child, kind)) return found;
    return nullptr;
}

TEST_F(UIHostingControllerTest, DefaultForegroundsFollowTheAppearance) {
    // Texts, toggle labels and field text in the label colour, buttons in the accent colour (a plain one
    // in the label colour), placeholders in a grey that reads on both backgrounds; a chosen colour stays.
    auto window = uikit::UIWindow::create();
    window->makeKeyAndVisible();
    auto controller = UIHostingController::create(
        VStack({TextVerbatim("Wohnungen"), Toggle(TextVerbatim("Benachrichtigen"), Binding<bool>::constant(true)),
                Button(TextVerbatim("Fertig"), [] {}), Button(TextVerbatim("Zeile"), [] {}).buttonStylePlain(),
                TextVerbatim("Fehler").foregroundColor(uikit::UIColor::redColor()),
                TextField("Ort", Binding<std::string>::constant(""))}));
    controller->view()->setFrame({0, 0, 390, 844});
    window->addSubview(controller->view());
    ASSERT_TRUE(uikit::settle());
    const auto& graph = controller->graph();
    auto field = firstNodeOfKind(graph->root(), ViewKind::textField);
    ASSERT_TRUE(field);
    // This is the colour of typed text; the grey of the placeholder shows only in the pixels
    // checked further down.
    EXPECT_EQ(field->foregroundColor(), uikit::UIColor::labelColor());
    EXPECT_EQ(graph->findText("Wohnungen")->foregroundColor(), uikit::UIColor::labelColor());
    EXPECT_EQ(graph->findText("Benachrichtigen")->foregroundColor(), uikit::UIColor::labelColor());
    EXPECT_EQ(graph->findText("Fertig")->foregroundColor(), uikit::UIColor::systemBlueColor());
    EXPECT_EQ(graph->findText("Zeile")->foregroundColor(), uikit::UIColor::labelColor());
    EXPECT_EQ(graph->findText("Fehler")->foregroundColor(), uikit::UIColor::redColor());

    // What is drawn: the pixel of each text's box furthest from the background.
    coregraphics::CGImagePtr image;
    // Edge pixels of a glyph blend the text colour with the background, so the pixel furthest from
    // the background comes closest to the true text colour. The image is captured by reference: it
    // must be rendered before the first call, and each round of the style loop replaces it.
    auto ink = [&](const CGRect& frame) {
        // Point (2, 840) is in the bottom left corner, clear of the content, and is read again for
        // each image because the background changes with the style.
        auto background = image->pixel(2 * 2, 2 * 840);
        std::array<int, 3> furthest{background[0], background[1], background[2]};
        // Starting below zero lets the first pixel count even when it equals the background.
        int distance = -1;
        for (auto y = static_cast<std::size_t>(2 * frame.minY()); y < static_cast<std::size_t>(2 * frame.maxY()); ++y)
            for (auto x = static_cast<std::size_t>(2 * frame.minX()); x < static_cast<std::size_t>(2 * frame.maxX());
                 ++x) {
                auto p = image->pixel(x, y);
                // The distance is the sum of the three channel differences, so black on white
                // gives 3 * 255 = 765.
                int d =
                    std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]);
                if (d > distance) {
                    distance = d;
                    furthest = {p[0], p[1], p[2]};
                }
            }
        return furthest;
    };
    // Accepts a colour whose red channel is in the range and whose channels nearly agree, so a
    // slight tint still passes as grey.
    auto grey = [](const std::array<int, 3>& p, int low, int high) {
        return p[0] >= low && p[0] <= high && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 16;
    };
    for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == uikit::UIUserInterfaceStyle::dark ? "dark" : "light");
        window->setOverrideUserInterfaceStyle(style);
        // The style change has to settle before rendering, or the image could still show the
        // previous style.
        ASSERT_TRUE(uikit::settle());
        image = uikit::renderWindowImage(window, 2);
        const bool dark = style == uikit::UIUserInterfaceStyle::dark;
        auto text = ink(graph->findText("Wohnungen")->frame());
        auto label = ink(graph->findText("Benachrichtigen")->frame());
        auto plain = ink(graph->findText("Zeile")->frame());
        // The label colour must come out near white in the dark style and near black in the light
        // one.
        for (const auto& p : {text, label, plain}) EXPECT_TRUE(dark ? grey(p, 235, 255) : grey(p, 0, 20)) << p[0];
        auto accent = ink(graph->findText("Fertig")->frame());
        // Strong blue with little red marks the accent colour, with the same limits in both
        // styles.
        EXPECT_GT(accent[2], 200);
        EXPECT_LT(accent[0], 40);
        auto placeholder = ink(field->frame());
        // One mid-grey range serves both styles, far from white as well as from black.
        EXPECT_TRUE(grey(placeholder, 120, 160)) << placeholder[0] << "," << placeholder[1] << "," << placeholder[2];
    }
}

TEST_F(UIHostingControllerTest, AProgressViewsSpinnerAndBarShowLightAndDark) {
    // The spinner draws spokes in a secondary label grey (not a thin circle), the bar's track the
    // controls' fill: both readable on either background.
    auto window = uikit::UIWindow::create();
    window->makeKeyAndVisible();
    auto controller = UIHostingController::create(VStack({ProgressView(), ProgressView(0.5)}));
    controller->view()->setFrame({0, 0, 390, 844});
    window->addSubview(controller->view());
    ASSERT_TRUE(uikit::settle());
    const auto& graph = controller->graph();
    std::vector<std::shared_ptr<ViewNode>> progress;
    // A std::function, because the lambda has to call itself by name and an auto variable cannot
    // be used in its own initializer.
    std::function<void(const std::shared_ptr<ViewNode>&)> collect = [&](const std::shared_ptr<ViewNode>& node) {
        if (node->kind() == ViewKind::progressView) progress.push_back(node);
        for (const auto& child : node->children()) collect(child);
    };
    collect(graph->root());
    ASSERT_EQ(progress.size(), 2u);
    // Only the bar was given a fraction (0.5), so that tells the two apart whatever order the walk
    // found them in.
    auto spinner = progress[0]->progressFraction() ? progress[1] : progress[0];
    auto bar = progress[0]->progressFraction() ? progress[0] : progress[1];
    for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == uikit::UIUserInterfaceStyle::dark ? "dark" : "light");
        window->setOverrideUserInterfaceStyle(style);
        ASSERT_TRUE(uikit::settle());
        auto image = uikit::renderWindowImage(window, 2);
        auto background = image->pixel(2 * 2, 2 * 840);
        // Counts the pixels whose summed channel difference from the background exceeds 90, which
        // leaves out faint edges.
        auto inked = [&](const CGRect& frame) {
            int count = 0;
            for (auto y = static_cast<std::size_t>(2 * frame.minY()); y < static_cast<std::size_t>(2 * frame.maxY());
                 ++y)
                for (auto x = static_cast<std::size_t>(2 * frame.minX());
                     x < static_cast<std::size_t>(2 * frame.maxX()); ++x) {
                    auto p = image->pixel(x, y);
                    if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) +
                            std::abs(p[2] - background[2]) >
                        90)
                        ++count;
                }
            return count;
        };
        auto frame = spinner->frame();
        // One square point is 4 pixels at scale 2, and over 8% of them must be inked. A 20 by 20
        // spinner has 1600 pixels and would need more than 128.
        EXPECT_GT(inked(frame), static_cast<int>(frame.size.width * frame.size.height * 4 * 0.08));
        // Spokes: ink part-way out from the centre in the eight directions, fading round the circle.
        const CGFloat radius = std::min(frame.size.width, frame.size.height) / 2;
        std::vector<int> spokes;
        // Samples eight points 45 degrees apart at two thirds of the radius. Spoke 0 is to the
        // right of the centre; spoke 2 has cosine 0 and sine 1, so it lies straight below.
        for (int spoke = 0; spoke < 8; ++spoke) {
            const double angle = spoke * 3.14159265358979 / 4;
            auto p = image->pixel(static_cast<std::size_t>(2 * (frame.midX() + std::cos(angle) * radius * 0.67)),
                                  static_cast<std::size_t>(2 * (frame.midY() + std::sin(angle) * radius * 0.67)));
            spokes.push_back(std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) +
                             std::abs(p[2] - background[2]));
        }
        // At least five of the eight samples must stand out, which leaves room for up to three
        // faded spokes.
        EXPECT_GT(std::count_if(spokes.begin(), spokes.end(), [](int d) { return d > 40; }), 4);
        // The strongest and weakest samples must differ clearly; a ring of even colour would fail
        // here.
        EXPECT_GT(*std::max_element(spokes.begin(), spokes.end()) - *std::min_element(spokes.begin(), spokes.end()),
                  40);
        // The bar's unfilled half: the track shows against the background.
        auto track = bar->frame();
        // The bar is filled to 0.5, so 0.75 of its width is the middle of the unfilled part.
        auto p = image->pixel(static_cast<std::size_t>(2 * (track.minX() + track.size.width * 0.75)),
                              static_cast<std::size_t>(2 * track.midY()));
        // The limit is lower than for the spokes, as the track only has to be visible, not strong.
        EXPECT_GT(std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]), 20)
            << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

TEST_F(UIHostingControllerTest, EnvironmentValuesReachTheViewsThatReadThem) {
    // The counters are shared pointers captured by value, so the actions stay valid wherever the
    // environment is copied.
    auto dismissed = std::make_shared<int>(0);
    auto opened = std::make_shared<std::vector<std::string>>();
    auto graph = ViewGraph::create(LeavingScreen{}, {390, 844});
    EnvironmentValues environment;
    environment.presentationMode.isPresented = true;
    environment.presentationMode.dismissAction = [dismissed] { ++*dismissed; };
    environment.openURL.handler = [opened](const std::string& url) { opened->push_back(url); };
    // A button built before this call would hold copies of the default actions, whose handlers are
    // empty and do nothing. The graph therefore has to evaluate the body again, and settle() gives
    // it the chance before the taps.
    graph->setEnvironment(environment);
    ASSERT_TRUE(uikit::settle());

    // tap() must report success, so a missed button fails here and not only in the counts below.
    ASSERT_TRUE(graph->tap(graph->findText("Terms")));
    ASSERT_TRUE(graph->tap(graph->findText("Back")));
    EXPECT_EQ(*opened, std::vector<std::string>{"https://listing.test/terms"});
    // Exactly one call: the tap on "Terms" must not dismiss, and the tap on "Back" must not do so
    // twice.
    EXPECT_EQ(*dismissed, 1);
}

}  // namespace
}  // namespace declarativeui

namespace {

using namespace declarativeui;

// The screen audit reads the texts a hosting view draws itself, as it reads labels.
TEST_F(UIHostingControllerTest, TheScreenAuditJudgesHostedTextsByContrastAndClipping) {
    auto window = uikit::UIWindow::create();
    window->makeKeyAndVisible();
    // Installs a new root in the same window, settles and audits it, so each case starts from a
    // fresh controller. It uses EXPECT because ASSERT returns without a value and cannot stand in
    // a lambda that returns the findings.
    auto show = [&](AnyView root) {
        window->setRootViewController(UIHostingController::create(std::move(root)));
        EXPECT_TRUE(uikit::settle());
        return uikit::auditScreen(window);
    };
    // White 0.3 is a dark grey that reads well on the light background, so neither text may be
    // reported.
    auto findings = show(VStack({TextVerbatim("3 rooms").foregroundColor(uikit::UIColor::colorWithWhite(0.3, 1)),
                                 TextVerbatim("Bern").foregroundColor(uikit::UIColor::colorWithWhite(0.3, 1))}));
    EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);

    // Only "Bern" changes, to a grey of 0.9 that is close to the white behind it. There must be
    // exactly one finding, and its message must name that text and not its neighbour.
    findings = show(VStack({TextVerbatim("3 rooms").foregroundColor(uikit::UIColor::colorWithWhite(0.3, 1)),
                            TextVerbatim("Bern").foregroundColor(uikit::UIColor::colorWithWhite(0.9, 1))}));
    ASSERT_EQ(findings.size(), 1u) << uikit::describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, uikit::UIScreenAuditCheck::contrast);
    EXPECT_NE(findings[0].message.find("\"Bern\""), std::string::npos) << findings[0].message;

    // 52 characters on a single line in 120 points would leave about 2.3 points each, so the text
    // has to be cut. Its colour is the default one, so clipping must be the sole finding.
    findings = show(TextVerbatim("Bright flat by the lake with a view of the mountains").lineLimit(1).frame(120, 30));
    ASSERT_EQ(findings.size(), 1u) << uikit::describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, uikit::UIScreenAuditCheck::clippedText);
    window->setRootViewController(nullptr);
}

}  // namespace
