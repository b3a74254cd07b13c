// The search form's configuration block: the location field, the offer kind and locate-me.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/MaskConfigurationViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::MaskConfigurationViewController;
using quelmoapp::QMAGeoAreas;
using foundation::NSLocalizedString;

class RecordingBlockDelegate final : public quelmoapp::MaskConfigurationViewControllerDelegate {
public:
    void maskConfigurationViewControllerDidSelectTypeOption(MaskConfigurationViewController&, unsigned long) override {
        events.push_back("option");
    }
    void maskConfigurationViewControllerWillRequestAreaSuggestions(MaskConfigurationViewController&) override {
        events.push_back("areas");
    }
    void maskConfigurationViewControllerWillRequestObjectTypeOptions(MaskConfigurationViewController&) override {
        events.push_back("types");
    }
    void maskConfigurationViewControllerWillRequestSearchResultPreviewWithArea(
        MaskConfigurationViewController&, const std::shared_ptr<const quelmodal::QMDEGeoArea>& area) override {
        events.push_back("preview " + area->name());
    }
    void maskConfigurationViewControllerDidSelectBuyTab(MaskConfigurationViewController&) override {
        events.push_back("buy");
    }
    void maskConfigurationViewControllerDidSelectRentTab(MaskConfigurationViewController&) override {
        events.push_back("rent");
    }
    std::vector<std::string> events;
};

std::shared_ptr<const quelmodal::QMDEGeoArea> place(const char* name) {
    return std::make_shared<quelmodal::QMDEGeoArea>(name, name, std::string("geo-city-") + name,
                                                    quelmodal::GeoAreaType::place);
}

// Locate-me over answers the test chooses.
struct LocateScript {
    bool allowed = true;
    std::optional<corelocation::CLPlacemark> placemark;
    std::optional<QMAGeoAreas> areas;
    int geocodes = 0;

    quelmoapp::MaskLocateServices services() {
        quelmoapp::MaskLocateServices s;
        s.whenLocationAllowed = [this](std::function<void()> steps) {
            if (allowed) steps();
        };
        s.reverseGeocode = [this](foundation::UniqueFunction<void(std::optional<corelocation::CLPlacemark>)> done) {
            ++geocodes;
            done(placemark);
        };
        s.areasForPlacemark = [this](const corelocation::CLPlacemark&,
                                     foundation::UniqueFunction<void(std::optional<QMAGeoAreas>)> done) {
            done(areas);
        };
        return s;
    }
};

class MaskConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        ASSERT_TRUE(phone.start());
        field = std::make_shared<uikit::UITextField>();
        segments = std::make_shared<uikit::UISegmentedControl>(std::vector<std::string>{"", ""});
        button = std::make_shared<uikit::UIButton>();
    }
    void TearDown() override { EXPECT_TRUE(phone.settle()); }

    std::shared_ptr<MaskConfigurationViewController> makeBlock() {
        auto block = std::make_shared<MaskConfigurationViewController>(script.services());
        block->zipCityTextField = field;
        block->chooseTypeOptionSegmentedControl = segments;
        block->chooseObjectTypeButton = button;
        block->setDelegate(delegate);
        block->loadViewIfNeeded();
        return block;
    }

    quelmo::test::PhoneScreen phone;
    LocateScript script;
    std::shared_ptr<RecordingBlockDelegate> delegate = std::make_shared<RecordingBlockDelegate>();
    std::shared_ptr<uikit::UITextField> field;
    std::shared_ptr<uikit::UISegmentedControl> segments;
    std::shared_ptr<uikit::UIButton> button;
};

TEST_F(MaskConfiguration, TheFieldShowsOneAreaSeveralOrNoneWithOneRunOfTheCompletion) {
    auto block = makeBlock();
    struct Case {
        const char* what;
        std::optional<QMAGeoAreas> areas;
        std::optional<std::string> text;
        int completions;
    };
    const std::vector<Case> cases{
        {"one area", QMAGeoAreas{place("Belasco")}, place("Belasco")->uiRepresentation(), 0},
        {"three areas", QMAGeoAreas{place("Belasco"), place("Vorland"), place("Ostbach")},
         NSLocalizedString("label.multipleLocations"), 0},
        {"an empty list", QMAGeoAreas{}, std::nullopt, 1},
        {"no list", std::nullopt, std::nullopt, 1},
    };
    ASSERT_NE(NSLocalizedString("label.multipleLocations"), "label.multipleLocations");
    for (const auto& c : cases) {
        field->setText("before");
        int completions = 0;
        block->updateZipCity(c.areas, [&completions] { ++completions; });
        EXPECT_EQ(field->text().value_or(""), c.text.value_or("")) << c.what;
        EXPECT_EQ(completions, c.completions) << c.what;
    }
}

