// The range sheet and the range row on the manual clock: wheels that follow
// each other, the layout of one and two wheels, closing by a tap outside, and
// the row's bounds written back from the wheel texts.

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerControlCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormScreenTestSupport.hpp"

using formtest::Array;
using formtest::Dict;
using formtest::Value;
namespace qmvc = qmuiviewcontrollers;

namespace {

using Texts = std::vector<std::string>;
using Pick = std::pair<std::optional<std::string>, std::optional<std::string>>;

// A delegate for the bare sheet that keeps each report in order, so a test compares the whole
// sequence of picks and a missing or doubled report shows up, not just a wrong last one.
class RecordingRangeSheetDelegate : public qmvc::QMUIVCPickerViewControllerDelegate {
public:
    void pickerViewControllerDidSelect(qmvc::QMUIVCPickerViewController&, const std::optional<std::string>& from,
                                       const std::optional<std::string>& to) override {
        // A pick is the pair of texts after the turn; nullopt on either side stands for the open
        // end, as with {"5", nullopt} for "from 5, no maximum".
        picks.emplace_back(from, to);
    }
    void pickerViewControllerWillClose(qmvc::QMUIVCPickerViewController&) override { ++closes; }
    std::optional<std::string> pickerViewControllerAccesibilityLabelForValue(
        qmvc::QMUIVCPickerViewController&, const std::optional<std::string>& value) override {
        // The prefix makes the spoken text differ from the shown one, so the later check for "say
        // 2" passes only if the sheet asked its delegate.
        return value ? std::optional("say " + *value) : std::nullopt;
    }
    std::vector<Pick> picks;
    int closes = 0;
};

// The open ends are looked up in the string table instead of written out, so the lists hold the
// same words as the app in the language the test runs in.
std::string noMinimum() { return foundation::NSLocalizedString("search.picker.labelformat.nomin"); }
std::string noMaximum() { return foundation::NSLocalizedString("search.picker.labelformat.nomax"); }

// The extra entry comes first here but last in the to list, so the same number sits one row lower
// on the from wheel: "2" is row 2 here and row 1 there. The row numbers in the tests rest on this
// shift.
Texts fromOneToFive() { return {noMinimum(), "1", "2", "3", "4", "5"}; }
Texts toOneToFive() { return {"1", "2", "3", "4", "5", noMaximum()}; }

// Describes one form row as data. The last argument is the number of wheels: with 1 the row has no
// upper bound to choose, with 2 it has both.
Dict rangeRow(const char* valueType, Value minimum, Value maximum, Value step, int components) {
    return Dict{{"Name", "range"},        {"LabelKey", "search.price"}, {"CellType", "PickerControl"},
                {"ValueType", valueType}, {"MinValue", minimum},        {"MaxValue", maximum},
                {"StepIncrement", step},  {"Components", components}};
}

// A missing text is a non-fatal failure: the test goes on with an index equal to the list's size,
// one past the last row.
long indexOf(const Texts& list, const std::string& text) {
    auto found = std::find(list.begin(), list.end(), text);
    EXPECT_NE(found, list.end()) << text << " is not listed";
    return found - list.begin();
}

}  // namespace

class RangePicker : public formtest::FormScreenTest {
protected:
    void SetUp() override {
        FormScreenTest::SetUp();
        // The form is what presents the sheet in presentSheet, so it has to be shown before a test
        // asks for one.
        show(formtest::formWithRows(Array{rangeRow("Integer", 1, 5, 1, 2)}));
    }

    /// A sheet presented over the form and configured as the cell does it.
    std::shared_ptr<qmvc::QMUIVCPickerViewController> presentSheet(Texts from, Texts to,
                                                                   std::optional<std::string> initialFrom,
                                                                   std::optional<std::string> initialTo,
                                                                   unsigned long components) {
        // The fixture owns the recorder as well, so picks and closes can still be read after the
        // sheet has gone.
        auto sheet = qmvc::QMUIVCPickerViewController::pickerViewController(recorder);
        form->present(sheet, true);
        EXPECT_TRUE(uikit::settle());
        // The manual clock stands still by itself. Half a second carries the animated presentation
        // to its end, and settling on both sides runs the work queued before and after that step.
        clock->advance(0.5);
        EXPECT_TRUE(uikit::settle());
        sheet->configure(std::move(from), std::move(to), std::move(initialFrom), std::move(initialTo), components);
        return sheet;
    }
    /// A user's turn of a wheel coming to rest on the row.
    static void turn(qmvc::QMUIVCPickerViewController& sheet, long row, long component) {
        auto picker = sheet.pickerView.lock();
        ASSERT_NE(picker, nullptr);
        // Selecting a row from code does not tell the delegate in UIKit, so the wheel is moved
        // first and the report is then made by hand. The order matters: the sheet must find the
        // wheel already on the new row.
        picker->selectRow(row, component, false);
        sheet.pickerViewDidSelectRow(*picker, row, component);
    }
    static std::pair<long, long> selectedRows(qmvc::QMUIVCPickerViewController& sheet) {
        // Reads both wheels, so it fits only a sheet configured with two components. The picker is
        // not checked for null here.
        auto picker = sheet.pickerView.lock();
        return {picker->selectedRowInComponent(0), picker->selectedRowInComponent(1)};
    }

