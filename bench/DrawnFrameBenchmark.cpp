// Laying out and drawing one frame of a table of 100 text rows on a phone
// screen (390 × 844 at scale 3) into an image, after a reload (the first frame
// of new contents) and while scrolling, beside cairo drawing the same visible
// rows' texts and hairlines into a new surface (the raw limit). Run from the
// release build:
//   build/release/bin/DrawnFrameBenchmark

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "bench/RatioReporter.hpp"

namespace {

constexpr uikit::CGFloat kScale = 3;
constexpr long kRows = 100;

class TextRowsController : public uikit::UITableViewController {
public:
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return kRows; }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                           const uikit::IndexPath& path) override {
        auto cell = table.dequeueReusableCell("Row");
        if (!cell) cell = uikit::UITableViewCell::create(uikit::UITableViewCellStyle::defaultStyle, "Row");
        cell->textLabel()->setText("Flat " + std::to_string(path.row + 1) + " in Bern, 3.5 rooms");
        return cell;
    }
};

struct TableScreen {
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<TextRowsController> list;
};

TableScreen& tableScreen() {
    static auto* screen = [] {
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(kScale);
        auto* made = new TableScreen();
        made->window = uikit::UIWindow::create();
        made->window->makeKeyAndVisible();
        made->list = std::make_shared<TextRowsController>();
        made->window->setRootViewController(made->list);
        uikit::settle();
        made->window->layoutIfNeeded();
        return made;
    }();
    return *screen;
}

void drawFrame(benchmark::State& state, const TableScreen& screen) {
    auto image = uikit::renderWindowImage(screen.window, kScale);
    if (!image) state.SkipWithError("the table did not draw");
    benchmark::DoNotOptimize(image);
}

void BM_FirstFrame(benchmark::State& state) {
    auto& screen = tableScreen();
    auto table = screen.list->tableView();
    table->setContentOffset({0, 0});
    for (auto _ : state) {
        table->reloadData();
        drawFrame(state, screen);
    }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

void BM_ScrollingFrame(benchmark::State& state) {
    auto& screen = tableScreen();
    auto table = screen.list->tableView();
    const auto range = table->contentSize().height - table->bounds().height();
    uikit::CGFloat offset = 0;
    for (auto _ : state) {
        offset += 37;
        if (offset > range) offset = 0;
        table->setContentOffset({0, offset});
        drawFrame(state, screen);
    }
}
BENCHMARK(BM_ScrollingFrame)->Unit(benchmark::kMillisecond);

// What the visible rows draw: each text at its baseline and each row's hairline, in window points.
struct VisibleRow {
    std::string text;
    double x = 0, baseline = 0, lineY = 0, lineX = 0, lineWidth = 0;
};

std::vector<VisibleRow> visibleRows(const TableScreen& screen) {
    std::vector<VisibleRow> rows;
    auto table = screen.list->tableView();
    table->setContentOffset({0, 0});
    screen.window->layoutIfNeeded();
    for (const auto& cell : table->visibleCells()) {
        auto label = cell->textLabel();
        auto frame = label->convertRectToView(label->bounds(), screen.window);
        auto cellFrame = cell->convertRectToView(cell->bounds(), screen.window);
        rows.push_back({label->text().value_or(""), frame.minX(), frame.minY() + frame.height() * 0.7,
                        cellFrame.maxY() - 1 / kScale, frame.minX(), cellFrame.width() - frame.minX()});
    }
    return rows;
}

void BM_CairoVisibleRows(benchmark::State& state) {
    const auto rows = visibleRows(tableScreen());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    if (FT_New_Face(library, coretext::systemFace(false)->file.path.c_str(), 0, &face) != 0) {
        state.SkipWithError("no system font");
        return;
    }
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    const int width = static_cast<int>(std::lround(390 * kScale)), height = static_cast<int>(std::lround(844 * kScale));
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, kScale, kScale);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_font_face(cr, font);
        cairo_set_font_size(cr, 17);
        for (const auto& row : rows) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, row.x, row.baseline);
            cairo_show_text(cr, row.text.c_str());
            cairo_set_source_rgb(cr, 0.78, 0.78, 0.8);
            cairo_rectangle(cr, row.lineX, row.lineY, row.lineWidth, 1 / kScale);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    cairo_font_face_destroy(font);
}
BENCHMARK(BM_CairoVisibleRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quelmo::bench::RatioReporter reporter({
        {"First frame / cairo rows", {"BM_FirstFrame"}, {"BM_CairoVisibleRows"}, 0, true},
        {"Scrolling frame / cairo rows", {"BM_ScrollingFrame"}, {"BM_CairoVisibleRows"}, 0, true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
