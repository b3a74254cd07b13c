// The form cells in a form on screen: typing through the keyboard, the end of
// editing and the validation display, the control cells' values, and styling
// with its missing answers.

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/UIKit/UIKeyboardDriver.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCControlCells.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCLabelValueCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormScreenTestSupport.hpp"

using formtest::Array;
using formtest::Dict;
using formtest::Value;
namespace qmvc = qmuiviewcontrollers;

// Rows are addressed by their index in the array given to show, and rowAt and cellAt use the same
// index for the row's data and its cell on screen.
class FormCells : public formtest::FormScreenTest {
protected:
    /// Focuses the field of a single-line cell, as a tap on the cell does.
    std::shared_ptr<qmvc::QMUIVCSingleLineTextCell> focus(long row) {
        auto cell = cellAt<qmvc::QMUIVCSingleLineTextCell>(row);
        // Returning null leaves it to the caller's ASSERT_TRUE to stop the test, since a fatal
        // assertion can't be used in a function that returns a value.
        if (!cell) return nullptr;
        cell->tapAction(nullptr);
        EXPECT_TRUE(cell->textField()->isFirstResponder());
        return cell;
    }
};

TEST_F(FormCells, TypingKeepsToTheLengthAndValueLimitsAndRefusesAnOverlongPasteWhole) {
    show(formtest::formWithRows(Array{
        Dict{{"CellType", "Field"}, {"Name", "short"}, {"MaximumLength", 5}},
        Dict{{"CellType", "Field"}, {"Name", "rooms"}, {"ValueType", "Integer"}, {"MaxValue", 1000}},
    }));
    uikit::UIKeyboardDriver keyboard;
    auto shortCell = focus(0);
    ASSERT_TRUE(shortCell);
    // Typed characters are judged one at a time, so the first five stay and only the sixth is
    // refused.
    ASSERT_TRUE(keyboard.type("abcdef"));
    EXPECT_EQ(shortCell->textField()->text(), "abcde");
    EXPECT_EQ(rowAt(0)->rowValue(), Value("abcde"));
    ASSERT_TRUE(keyboard.deleteBackward(2));
    // The field holds "abc", and four more characters would make seven against a limit of five.
    // Nothing of the paste is inserted, not even the two characters that would fit.
    ASSERT_TRUE(keyboard.paste("xyz!"));
    EXPECT_EQ(shortCell->textField()->text(), "abc");
    ASSERT_TRUE(keyboard.paste("xy"));
    EXPECT_EQ(shortCell->textField()->text(), "abcxy");

    auto rooms = focus(1);
    ASSERT_TRUE(rooms);
    // The limit applies to the number after each key: 1, 10, 100 and 1000 pass, and the last zero
    // would make 10000.
    ASSERT_TRUE(keyboard.type("10000"));
    EXPECT_EQ(rooms->textField()->text(), "1000");
    EXPECT_EQ(rowAt(1)->rowValue().asDouble(), 1000);
    ASSERT_TRUE(keyboard.deleteBackward(4));
    // The field is empty again, so "2000" is measured alone against 1000 and refused as a whole.
    ASSERT_TRUE(keyboard.paste("2000"));
    EXPECT_EQ(rooms->textField()->text(), "");
}

TEST_F(FormCells, PhoneAndCurrencyRowsShowTheFormattedTextWhileTyping) {
    show(formtest::formWithRows(Array{
        Dict{{"CellType", "Field"}, {"Name", "phone"}, {"ValueType", "Phone"}},
        Dict{{"CellType", "Field"}, {"Name", "price"}, {"ValueType", "Currency"}},
    }));
    uikit::UIKeyboardDriver keyboard;
    auto phone = focus(0);
    ASSERT_TRUE(phone);
    ASSERT_TRUE(keyboard.type("0791234567"));
    const auto formatted = qmvc::QMUIVCTextFieldRowValueTransformer::formatPhoneNumber("0791234567");
    // Without this check the next comparison would also pass if the transformer returned the
    // digits unchanged.
    EXPECT_NE(formatted, "0791234567");
    EXPECT_EQ(phone->textField()->text(), formatted);
    // A deletion keeps exactly what the user left.
    ASSERT_TRUE(keyboard.deleteBackward());
    EXPECT_EQ(phone->textField()->text(), formatted.substr(0, formatted.size() - 1));

    auto price = focus(1);
    ASSERT_TRUE(price);
    ASSERT_TRUE(keyboard.type("1250000"));
    // The field groups with a straight apostrophe, while the picker texts use the typographic one.
    // The row keeps the bare number.
    EXPECT_EQ(price->textField()->text(), "1'250'000");
    EXPECT_EQ(rowAt(1)->rowValue().asDouble(), 1250000);
}