    std::shared_ptr<RecordingRangeSheetDelegate> recorder = std::make_shared<RecordingRangeSheetDelegate>();
};

TEST_F(RangePicker, TheWheelsFollowEachOtherBothWaysAndNoMaximumStaysPut) {
    auto sheet = presentSheet(fromOneToFive(), toOneToFive(), "2", "4", 2);
    // Text "2" is row 2 of the from list, and "4" is row 3 of the to list, which has no entry in
    // front of its numbers.
    EXPECT_EQ(selectedRows(*sheet), (std::pair<long, long>{2, 3}));

    turn(*sheet, 0, 1);  // to 1, below from 2: from follows down
    // Both wheels now show "1", which is row 1 on the from wheel and row 0 on the to wheel.
    EXPECT_EQ(selectedRows(*sheet), (std::pair<long, long>{1, 0}));
    turn(*sheet, 5, 0);  // from 5, above to 1: to follows up
    EXPECT_EQ(selectedRows(*sheet), (std::pair<long, long>{5, 4}));
    turn(*sheet, 5, 1);  // no maximum
    turn(*sheet, 3, 0);  // from 3: the to wheel stays on no maximum
    // "No maximum" is the last to row, and no from value can pass it. Without that exception the
    // to wheel would be compared as a number and could be moved.
    EXPECT_EQ(selectedRows(*sheet), (std::pair<long, long>{3, 5}));
    turn(*sheet, 0, 0);  // no minimum
    // Five turns give five picks. A wheel that merely follows adds no pick of its own; its new
    // text arrives in the pick of the turn that moved it, as in {"1", "1"} for the first turn.
    EXPECT_EQ(recorder->picks,
              (std::vector<Pick>{
                  {"1", "1"}, {"5", "5"}, {"5", std::nullopt}, {"3", std::nullopt}, {std::nullopt, std::nullopt}}));

    // The rows are new labels in the brand font size, read out as the delegate says.
    auto label = std::dynamic_pointer_cast<uikit::UILabel>(
        sheet->pickerViewViewForRow(*sheet->pickerView.lock(), 2, 0, uikit::UILabel::create()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "2");
    EXPECT_EQ(label->accessibilityLabel(), "say 2");
    EXPECT_EQ(label->textAlignment(), uikit::NSTextAlignment::center);
}

TEST_F(RangePicker, UnlistedInitialTextsStartOnTheOpenEnds) {
    auto sheet = presentSheet(fromOneToFive(), toOneToFive(), "7", std::nullopt, 2);
    // "7" is in neither list, so the from wheel falls back to row 0, no minimum; the missing to
    // text selects row 5, no maximum.
    EXPECT_EQ(selectedRows(*sheet), (std::pair<long, long>{0, 5}));
    EXPECT_FALSE(sheet->separatorView.lock()->isHidden());
    EXPECT_FALSE(sheet->toTitleLabel.lock()->isHidden());
    // With two wheels the from title keeps its place at the leading edge; one wheel shifts the
    // same constraint by a quarter of the width.
    EXPECT_EQ(sheet->fromTitleLabelLeadingConstraint.lock()->constant(), 0);
    EXPECT_EQ(sheet->fromTitleLabel.lock()->text(), "Von");
    EXPECT_EQ(sheet->toTitleLabel.lock()->text(), "Bis");
}

TEST_F(RangePicker, OneWheelHidesTheToTitleAndNeverGivesAToValue) {
    // An upper text of "4" is handed in on purpose, to show that a sheet with one wheel drops it.
    auto sheet = presentSheet(fromOneToFive(), toOneToFive(), "2", "4", 1);
    auto picker = sheet->pickerView.lock();
    EXPECT_EQ(picker->numberOfComponents(), 1);
    EXPECT_TRUE(sheet->separatorView.lock()->isHidden());
    EXPECT_TRUE(sheet->toTitleLabel.lock()->isHidden());
    EXPECT_FALSE(sheet->fromTitleLabel.lock()->isHidden());
    // The title moves in towards the single wheel by a quarter of the sheet's width: 100 points
    // for a width of 400.
    EXPECT_EQ(sheet->fromTitleLabelLeadingConstraint.lock()->constant(), sheet->view()->bounds().size.width / 4);
    turn(*sheet, 3, 0);
    turn(*sheet, 1, 0);
    // The second half is nullopt in both picks; neither the "4" given at the start nor the last
    // entry of the to list leaks into them.
    EXPECT_EQ(recorder->picks, (std::vector<Pick>{{"3", std::nullopt}, {"1", std::nullopt}}));
}

TEST_F(RangePicker, ATapOnTheWheelsTurnsThemAndATapOutsideClosesAfterAHalfSecondFade) {
    auto sheet = presentSheet(fromOneToFive(), toOneToFive(), std::nullopt, std::nullopt, 2);
    EXPECT_EQ(sheet->modalPresentationStyle(), uikit::UIModalPresentationStyle::custom);
    uikit::UIEventDriver driver(window);
    // The tap goes through the event driver and so through hit testing. A touch on the wheels must
    // not reach the closing gesture meant for the area around them.
    driver.tap(sheet->pickerView.lock());
    EXPECT_TRUE(uikit::settle());
    EXPECT_EQ(recorder->closes, 0);
    EXPECT_EQ(form->presentedViewController(), sheet);

    driver.tapAtPoint({195, 100});  // the dimmed screen above the panel
    // The delegate hears of the closing at once, before the clock has moved, while the sheet is
    // still fading.
    EXPECT_EQ(recorder->closes, 1);
    // The two steps bracket the half second: at 0.4 the sheet must still be up, at 0.6 it must be
    // gone.
    clock->advance(0.4);
    EXPECT_EQ(form->presentedViewController(), sheet);
    clock->advance(0.2);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    EXPECT_EQ(recorder->closes, 1);
}

// Here the cell itself is the sheet's delegate, so these tests check what a turn writes into the
// form row and what closing the sheet announces.
class RangePickerCell : public formtest::FormScreenTest {
protected:
    std::shared_ptr<qmvc::QMUIVCPickerControlCell> showRow(Dict row) {
        show(formtest::formWithRows(Array{std::move(row)}));
        return cellAt<qmvc::QMUIVCPickerControlCell>(0);
    }
    // Goes the way a press on the row's button does. The cast of a null controller is null, so the
    // result also tells that nothing was presented.
    std::shared_ptr<qmvc::QMUIVCPickerViewController> open(qmvc::QMUIVCPickerControlCell& cell) {
        cell.onItemValuePressed(nullptr);
        EXPECT_TRUE(uikit::settle());
        clock->advance(0.5);
        EXPECT_TRUE(uikit::settle());
        return std::dynamic_pointer_cast<qmvc::QMUIVCPickerViewController>(form->presentedViewController());
    }
    static void turn(qmvc::QMUIVCPickerViewController& sheet, long row, long component) {
        auto picker = sheet.pickerView.lock();
        ASSERT_NE(picker, nullptr);
        picker->selectRow(row, component, false);
        sheet.pickerViewDidSelectRow(*picker, row, component);
    }
};

TEST_F(RangePickerCell, CurrencyTextsAreStoredAsAmountsAndTheEndEntriesClearBothBounds) {
    Dict row = rangeRow("Currency", 0, 3000000, 500000, 2);
    // The amounts chosen below, 1500000 and 2000000, are the third and fourth multiple of this
    // step and lie within 0 to 3000000, so both wheels list them.
    row.set("StepIncrements", Array{500000});
    row.set("Action", "RecountAction");
    auto cell = showRow(row);
    ASSERT_TRUE(cell);
    auto button = cell->itemValue.lock();
    EXPECT_EQ(button->accessibilityIdentifier(), cell->itemDescription.lock()->text().value_or("") + " Picker");
    // Counting starts before the sheet opens, so a change announced too early, during the turns,
    // would be seen.
    formtest::ChangeCounter changes(form->configuration());

    auto sheet = open(*cell);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(cell->firstRun);
    EXPECT_EQ(button->tintColor(), qmuiutils::quelmoBlue60());
    // Copies of the two lists: they are still used for looking up rows after this sheet has closed
    // and another has taken its place.
    const auto from = sheet->fromValueRange().value();
    const auto to = sheet->toValueRange().value();
    EXPECT_EQ(sheet->pickerView.lock()->selectedRowInComponent(1), static_cast<long>(to.size()) - 1);

    turn(*sheet, indexOf(from, qmvc::formatUsingAbbrevation(1500000)), 0);
    EXPECT_EQ(rowAt(0)->rowValue(), Value(1500000));
    // The from turn leaves the to wheel on no maximum, which is stored as null and not as the
    // greatest amount, 3000000.
    EXPECT_TRUE(rowAt(0)->rowUpperValue().isNull());
    turn(*sheet, indexOf(to, qmvc::formatUsingAbbrevation(2000000)), 1);
    EXPECT_EQ(rowAt(0)->rowUpperValue(), Value(2000000));
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), rowAt(0)->itemValueTitle());
    // The abbreviated text is turned back into its plain digits for reading out; the entry of an
    // open end has no amount and comes back as it is.
    EXPECT_EQ(cell->pickerViewControllerAccesibilityLabelForValue(*sheet, qmvc::formatUsingAbbrevation(250000)),
              "250000");
    EXPECT_EQ(cell->pickerViewControllerAccesibilityLabelForValue(*sheet, from.front()), from.front());

    // Row 0 of from and the last row of to are the open ends. Choosing them must empty the bounds,
    // not store 0 and 3000000.
    turn(*sheet, 0, 0);
    turn(*sheet, static_cast<long>(to.size()) - 1, 1);
    EXPECT_TRUE(rowAt(0)->rowValue().isNull());
    EXPECT_TRUE(rowAt(0)->rowUpperValue().isNull());
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), rowAt(0)->itemValueTitle());
    // Four turns have changed the row, yet nothing was announced: the row is written at each turn,
    // the form hears of it once, on closing.
    EXPECT_EQ(changes.count, 0);

    sheet->didPressDoneButton(nullptr);
    clock->advance(0.5);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(form->presentedViewController(), nullptr);
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(form->actions.size(), 1u);
    EXPECT_EQ(form->actions[0].first, "RecountAction");
    EXPECT_EQ(button->tintColor(), qmuiutils::quelmoGrey90()) << "closed, the value is legible dark grey again";

    // Opened again, the wheels start on the stored bounds.
    rowAt(0)->setRowValue(Value(1500000));
    sheet = open(*cell);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pickerView.lock()->selectedRowInComponent(0),
              indexOf(from, qmvc::formatUsingAbbrevation(1500000)));
    sheet->didTapInside();
}

