// The object-type chooser as the search mask opens it: the current option marked, a tap
// reported unchanged and the chooser closed.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIAccessibility.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/ChooseTypeOptions/QMAChooseTypeOptionsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskHeaderViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::QMAChooseTypeOption;
using quelmoapp::QMAChooseTypeOptionsViewController;
using quelmoapp::SearchMaskViewController;

class SilentCounts final : public quelmoapp::SearchMaskCountClient {
public:
    void countSearchResultsWithSearchParams(quelmodal::QMDESearchParameter&,
                                            quelmodal::SearchCountCompletion completion) override {
        held.push_back(std::move(completion));
    }
    std::vector<quelmodal::SearchCountCompletion> held;
};

class ChooseTypeOptions : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        ASSERT_TRUE(phone.start());
        container = std::make_shared<uikit::UIViewController>();
        mask = std::make_shared<SearchMaskViewController>();
        mask->setCountClientFactory([counts = counts] { return counts; });
        container->addChild(mask);
        navigation = uikit::UINavigationController::create(container);
        phone.window()->setRootViewController(navigation);
        mask->loadViewIfNeeded();
        ASSERT_TRUE(phone.settle());
    }
    void TearDown() override { EXPECT_TRUE(phone.settle()); }

    std::shared_ptr<QMAChooseTypeOptionsViewController> openChooser() {
        mask->maskHeaderViewControllerWillRequestObjectTypeOptions(*header());
        EXPECT_TRUE(phone.settle());
        auto chooser = std::dynamic_pointer_cast<QMAChooseTypeOptionsViewController>(navigation->topViewController());
        EXPECT_TRUE(chooser) << "the chooser is not on top of the mask's parent's stack";
        return chooser;
    }
    // The header is only the hook's argument; the mask reads nothing of it.
    std::shared_ptr<quelmoapp::SearchMaskHeaderViewController> header() {
        if (!header_) header_ = std::make_shared<quelmoapp::SearchMaskHeaderViewController>();
        return header_;
    }
    struct Row {
        std::string text;
        bool marked;
        bool blue;
        bool announcedSelected;
    };
    std::vector<Row> rows(QMAChooseTypeOptionsViewController& chooser) {
        std::vector<Row> shown;
        auto table = chooser.tableView();
        for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = table->cellForRowAtIndexPath(uikit::IndexPath::forRow(row, 0));
            if (!cell) cell = chooser.tableViewCellForRowAtIndexPath(*table, uikit::IndexPath::forRow(row, 0));
            auto label = std::dynamic_pointer_cast<uikit::UILabel>(cell->viewWithTag(1));
            auto mark = std::dynamic_pointer_cast<uikit::UIImageView>(cell->viewWithTag(2));
            EXPECT_TRUE(label && mark) << "row " << row << " lacks its label or mark";
            if (!label || !mark) continue;
            shown.push_back({label->text().value_or(""), mark->isHighlighted() && mark->highlightedImage() != nullptr,
                             mark->tintColor() == quelmoapp::quelmoBlue60(),
                             (label->accessibilityTraits() & uikit::UIAccessibilityTraitSelected) != 0});
        }
        return shown;
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<SilentCounts> counts = std::make_shared<SilentCounts>();
    std::shared_ptr<uikit::UIViewController> container;
    std::shared_ptr<SearchMaskViewController> mask;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<quelmoapp::SearchMaskHeaderViewController> header_;
};

TEST_F(ChooseTypeOptions, AStoredSearchsOptionIsMarkedAndATapReportsTheRowAndCloses) {
    // A reopened search: the mask builds the option from the stored code.
    auto stored = quelmodal::QMDServiceFactory::objectService()->insertEmptySearchParameterObject();
    stored->setOffertype("rent");
    stored->setChoosetype("rentofh");
    mask->setupWithConfigurationForParameter(stored);
    ASSERT_TRUE(mask->currentRentOption());
    ASSERT_EQ(mask->currentRentOption()->find("LabelKey")->stringOr(""), "search.options.rentofh");

    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->title(), foundation::NSLocalizedString("search.choosetype"));
    const auto shown = rows(*chooser);
    ASSERT_EQ(shown.size(), mask->rentOptions().size());
    int marked = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto code = mask->rentOptions()[i]["OptionValue"].stringOr("");
        SCOPED_TRACE(code);
        EXPECT_EQ(shown[i].text, foundation::NSLocalizedString("search.options." + code));
        EXPECT_NE(shown[i].text, "search.options." + code) << "a raw key is shown";
        EXPECT_EQ(shown[i].marked, code == "rentofh");
        EXPECT_EQ(shown[i].blue, code == "rentofh");
        EXPECT_EQ(shown[i].announcedSelected, code == "rentofh");
        marked += shown[i].marked;
    }
    EXPECT_EQ(marked, 1);

    // Tapping another row: the mask takes that very option and the chooser is gone.
    const auto flat = mask->rentOptions().front();
    chooser->tableViewDidSelectRowAtIndexPath(*chooser->tableView(), uikit::IndexPath::forRow(0, 0));
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(mask->currentRentOption(), std::optional<QMAChooseTypeOption>(flat));
    EXPECT_EQ(chooser->selectedOption(), std::optional<QMAChooseTypeOption>(flat));
    EXPECT_EQ(navigation->topViewController(), container);
}

TEST_F(ChooseTypeOptions, WithoutAChosenOptionNoRowIsMarkedAndTheChosenRowStillReportsAgain) {
    auto chooser = QMAChooseTypeOptionsViewController::instance();
    std::vector<std::optional<QMAChooseTypeOption>> reported;
    const std::vector<QMAChooseTypeOption> options{{{"LabelKey", "search.options.purchflat"}, {"OptionValue", "purchflat"}},
                                                   {{"LabelKey", "search.options.purchofh"}, {"OptionValue", "purchofh"}}};
    chooser->setupWithOptions(options, std::nullopt, [&](const std::optional<QMAChooseTypeOption>& option) {
        reported.push_back(option);
    });
    navigation->pushViewController(chooser, false);
    ASSERT_TRUE(phone.settle());
    for (const auto& row : rows(*chooser)) EXPECT_FALSE(row.marked) << row.text;
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());

    chooser->setupWithOptions(options, options[1], [&](const std::optional<QMAChooseTypeOption>& option) {
        reported.push_back(option);
    });
    chooser->tableViewDidSelectRowAtIndexPath(*chooser->tableView(), uikit::IndexPath::forRow(1, 0));
    ASSERT_TRUE(phone.settle());
    ASSERT_EQ(reported.size(), 1u) << "only the later block receives the choice";
    EXPECT_EQ(reported[0], std::optional<QMAChooseTypeOption>(options[1]));
    EXPECT_EQ(navigation->topViewController(), container);
}

}  // namespace