TEST_F(FormCells, EndingAnEditShowsTheMessageOfAnInvalidRowAndTheOlderCellMarksAtOnce) {
    show(formtest::formWithRows(Array{
        Dict{{"CellType", "Field"},
             {"Name", "mail"},
             {"ValueType", "Email"},
             {"Required", true},
             {"KeyboardType", "Email"},
             {"ValidationKey", "validation.email"}},
        Dict{{"CellType", "FieldOld"}, {"Name", "oldMail"}, {"ValueType", "Email"}, {"Required", true}},
    }));
    // Created after the form is shown, so the count covers the edits made below.
    formtest::ChangeCounter changes(form->configuration());
    auto current = cellAt<qmvc::QMUIVCTextFieldCell>(0);
    auto older = cellAt<qmvc::QMUIVCTextFieldOldCell>(1);
    ASSERT_TRUE(current && older);
    EXPECT_EQ(current->textField()->keyboardType(), uikit::UIKeyboardType::emailAddress);
    EXPECT_EQ(current->textField()->autocapitalizationType(), uikit::UITextAutocapitalizationType::none);
    // A required but empty row shows no error in the current cell before its first edit. The older
    // cell carries its mark in the right view from the start, and the view mode hides it while the
    // field is being edited.
    EXPECT_TRUE(current->validationErrorLabel()->isHidden());
    EXPECT_EQ(current->textField()->rightView(), nullptr);
    EXPECT_NE(older->textField()->rightView(), nullptr);
    EXPECT_EQ(older->textField()->rightViewMode(), uikit::UITextFieldViewMode::unlessEditing);

    focus(0);
    uikit::UIKeyboardDriver keyboard;
    ASSERT_TRUE(keyboard.type("nobody"));
    // A single-line cell holds back the announcement until editing ends, whereas the multi-line
    // cell announces each change.
    EXPECT_EQ(changes.count, 0);
    ASSERT_TRUE(current->textField()->resignFirstResponder());
    EXPECT_TRUE(rowAt(0)->edited());
    // The form hears of the text only now (the reloaded cell's write-back may announce it again).
    EXPECT_GE(changes.count, 1);
    // Ending the edit reloads the cell, so the pending work must finish before the cell is fetched
    // again. The earlier pointer may belong to a cell that is no longer on screen.
    ASSERT_TRUE(uikit::settle());
    current = cellAt<qmvc::QMUIVCTextFieldCell>(0);
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->validationErrorLabel()->isHidden());
    EXPECT_EQ(current->validationErrorLabel()->text(), "validation.email");
    // The visible message adds 28 points to the height of 57 that the cell has without it.
    EXPECT_EQ(current->bounds().size.height, 85);
    // The message stands in full, a long translation on a phone too, and apart from the typed text.
    auto message = current->validationErrorLabel();
    // The label is given a long sentence directly, since the validation key is shown untranslated
    // and is too short to test wrapping. The layout pass must come before the lines are read.
    message->setText(std::string("Bitte geben Sie eine gültige E-Mail-Adresse ein."));
    current->layoutIfNeeded();
    const auto layout = message->currentLayout();
    ASSERT_FALSE(layout.lines.empty());
    for (const auto& line : layout.lines) EXPECT_FALSE(line.truncated) << line.text;
    EXPECT_NE(message->textColor(), current->textField()->textColor());
    EXPECT_LE(message->frame().maxY(), current->bounds().height());

    // The field still holds "nobody", so the typed part completes it to a valid address. The
    // message then disappears and the cell shrinks back.
    focus(0);
    ASSERT_TRUE(keyboard.type("@example.ch"));
    ASSERT_TRUE(current->textField()->resignFirstResponder());
    ASSERT_TRUE(uikit::settle());
    current = cellAt<qmvc::QMUIVCTextFieldCell>(0);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->validationErrorLabel()->isHidden());
    EXPECT_EQ(current->bounds().size.height, 57);
}