TEST_F(RangePickerCell, AvailabilityStoresTheMonthCountOfItsEntry) {
    auto cell = showRow(rangeRow("Date", 0, 6, 1, 1));
    ASSERT_TRUE(cell);
    auto sheet = open(*cell);
    ASSERT_NE(sheet, nullptr);
    const auto from = sheet->fromValueRange().value();
    EXPECT_EQ(sheet->toValueRange().value(), from);

    // If no month text can be made, the empty text goes to indexOf, which reports a failure when
    // it is not listed.
    turn(*sheet, indexOf(from, qmvc::firstOfMonthTextFromNow(3).value_or("")), 0);
    // The row holds the number 3, the distance in months, although the wheel shows a date.
    EXPECT_EQ(rowAt(0)->rowValue(), Value(3));
    EXPECT_TRUE(rowAt(0)->rowUpperValue().isNull());
    turn(*sheet, 0, 0);
    EXPECT_TRUE(rowAt(0)->rowValue().isNull());
    // A text that cannot be read as a date counts as one month, so the conversion yields a usable
    // number even on bad input.
    EXPECT_EQ(qmvc::pickerControlStoredMonthCount(""), 1);
    EXPECT_EQ(qmvc::pickerControlStoredMonthCount("not a date"), 1);

    // Without an action the close only announces the change.
    formtest::ChangeCounter changes(form->configuration());
    sheet->didTapInside();
    clock->advance(0.5);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(form->actions.empty());
}

