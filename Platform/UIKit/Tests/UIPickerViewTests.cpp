/*
 * Exercises UIPickerView and UIDatePicker by turning wheels with simulated touches, selecting rows
 * in code, and reading accessibility elements and rendered pixels. Wheelwork supplies two unlike
 * wheels and records selections and reuse offers, while DateChanges counts a date picker's
 * value-changed events. Comparing these records with the resting row or date separates user turns,
 * which are reported, from changes made in code, which are not. A turn has to be followed by
 * settle() before its result is read, because the wheel may still be moving when the finger lifts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIDatePicker.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIScrollView.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIPickers = UIKitTest;

// Component 0: titled rows "0-r", 32 points high; component 1: views of its
// own, 40 points high, recording what it was offered for reuse.
struct Wheelwork : UIPickerViewDataSource, UIPickerViewDelegate {
    // Rows per wheel; the length of the vector is also the number of wheels. Tests change it and
    // then reload the picker.
    std::vector<long> rows{20, 30};
    long numberOfComponentsInPickerView(UIPickerView&) override { return static_cast<long>(rows.size()); }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) override { return rows[component]; }
    bool implementsRowHeightForComponent() const override { return true; }
    CGFloat pickerViewRowHeightForComponent(UIPickerView&, long component) override { return component ? 40 : 32; }
    std::optional<std::string> pickerViewTitleForRow(UIPickerView&, long row, long component) override {
        return std::to_string(component) + "-" + std::to_string(row);
    }
    UIViewPtr pickerViewViewForRow(UIPickerView&, long row, long component, const UIViewPtr& reusing) override {
        // Null leaves the row to its title, which the picker shows in a UILabel; rowTitle relies
        // on that.
        if (component == 0) return nullptr;
        if (reusing) ++offeredForReuse;
        auto view = UIView::create();
        view->setTag(row);
        return view;
    }
    void pickerViewDidSelectRow(UIPickerView&, long row, long component) override {
        selections.push_back({row, component});
    }
    int offeredForReuse = 0;
    std::vector<std::pair<long, long>> selections;
};

std::string rowTitle(const UIViewPtr& view) {
    auto label = std::dynamic_pointer_cast<UILabel>(view);
    return label && label->text() ? *label->text() : "<none>";
}

// Drags a wheel by `rows` rows (positive turns to later rows), then holds
// still before lifting, so the wheel comes to rest without a flick.
void turnWheelSlowly(UIEventDriver& driver, const std::shared_ptr<UIView>& wheel, long rows, CGFloat rowHeight) {
    // Touches are given in window coordinates. For a wheel centred on (75, 208), turning 3 rows of
    // 32 points drags from y 268 up to 172.
    auto frame = wheel->superview()->convertRectToView(wheel->frame(), nullptr);
    CGPoint start{frame.midX(), frame.midY() + 60};
    CGPoint end{start.x, start.y - static_cast<CGFloat>(rows) * rowHeight};
    driver.touchDown({start});
    for (int i = 1; i <= 8; ++i) {
        UIEventDriver::wait(0.05);
        // Multiplying before dividing keeps the step in CGFloat; i / 8 on its own would be integer
        // division and stay 0 until the last step.
        driver.touchMove({{start.x, start.y + (end.y - start.y) * i / 8}});
    }
    // Repeating the end point for 0.3 s lets the finger's speed fall to zero; lifting straight
    // after the last step could send the wheel on as a flick.
    for (int i = 0; i < 3; ++i) {
        UIEventDriver::wait(0.1);
        driver.touchMove({end});
    }
    driver.touchUp();
}

class UIPickerViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        picker = UIPickerView::create({0, 100, 300, 216});
        picker->setDataSource(work);
        picker->setDelegate(work);
        window->addSubview(picker);
        picker->layoutIfNeeded();
    }
    std::shared_ptr<Wheelwork> work = std::make_shared<Wheelwork>();
    std::shared_ptr<UIPickerView> picker;
};

TEST_F(UIPickerViewTest, WheelsShowTheRowsNearTheSelectionAndSelectingInCodeTellsNobody) {
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 20);
    EXPECT_EQ(picker->rowSizeForComponent(0), (CGSize{150, 32}));
    EXPECT_EQ(picker->rowSizeForComponent(1), (CGSize{150, 40}));
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(picker->selectedRowInComponent(2), -1);
    // Row 0 sits in the middle band; the wheel shows it and the rows below it.
    EXPECT_EQ(rowTitle(picker->viewForRow(0, 0)), "0-0");
    EXPECT_EQ(rowTitle(picker->viewForRow(3, 0)), "0-3");
    // The wheel reaches 108 points below its middle. Row 3 spans 80 to 112 there and is partly
    // visible; row 4 starts at 112 and has no view.
    EXPECT_EQ(picker->viewForRow(4, 0), nullptr);
    EXPECT_EQ(picker->viewForRow(0, 1)->tag(), 0);

    picker->selectRow(12, 0, true);
    picker->selectRow(12, 1, false);
    // Row 99 is past the last row, 19, and is ignored rather than clamped: the selection ends at
    // 12.
    picker->selectRow(99, 0, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->selectedRowInComponent(0), 12);
    EXPECT_EQ(picker->selectedRowInComponent(1), 12);
    EXPECT_EQ(rowTitle(picker->viewForRow(12, 0)), "0-12");
    EXPECT_EQ(picker->viewForRow(0, 0), nullptr);
    EXPECT_EQ(picker->viewForRow(12, 1)->tag(), 12);
    EXPECT_GT(work->offeredForReuse, 0);
    EXPECT_TRUE(work->selections.empty());

    // Fewer rows after a reload: the selection stays on the last one there is.
    work->rows[0] = 6;
    picker->reloadComponent(0);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 6);
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);
    work->rows = {};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->numberOfComponents(), 0);
}

TEST_F(UIPickerViewTest, ReadersSeeOneAdjustableElementPerWheelValuedWithItsSelectedRowsTitle) {
    picker->setAccessibilityLabel(std::string("Rooms"));
    picker->selectRow(7, 0, false);
    ASSERT_TRUE(settle());
    auto elements = picker->accessibilityElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].label, "Rooms");
    EXPECT_EQ(elements[0].value, "0-7");
    EXPECT_EQ(elements[0].traits, UIAccessibilityTraitAdjustable);
    // Frames are in the picker's own space, so y is 0 although the picker sits at y 100 in the
    // window.
    EXPECT_EQ(elements[0].frame, (CGRect{0, 0, 150, 216}));
    EXPECT_EQ(elements[1].frame, (CGRect{150, 0, 150, 216}));
    // Rows drawn by views of the delegate's own, without text, read as "?".
    EXPECT_EQ(elements[1].value, "?");
    // Rows off the wheel read as the delegate titles them; rows that do not exist read as nothing.
    EXPECT_EQ(picker->accessibilityTitleForRow(19, 0), "0-19");
    // Wheelwork would title any row it is asked for, even "0-20", so the nullopt shows that the
    // picker checks the range itself.
    EXPECT_EQ(picker->accessibilityTitleForRow(20, 0), std::nullopt);
    EXPECT_EQ(picker->accessibilityTitleForRow(0, 2), std::nullopt);

    // The screen lists the wheels, not the rows' labels.
    std::size_t wheels = 0;
    for (const auto& e : UIScreenDriver(window).snapshot()) {
        // The wheel carries "0-7" as its value; finding it as a label would mean the row's own
        // UILabel was listed.
        EXPECT_NE(e.label, std::optional<std::string>("0-7"));
        if (e.view == picker) ++wheels;
    }
    EXPECT_EQ(wheels, 2u);
}

TEST_F(UIPickerViewTest, AUserTurnComesToRestOnARowAndTellsTheDelegateOnce) {
    UIEventDriver driver(window);
    turnWheelSlowly(driver, picker->wheelForComponent(0), 3, 32);
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    EXPECT_EQ(work->selections, (std::vector<std::pair<long, long>>{{3, 0}}));
    EXPECT_EQ(rowTitle(picker->viewForRow(3, 0)), "0-3");

    // A flick runs on and still rests on a whole row.
    work->selections.clear();
    auto wheel = std::static_pointer_cast<UIScrollView>(picker->wheelForComponent(0));
    // 100 points are about 3.1 rows, so from row 3 the finger alone only just passes row 6.
    // Resting beyond row 6 takes the deceleration after the lift.
    driver.pan({75, 290}, {75, 190}, 0.1, 4);
    EXPECT_TRUE(wheel->isDecelerating());
    ASSERT_TRUE(settle());
    const long row = picker->selectedRowInComponent(0);
    EXPECT_GT(row, 6);
    // Row 0 rests at minus the top inset, which puts it in the middle band; each later row adds 32
    // points.
    EXPECT_EQ(wheel->contentOffset().y, row * 32 - wheel->contentInset().top);
    EXPECT_EQ(work->selections, (std::vector<std::pair<long, long>>{{row, 0}}));

    // A turn that comes back to the same row selects nothing new; the other wheel turns on its own.
    work->selections.clear();
    // With 0 rows the end equals the start, so the finger presses and holds without moving.
    turnWheelSlowly(driver, picker->wheelForComponent(0), 0, 32);
    turnWheelSlowly(driver, picker->wheelForComponent(1), 2, 40);
    ASSERT_TRUE(settle());
    EXPECT_EQ(work->selections, (std::vector<std::pair<long, long>>{{2, 1}}));
    EXPECT_EQ(picker->selectedRowInComponent(0), row);

    // A tap two rows above the band turns the wheel there; a tap on the band does nothing.
    work->selections.clear();
    // 208 is the picker's middle in the window, 100 + 216 / 2. The row is above 6 here, so row - 2
    // exists.
    driver.tapAtPoint({75, 208 - 2 * 32});
    driver.tapAtPoint({75, 208});
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->selectedRowInComponent(0), row - 2);
    EXPECT_EQ(work->selections, (std::vector<std::pair<long, long>>{{row - 2, 0}}));
}

// Counts value-changed events of a control.
class DateChanges : public foundation::NSObject {
public:
    // A factory, because addTarget is given a shared pointer to the watcher, which a constructor
    // cannot supply yet. Changes made before this call are not counted.
    static std::shared_ptr<DateChanges> watching(UIControl& control) {
        auto changes = std::make_shared<DateChanges>();
        control.addTarget(changes, selector<&DateChanges::changed>("changed"), UIControlEventValueChanged);
        return changes;
    }
    void changed() { ++count; }
    int count = 0;
};

// The fixed GMT calendar gives the same instant in whatever zone the tests run; pickers compared
// with it are set to GMT too. value() throws if the parts form no date.
foundation::Date gmtDate(long year, long month, long day, long hour = 12) {
    foundation::Calendar calendar;
    calendar.setTimeZone(foundation::TimeZone::gmt());
    foundation::DateComponents parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    return calendar.date(parts).value();
}

TEST_F(UIPickerViewTest, ABandBehindTheWheelsMarksTheSelectedRowsLightAndDark) {
    picker->selectRow(5, 0, false);
    ASSERT_TRUE(settle());
    // The selected row of each wheel lies in the band, which lies behind the wheels and is seen on the
    // window's background in both appearances.
    auto band = picker->subviews().front();
    EXPECT_FALSE(std::dynamic_pointer_cast<UIScrollView>(band));
    const auto bandFrame = band->frame();
    EXPECT_EQ(bandFrame.height(), 40);  // the tallest wheel's rows
    EXPECT_EQ(bandFrame.midY(), picker->bounds().midY());
    auto row = picker->viewForRow(5, 0);
    ASSERT_TRUE(row);
    auto rowFrame = row->convertRectToView(row->bounds(), picker);
    EXPECT_GE(rowFrame.minY(), bandFrame.minY());
    EXPECT_LE(rowFrame.maxY(), bandFrame.maxY());
    window->setBackgroundColor(UIColor::systemBackgroundColor());
    for (auto style : {UIUserInterfaceStyle::light, UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UIUserInterfaceStyle::dark ? "dark" : "light");
        window->setOverrideUserInterfaceStyle(style);
        ASSERT_TRUE(settle());
        // At scale 1 a pixel is a point, so window coordinates can index the image directly.
        auto image = renderWindowImage(window, 1);
        auto frame = band->convertRectToView(band->bounds(), window);
        // The band spans y 188 to 228 in the window. The samples lie at 208 and 158, at the same x
        // and both within the picker.
        auto inBand = image->pixel(static_cast<std::size_t>(frame.minX() + 4), static_cast<std::size_t>(frame.midY()));
        auto outside =
            image->pixel(static_cast<std::size_t>(frame.minX() + 4), static_cast<std::size_t>(frame.minY() - 30));
        EXPECT_GT(std::abs(int(inBand[0]) - int(outside[0])), 10) << int(inBand[0]) << " on " << int(outside[0]);
    }
}

TEST_F(UIPickers, DatePickerWheelsFollowTheLocaleAndAUserTurnStaysWithinTheLimits) {
    using W = UIDatePicker::Wheel;
    auto picker = UIDatePicker::create({0, 100, 390, 216});
    picker->setDatePickerMode(UIDatePickerMode::date);
    picker->setTimeZone(foundation::TimeZone::gmt());
    picker->setLocale(foundation::Locale("en_US"));
    window->addSubview(picker);
    picker->layoutIfNeeded();
    EXPECT_EQ(picker->wheels(), (std::vector<W>{W::month, W::day, W::year}));
    // The order changes on a live picker. From here on component 0 is the day, 1 the month and 2
    // the year.
    picker->setLocale(foundation::Locale("de_CH"));
    EXPECT_EQ(picker->wheels(), (std::vector<W>{W::day, W::month, W::year}));

    // Watching starts before the limits and dates are set, so the count of 0 below covers those
    // calls.
    auto changes = DateChanges::watching(*picker);
    picker->setMinimumDate(gmtDate(2020, 3, 1));
    picker->setMaximumDate(gmtDate(2024, 2, 15));
    picker->setDate(gmtDate(2024, 1, 31));
    auto wheels = picker->pickerView();
    // 2020 to 2024 makes five year rows. Counting from 0, the 31st is row 30, January row 0 and
    // 2024 row 4.
    EXPECT_EQ(wheels->numberOfRowsInComponent(2), 5);
    EXPECT_EQ(wheels->selectedRowInComponent(0), 30);
    EXPECT_EQ(wheels->selectedRowInComponent(1), 0);
    EXPECT_EQ(wheels->selectedRowInComponent(2), 4);
    EXPECT_EQ(rowTitle(wheels->viewForRow(0, 1)), "Januar");
    picker->setDate(gmtDate(2030, 6, 1));
    EXPECT_EQ(picker->date(), gmtDate(2024, 2, 15));
    EXPECT_EQ(changes->count, 0);

    // 31 January turned to February: the 29th, then back within the maximum.
    picker->setDate(gmtDate(2024, 1, 31));
    UIEventDriver driver(window);
    // February 2024 has 29 days, and the 29th is past the maximum of the 15th, hence day row 14.
    // Both corrections together send one event.
    turnWheelSlowly(driver, wheels->wheelForComponent(1), 1, 32);
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->date(), gmtDate(2024, 2, 15));
    EXPECT_EQ(wheels->selectedRowInComponent(0), 14);
    EXPECT_EQ(wheels->selectedRowInComponent(1), 1);
    EXPECT_EQ(changes->count, 1);

    // Before the minimum the wheels spring back to it.
    turnWheelSlowly(driver, wheels->wheelForComponent(2), -4, 32);
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->date(), gmtDate(2020, 3, 1));
    EXPECT_EQ(wheels->selectedRowInComponent(0), 0);
    EXPECT_EQ(wheels->selectedRowInComponent(1), 2);
    EXPECT_EQ(wheels->selectedRowInComponent(2), 0);
    EXPECT_EQ(changes->count, 2);
}

TEST_F(UIPickers, DateAndTimeWheelsTurnTheHoursAndMinutesOfTheDate) {
    using W = UIDatePicker::Wheel;
    auto picker = UIDatePicker::create({0, 100, 390, 216});
    picker->setTimeZone(foundation::TimeZone::gmt());
    picker->setLocale(foundation::Locale("de_CH"));
    picker->setMinuteInterval(15);
    window->addSubview(picker);
    picker->layoutIfNeeded();
    EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::dateAndTime);
    EXPECT_EQ(picker->wheels(), (std::vector<W>{W::day, W::month, W::year, W::hour, W::minute}));
    picker->setDate(gmtDate(2024, 5, 10, 9).addingTimeInterval(30 * 60));
    auto wheels = picker->pickerView();
    EXPECT_EQ(wheels->selectedRowInComponent(3), 9);
    // Steps of 15 give the rows 0, 15, 30 and 45, so 9:30 is minute row 2.
    EXPECT_EQ(wheels->selectedRowInComponent(4), 2);
    auto changes = DateChanges::watching(*picker);
    UIEventDriver driver(window);
    turnWheelSlowly(driver, wheels->wheelForComponent(3), 2, 32);
    // Turned without a settle() after the hour wheel, yet both turns count: 9:30 becomes 11:45
    // with two events.
    turnWheelSlowly(driver, wheels->wheelForComponent(4), 1, 32);
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->date(), gmtDate(2024, 5, 10, 11).addingTimeInterval(45 * 60));
    EXPECT_EQ(changes->count, 2);

    picker->setDatePickerMode(UIDatePickerMode::time);
    EXPECT_EQ(picker->wheels(), (std::vector<W>{W::hour, W::minute}));
    // The picker view fetched before the mode change still serves; its minutes are now component 1
    // instead of 4, and row 3 is 3 * 15.
    EXPECT_EQ(rowTitle(wheels->viewForRow(3, 1)), "45");
}

TEST_F(UIPickers, CountDownWheelsGiveADurationInMinuteSteps) {
    auto picker = UIDatePicker::create({0, 100, 390, 216});
    picker->setDatePickerMode(UIDatePickerMode::countDownTimer);
    picker->setMinuteInterval(5);
    window->addSubview(picker);
    picker->layoutIfNeeded();
    // 3725 s is 1 h 2 min 5 s, which steps of 5 minutes bring down to 1 h, or 3600 s.
    picker->setCountDownDuration(3725);
    EXPECT_EQ(picker->countDownDuration(), 3600);
    auto wheels = picker->pickerView();
    EXPECT_EQ(wheels->numberOfRowsInComponent(1), 12);
    EXPECT_EQ(rowTitle(wheels->viewForRow(1, 1)), "05");
    auto changes = DateChanges::watching(*picker);
    UIEventDriver driver(window);
    // Two rows of 5 minutes add 600 s to the hour.
    turnWheelSlowly(driver, wheels->wheelForComponent(1), 2, 32);
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->countDownDuration(), 3600 + 600);
    EXPECT_EQ(changes->count, 1);
}

}  // namespace