TEST_F(FormCells, ReturnMovesOnlyBetweenTextCellsWhileTheArrowMovesToAnyNextCell) {
    show(formtest::formWithRows(Array{
        Dict{{"CellType", "Field"}, {"Name", "first"}},
        Dict{{"CellType", "Field"}, {"Name", "second"}},
        Dict{{"CellType", "Switch"}, {"Name", "toggle"}},
    }));
    uikit::UIKeyboardDriver keyboard;
    auto first = focus(0);
    auto second = cellAt<qmvc::QMUIVCTextFieldCell>(1);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->textField()->inputAccessoryView(), nullptr);
    // The next row is a text cell, so the focus moves there and the keyboard stays in use.
    ASSERT_TRUE(keyboard.pressReturn());
    EXPECT_TRUE(second->textField()->isFirstResponder());

    // Before a switch row the return key only closes the keyboard.
    ASSERT_TRUE(keyboard.pressReturn());
    EXPECT_FALSE(second->textField()->isFirstResponder());
    // No text input is left at all, which shows that the focus did not pass to some other field.
    EXPECT_EQ(uikit::UIKeyboardDriver::textInput(), nullptr);

    int hides = 0;
    // The observer is added after the return key has closed the keyboard, so hides counts just the
    // closing through doneAction.
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(qmvc::QMATableViewCellKeyboardWillHide), nullptr, nullptr,
        [&](const foundation::Notification&) { ++hides; });
    focus(1);
    second->doneAction();
    EXPECT_FALSE(second->textField()->isFirstResponder());
    EXPECT_EQ(hides, 1);
}

TEST_F(FormCells, AMultiLineCellWritesEveryChangeAndShowsItsPlaceholderOverBlanks) {
    show(formtest::formWithRows(Array{
        Dict{{"CellType", "Text"}, {"Name", "message"}, {"PlaceholderKey", "message.hint"}, {"MaximumLength", 8}}}));
    formtest::ChangeCounter changes(form->configuration());
    auto cell = cellAt<qmvc::QMUIVCTextViewCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->placeholderView()->isHidden());
    EXPECT_EQ(cell->placeholderView()->text(), "message.hint");
    cell->makeFirstResponder();
    uikit::UIKeyboardDriver keyboard;
    // Three blanks are three separate changes, each written to the row and announced. Blank text
    // still counts as empty for the placeholder, although the row value keeps the blanks.
    ASSERT_TRUE(keyboard.type("   "));
    EXPECT_EQ(rowAt(0)->rowValue(), Value("   "));
    EXPECT_EQ(changes.count, 3);
    EXPECT_FALSE(cell->placeholderView()->isHidden());
    // Three blanks and "Hello" fill the eight characters allowed, so the exclamation mark is
    // refused.
    ASSERT_TRUE(keyboard.type("Hello!"));
    EXPECT_EQ(rowAt(0)->rowValue(), Value("   Hello"));
    EXPECT_TRUE(cell->placeholderView()->isHidden());
    // Text is already in the row at this point. Ending the edit adds the edited mark.
    cell->doneAction();
    EXPECT_TRUE(rowAt(0)->edited());
}

TEST_F(FormCells, AControlChangeWritesTheRowAndAnnouncesIt) {
    Dict segmented{{"CellType", "Segmented"},
                   {"Name", "kind"},
                   {"Options", Array{Dict{{"LabelKey", "a"}, {"OptionValue", "A"}},
                                     Dict{{"LabelKey", "b"}, {"OptionValue", "B"}}}},
                   {"DefaultValue", "B"}};
    Dict accurate{
        {"CellType", "AccurateSlider"}, {"Name", "area"}, {"MinValue", 0}, {"MaxValue", 100}, {"ValueType", "Decimal"}};
    Dict stepper{{"CellType", "Stepper"}, {"Name", "rooms"}, {"MinValue", 0}, {"MaxValue", 10}};
    show(formtest::formWithRows(Array{segmented, accurate, stepper}));
    formtest::ChangeCounter changes(form->configuration());

    auto kind = cellAt<qmvc::QMUIVCSegmentedCell>(0);
    ASSERT_TRUE(kind);
    // The value is set on the row behind the cell's back, so configureCell has to run for the
    // control to pick it up. "B" is the second option and selects index 1.
    rowAt(0)->setRowValue(Value("B"));
    kind->configureCell();
    EXPECT_EQ(kind->segmentedControl()->numberOfSegments(), 2u);
    EXPECT_EQ(kind->segmentedControl()->selectedSegmentIndex(), 1);
    kind->segmentedControl()->setSelectedSegmentIndex(0);
    // As in UIKit, setting a control's value in code sends no event. The event is sent by hand
    // here and below to stand for the user's touch, and the cell writes the row in response.
    kind->segmentedControl()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
    EXPECT_EQ(rowAt(0)->rowValue(), Value("A"));
    EXPECT_EQ(changes.count, 1);

    auto area = cellAt<qmvc::QMUIVCAccurateSliderCell>(1);
    ASSERT_TRUE(area);
    area->slider()->setValue(37.6f);
    area->slider()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
    // The cell keeps its slider and stepper on the same value. The comparisons are made in float
    // because 37.6f widened to double is not exactly 37.6.
    EXPECT_FLOAT_EQ(static_cast<float>(area->stepper()->value()), 37.6f);
    EXPECT_FLOAT_EQ(static_cast<float>(*rowAt(1)->rowValue().asDouble()), 37.6f);
    EXPECT_EQ(area->valueLabel()->text(), "37.6");
    // The counter runs on through the test, so each of the three controls must add exactly one
    // announcement.
    EXPECT_EQ(changes.count, 2);

    auto rooms = cellAt<qmvc::QMUIVCStepperCell>(2);
    ASSERT_TRUE(rooms);
    // The row names no StepIncrement and the stepper moves by 1. It names no InfoMessageKey
    // either, and its info button ignores touches.
    EXPECT_EQ(rooms->stepper()->stepValue(), 1);
    EXPECT_FALSE(rooms->infoButton()->isUserInteractionEnabled());
    rooms->stepper()->setValue(3);
    rooms->stepper()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
    EXPECT_EQ(rowAt(2)->rowValue().asDouble(), 3);
    EXPECT_EQ(changes.count, 3);
}