TEST_F(RangePickerCell, AOneWheelRowClearsItsUpperValueOnEveryTurn) {
    auto cell = showRow(rangeRow("Integer", 1, 5, 1, 1));
    ASSERT_TRUE(cell);
    // The row starts with an upper value that its single wheel cannot show, so the turn below has
    // something to clear.
    rowAt(0)->setRowUpperValue(Value(4));
    auto sheet = open(*cell);
    ASSERT_NE(sheet, nullptr);
    // Row 2 is the number 2, because row 0 is taken by the entry for no minimum.
    turn(*sheet, 2, 0);
    EXPECT_EQ(rowAt(0)->rowValue(), Value(2));
    EXPECT_TRUE(rowAt(0)->rowUpperValue().isNull());
    sheet->didTapInside();
}

TEST_F(RangePickerCell, ARowOfAnotherValueTypeHighlightsButOpensNothing) {
    auto cell = showRow(rangeRow("Boolean", 1, 5, 1, 2));
    ASSERT_TRUE(cell);
    // The value type decides whether there are lists to show. The press still colours the button,
    // but firstRun stays true, whereas opening a sheet sets it to false.
    EXPECT_EQ(open(*cell), nullptr);
    EXPECT_EQ(cell->itemValue.lock()->tintColor(), qmuiutils::quelmoBlue60());
    EXPECT_TRUE(cell->firstRun);
}
