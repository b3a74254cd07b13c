// The screen audit of one representative screen (a navigation bar over a list
// of about 15 visible listing rows, each with a photo, two texts and a watch
// button), run against a drawing made once, beside drawing that screen
// (renderWindowImage) in the same run. The ratio, printed last, is the audit's
// cost over a drawing; the goal is at most 1: auditing costs no more than
// drawing the screen a second time.

#include <benchmark/benchmark.h>
#include "bench/RatioReporter.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace {

// Compares auditing a laid-out screen with drawing it. listingScreen() puts a
// ListingRowsController into a navigation controller and a window once, and both benchmarks work
// on that window. BM_DrawScreen makes a new image in each iteration; BM_AuditScreen draws a single
// one before its loop and audits the window against it repeatedly, so drawing stays out of its
// figure. This scale goes to both calls, because the audit has to read the image at the scale it
// was drawn at.
constexpr uikit::CGFloat kScale = 2;

class ListingRowsController : public uikit::UITableViewController {
public:
    void viewDidLoad() override {
        navigationItem()->setTitle(std::string("Results"));
        tableView()->setRowHeight(56);
    }
    // At 56 points each, 60 rows make 3,360 points, about four times the screen's height, so the
    // list fills the window and continues below it.
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return 60; }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                           const uikit::IndexPath& path) override {
        // No class is registered for "Listing", so this can come back empty. The cell made then
        // carries the same identifier and can be reused later.
        auto cell = table.dequeueReusableCell("Listing");
        if (!cell) cell = uikit::UITableViewCell::create(uikit::UITableViewCellStyle::subtitle, "Listing");
        // Rows count from 0: row 0 reads "Flat 1" and "CHF 2000 a month", row 14 "Flat 15" and
        // "CHF 2700 a month".
        const auto row = std::to_string(path.row + 1);
        cell->textLabel()->setText("Flat " + row + " in Bern, 3.5 rooms");
        cell->detailTextLabel()->setText("CHF " + std::to_string(2000 + 50 * path.row) + " a month");
        cell->imageView()->setImage(uikit::UIImage::systemName("house"));
        auto watch = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
        watch->setFrame({0, 0, 44, 44});
        watch->setImage(uikit::UIImage::systemName("heart"), uikit::UIControlStateNormal);
        // The button has an image and no title, so this label is its only text.
        watch->setAccessibilityLabel(std::string("Watch"));
        cell->setAccessoryView(watch);
        return cell;
    }
};

struct ListingScreen {
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<ListingRowsController> list;
};

const ListingScreen& listingScreen() {
    static const auto* screen = [] {
        // Set before the window is created, so that it is made for this screen size.
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
        auto* made = new ListingScreen();
        made->window = uikit::UIWindow::create();
        made->window->makeKeyAndVisible();
        made->list = std::make_shared<ListingRowsController>();
        made->window->setRootViewController(uikit::UINavigationController::create(made->list));
        // Settling and layout are finished here, so the first timed drawing does not pay for them.
        uikit::settle();
        made->window->layoutIfNeeded();
        return made;
    }();
    return *screen;
}

void BM_DrawScreen(benchmark::State& state) {
    const auto& screen = listingScreen();
    for (auto _ : state) {
        auto image = uikit::renderWindowImage(screen.window, kScale);
        // SkipWithError only marks the run as failed; the break is what leaves the loop.
        if (!image) {
            state.SkipWithError("the screen did not draw");
            break;
        }
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DrawScreen)->Unit(benchmark::kMillisecond);

void BM_AuditScreen(benchmark::State& state) {
    const auto& screen = listingScreen();
    auto drawn = uikit::renderWindowImage(screen.window, kScale);
    if (!drawn) {
        state.SkipWithError("the screen did not draw");
        return;
    }
    // An untimed trial audit. Findings are printed and end the benchmark, so the measured time is
    // that of an audit with nothing to report, and no ratio appears for a screen that has
    // findings.
    auto findings = uikit::auditScreen(screen.window, *drawn, kScale);
    if (!findings.empty()) {
        std::fprintf(stderr, "%s", uikit::describeScreenAuditFindings(findings).c_str());
        state.SkipWithError("the benchmark's screen has findings");
        return;
    }
    for (auto _ : state) {
        auto found = uikit::auditScreen(screen.window, *drawn, kScale);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_AuditScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An audit of 12 ms over a drawing of 16 ms would print 0.75, within the goal.
    quelmo::bench::RatioReporter reporter({
        {"Screen audit / drawing the screen", {"BM_AuditScreen"}, {"BM_DrawScreen"}, 0, true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