TEST_F(FormCells, TheSliderSnapsToItsStepWithHalvesAwayFromZero) {
    struct Case {
        std::optional<double> step;
        float moved;
        float snapped;
    };
    // With a step of 5, 12.4 is 2.48 steps and goes down to 10, while 12.5 is exactly 2.5 steps
    // and goes up to 15. Rounding halves to even would give 10 for both. Without a step the value
    // stays as moved.
    for (const auto& c : {Case{5, 12.4f, 10}, Case{5, 12.5f, 15}, Case{std::nullopt, 12.4f, 12.4f}}) {
        Dict slider{{"CellType", "Slider"}, {"Name", "s"}, {"MinValue", 0}, {"MaxValue", 100}};
        if (c.step) slider.set("StepIncrement", *c.step);
        show(formtest::formWithRows(Array{slider}));
        auto cell = cellAt<qmvc::QMUIVCSliderCell>(0);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(std::dynamic_pointer_cast<qmvc::QMUIVCSliderRowValueTransformer>(cell->valueTransformer()));
        cell->slider()->setValue(c.moved);
        cell->slider()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
        // The snapped value must reach the control as well as the row, otherwise the thumb would
        // stand at a value the form does not hold.
        EXPECT_FLOAT_EQ(cell->slider()->value(), c.snapped) << c.moved;
        EXPECT_FLOAT_EQ(static_cast<float>(*rowAt(0)->rowValue().asDouble()), c.snapped) << c.moved;
    }

    // A row naming its own transformer class gets an instance of it.
    show(formtest::formWithRows(Array{
        Dict{{"CellType", "Slider"}, {"Name", "s"}, {"ValueTransformerClass", "QMUIVCStepperRowValueTransformer"}}}));
    auto cell = cellAt<qmvc::QMUIVCSliderCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(std::dynamic_pointer_cast<qmvc::QMUIVCStepperRowValueTransformer>(cell->valueTransformer()));
}

// Registers the Open Sans files for the process before each test, because the styling dictionary
// names its fonts by that family.
class FormCellStyling : public formtest::FormScreenTest {
protected:
    void SetUp() override {
        // The base class is set up first, as the override would otherwise replace its preparation.
        FormScreenTest::SetUp();
        for (const char* file : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf"}) {
            auto registered = coretext::CTFontManagerRegisterFontsForURL(
                foundation::URL::fileURLWithPath(quelmo::test::binaryDirectory() + "/Fonts/" + file),
                coretext::CTFontManagerScope::process);
            // A fatal failure in SetUp keeps the test body from running, so a missing font file
            // shows up here and not as a wrong point size later.
            ASSERT_TRUE(registered.ok()) << file;
        }
    }
};