TEST_F(MaskConfiguration, ChoicesGoToTheDelegateAndTheFieldNeverEdits) {
    auto block = makeBlock();
    block->updateWithOptions({{"LabelKey", "search.choosetype.purchland"}, {"OptionValue", "purchland"}},
                             quelmoapp::QMAChooseType{1});
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), NSLocalizedString("search.choosetype.purchland"));
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    for (long index : {1L, 0L, 2L}) block->didChangeTypeOption(index);
    block->didTapChooseTypeOptions();
    block->editingDidBegin(field);
    block->editingDidBegin(std::make_shared<uikit::UITextField>());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"buy", "rent", "types", "areas"}));
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(MaskConfiguration, LocateMeReportsOnlyTheFirstAreaOfThePosition) {
    struct Case {
        const char* what;
        bool allowed;
        std::optional<corelocation::CLPlacemark> placemark;
        std::optional<QMAGeoAreas> areas;
        std::string text;
        std::vector<std::string> events;
    };
    corelocation::CLPlacemark placemark;
    placemark.postalCode = "8001";
    const std::vector<Case> cases{
        {"refused", false, placemark, QMAGeoAreas{place("Belasco")}, "kept", {}},
        {"no placemark", true, std::nullopt, std::nullopt, "", {}},
        {"no areas for the code", true, placemark, QMAGeoAreas{}, "", {}},
        {"two areas", true, placemark, QMAGeoAreas{place("Belasco"), place("Vorland")},
         place("Belasco")->uiRepresentation(), {"preview Belasco"}},
    };
    for (const auto& c : cases) {
        script.allowed = c.allowed;
        script.placemark = c.placemark;
        script.areas = c.areas;
        delegate->events.clear();
        auto block = makeBlock();
        field->setText("kept");
        block->locateAction();
        if (c.allowed) {
            EXPECT_FALSE(field->isEnabled()) << c.what << ": locating";
        }
        ASSERT_TRUE(phone.settle());
        EXPECT_EQ(field->text().value_or(""), c.text) << c.what;
        EXPECT_TRUE(field->isEnabled()) << c.what;
        EXPECT_EQ(field->placeholder(), NSLocalizedString("search.geoArea.placeholder")) << c.what;
        EXPECT_EQ(delegate->events, c.events) << c.what;
    }
}

TEST_F(MaskConfiguration, TheNoLocationPopoverPointsUpAtTheShiftedFieldAndItsDismissalRestoresWhite) {
    const uikit::CGRect frame{{40, 100}, {250, 36}};
    const auto source = quelmoapp::noLocationMessagePopoverSourceRect(frame);
    EXPECT_EQ(source.origin.x, 10);
    EXPECT_EQ(source.origin.y, 100);
    EXPECT_EQ(source.size.width, 250);
    const auto size = quelmoapp::noLocationMessagePopoverContentSize("Please enter a location.");
    EXPECT_EQ(size.height, 45);
    EXPECT_GT(size.width, 65 + 100);

    auto block = makeBlock();
    phone.window()->setRootViewController(block);
    block->view()->addSubview(field);
    field->setFrame(frame);
    ASSERT_TRUE(phone.settle());
    block->showNoLocationEnteredError();
    ASSERT_TRUE(phone.settle());
    auto popover = block->presentedViewController();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->preferredContentSize().height, 45);
    auto presentation = popover->popoverPresentationController();
    ASSERT_TRUE(presentation);
    EXPECT_EQ(presentation->permittedArrowDirections(), uikit::UIPopoverArrowDirectionUp);
    EXPECT_EQ(field->backgroundColor(), std::optional(qmuiutils::quelmoOrange0()));
    EXPECT_TRUE(block->popoverPresentationControllerShouldDismissPopover());
    EXPECT_EQ(field->backgroundColor(), std::optional(qmuiutils::quelmoWhite()));
    block->dismiss(false);
}

}  // namespace