TEST_F(FormCellStyling, MissingStylesKeepLabelsResetFieldsAndClearSegments) {
    // Styles resolve in steps: a control name leads to a font entry, whose ColorID leads to a
    // colour. "Label" gives "small", which is Open Sans at 15 points in "accent", that is
    // quelmoBlue60. There is deliberately no entry for a text field.
    const Dict root{
        {"Colors", Dict{{"accent", Dict{{"name", "quelmoBlue60"}}}}},
        {"Fonts", Dict{{"small", Dict{{"Name", "Open Sans"}, {"Size", 15}, {"ColorID", "accent"}}},
                       {"big", Dict{{"Name", "Open Sans"}, {"Size", 17}, {"ColorID", "accent"}}}}},
        {"ControlStyles", Dict{{"Label", "small"}, {"Value", "big"}, {"Button", "big"}, {"SegmentedControl", "big"}}}};
    auto definition = qmvc::QMUIVCFormStylingDefinition::initWithRootDict(&root);
    Dict segmented{
        {"CellType", "Segmented"}, {"Name", "kind"}, {"Options", Array{Dict{{"LabelKey", "a"}, {"OptionValue", "A"}}}}};
    auto controller = std::make_shared<formtest::RecordingForm>();
    // The definition is set before the form is installed, so the cells find it when they are first
    // configured.
    controller->setStylingDefinition(definition);
    install(controller, formtest::formWithRows(Array{
                            Dict{{"CellType", "Slider"}, {"Name", "s"}, {"MaxValue", 10}},
                            Dict{{"CellType", "Field"}, {"Name", "f"}},
                            segmented,
                            Dict{{"CellType", "ImageButton"}, {"Name", "b"}, {"LabelKey", "b"}},
                            Dict{{"CellType", "Stepper"}, {"Name", "st"}, {"InfoMessageKey", "info"}},
                        }));
    auto slider = cellAt<qmvc::QMUIVCSliderCell>(0);
    auto field = cellAt<qmvc::QMUIVCTextFieldCell>(1);
    auto segments = cellAt<qmvc::QMUIVCSegmentedCell>(2);
    auto imageButton = cellAt<qmvc::QMUIVCImageButtonCell>(3);
    auto stepper = cellAt<qmvc::QMUIVCStepperCell>(4);
    ASSERT_TRUE(slider && field && segments && imageButton && stepper);

    // The sizes 15 and 17 differ so that a mix-up between the label and value styles is noticed.
    EXPECT_EQ(slider->label()->font()->pointSize(), 15);
    EXPECT_EQ(slider->valueLabel()->font()->pointSize(), 17);
    EXPECT_EQ(stepper->infoButton()->titleColorForState(uikit::UIControlStateNormal), qmuiutils::quelmoBlue60());
    // The field's style is missing: the platform's font and colour come back.
    EXPECT_EQ(field->label()->font()->pointSize(), 15);
    // The fonts are compared by value with those of a newly made field, so the check does not
    // depend on a particular platform font.
    EXPECT_EQ(*field->textField()->font(), *uikit::UITextField().font());
    EXPECT_EQ(field->textField()->textColor(), uikit::UITextField().textColor());
    // "SegmentedControl" is asked for by no cell: the segments lose their title attributes.
    EXPECT_TRUE(segments->segmentedControl()->titleTextAttributesForState(uikit::UIControlStateNormal).empty());
    // The image button takes the button font but always the grey token.
    EXPECT_EQ(imageButton->label()->font()->pointSize(), 17);
    EXPECT_EQ(imageButton->label()->textColor(), qmuiutils::quelmoGrey60());
}

TEST_F(FormCellStyling, DisplayCellsShowThePlaceholderAndTheMandatoryMarker) {
    auto controller = std::make_shared<formtest::RecordingForm>();
    install(controller, formtest::formWithRows(Array{
                            Dict{{"CellType", "LabelValue"},
                                 {"Name", "mail"},
                                 {"PlaceholderKey", "mail.hint"},
                                 {"ValueType", "Email"},
                                 {"Required", true}},
                            Dict{{"CellType", "LabelValueAccessory"}, {"Name", "count"}, {"LabelKey", "count"}},
                        }));
    auto mail = cellAt<qmvc::QMUIVCLabelValueCell>(0);
    auto count = cellAt<qmvc::QMUIVCLabelValueAccessoryCell>(1);
    ASSERT_TRUE(mail && count);
    // "placeholder.prefix" has no translation: the placeholder reads the hint alone.
    EXPECT_EQ(mail->valueField()->placeholder(), "mail.hint");
    // The row is required and still empty, so the marker is present.
    EXPECT_NE(mail->valueField()->rightView(), nullptr);
    EXPECT_EQ(mail->valueField()->rightViewMode(), uikit::UITextFieldViewMode::unlessEditing);
    mail->valueField()->setText("someone@example.ch");
    // Text set in code does not pass through editing, so the cell is told to write it to the row.
    // The same call refreshes the marker, which goes away once the required value is there.
    mail->updateRowValue();
    EXPECT_EQ(rowAt(0)->rowValue(), Value("someone@example.ch"));
    EXPECT_EQ(mail->valueField()->rightView(), nullptr);

    rowAt(1)->setRowValue(Value(3));
    // The row changed after the cell was configured, so the cell must be configured again to show
    // the number as text.
    count->configureCell();
    EXPECT_EQ(count->value()->text(), "3");
    EXPECT_EQ(count->label()->text(), "count");
}
