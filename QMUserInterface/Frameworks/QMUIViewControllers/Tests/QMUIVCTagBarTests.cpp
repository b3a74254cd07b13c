// The tag bar's sizes and removal through its data source, and the suggestion
// list's cells.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCTagBarViewController/QMUIVCTagBarViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

namespace {

using qmuiviewcontrollers::QMUIVCTag;
using qmuiviewcontrollers::QMUIVCTagBarCell;
using qmuiviewcontrollers::QMUIVCTagBarViewController;

class RecordingTagSource : public qmuiviewcontrollers::QMUIVCTagBarDataSource {
public:
    std::vector<std::shared_ptr<std::string>> tags;
    std::vector<QMUIVCTag> removed;
    std::string textForTag(const QMUIVCTag& tag) override { return *std::static_pointer_cast<const std::string>(tag); }
    void addTag(const QMUIVCTag&) override {}
    void removeTag(const QMUIVCTag& tag) override { removed.push_back(tag); }
    QMUIVCTag tagAtIndex(std::size_t index) override { return tags[index]; }
    std::size_t numberOfTags() override { return tags.size(); }
};

class TagBar : public ::testing::Test {
protected:
    void SetUp() override {
        formtest::prepareFormProcess("de");
        formtest::installBrandFonts();
        source = std::make_shared<RecordingTagSource>();
        for (auto text : {"Bern", "Zürich", "Kanton Zug", ""})
            source->tags.push_back(std::make_shared<std::string>(text));
        bar = std::make_shared<QMUIVCTagBarViewController>();
        bar->setTagBarDataSource(source);
        bar->loadViewIfNeeded();
    }
    std::shared_ptr<QMUIVCTagBarCell> cellAt(long item) {
        return std::dynamic_pointer_cast<QMUIVCTagBarCell>(
            bar->collectionViewCellForItemAtIndexPath(*bar->collectionView(), uikit::IndexPath::forItem(item, 0)));
    }
    std::shared_ptr<RecordingTagSource> source;
    std::shared_ptr<QMUIVCTagBarViewController> bar;
};

TEST_F(TagBar, ATagIsItsRoundedUpTextWidthPlus55WideAnd44High) {
    ASSERT_TRUE(QMUIVCTagBarViewController::kFont()) << "the semibold brand font is installed";
    for (long item = 0; item < 4; ++item) {
        auto size = bar->collectionViewLayoutSizeForItemAtIndexPath(
            *bar->collectionView(), *bar->collectionViewLayout(), uikit::IndexPath::forItem(item, 0));
        ASSERT_TRUE(size);
        auto text = *source->tags[static_cast<std::size_t>(item)];
        auto measured = uikit::sizeWithAttributes(text, QMUIVCTagBarViewController::kTabLabelFontAttributes()).width;
        EXPECT_EQ(size->width, std::ceil(measured) + 55) << text;
        EXPECT_EQ(size->height, 44);
    }
    EXPECT_EQ(QMUIVCTagBarViewController::tagWidthForText(""), 55);
    EXPECT_GT(QMUIVCTagBarViewController::tagWidthForText("Kanton Zug"),
              QMUIVCTagBarViewController::tagWidthForText("Zug"));
}

TEST_F(TagBar, TheRemoveButtonRemovesItsOwnTagThroughTheCurrentDataSource) {
    EXPECT_EQ(bar->collectionViewNumberOfItemsInSection(*bar->collectionView(), 0), 4);
    auto third = cellAt(2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->label.lock()->text(), "Kanton Zug");
    EXPECT_EQ(third->representedObject(), source->tags[2]);
    third->removeButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    ASSERT_EQ(source->removed.size(), 1u);
    EXPECT_EQ(source->removed[0], source->tags[2]);

    source.reset();
    third->removeAction(nullptr);
    EXPECT_EQ(bar->collectionViewNumberOfItemsInSection(*bar->collectionView(), 0), 0) << "no data source, no tags";
}

TEST(GeoAreaSuggestionCells, ShowTheKindAndAddTheirOwnArea) {
    formtest::prepareFormProcess("de");
    formtest::installBrandFonts();
    qmuiviewcontrollers::QMUIVCGeoAreaSuggestionCell cell;
    auto type = uikit::UILabel::create();
    auto name = uikit::UILabel::create();
    cell.typeLabel = type;
    cell.suggestionLabel = name;
    auto zug = std::make_shared<quelmodal::QMDEGeoArea>("Zug", "Zug", "geo-canton-zg", quelmodal::GeoAreaType::canton);
    cell.setRepresentedObject(zug);
    EXPECT_EQ(type->text(), quelmodal::label(quelmodal::GeoAreaType::canton));

    std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>> added;
    cell.addAction(nullptr);
    EXPECT_TRUE(added.empty()) << "no block, nothing happens";
    cell.configureWith("Zug", "", [&](std::shared_ptr<const quelmodal::QMDEGeoArea> area) { added.push_back(area); });
    ASSERT_TRUE(name->attributedText());
    EXPECT_EQ(name->attributedText()->string(), "Zug");
    EXPECT_TRUE(name->adjustsFontForContentSizeCategory());
    cell.addAction(nullptr);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], zug);

    cell.setRepresentedObject(nullptr);
    EXPECT_FALSE(type->text().has_value() && !type->text()->empty());

    qmuiviewcontrollers::QMUIVCGeoAreaCurrentLocationCell current;
    bool calledWithNothing = false;
    current.setAddActionBlock([&](std::shared_ptr<const quelmodal::QMDEGeoArea> area) { calledWithNothing = !area; });
    current.addAction(nullptr);
    EXPECT_TRUE(calledWithNothing);
}

}  // namespace
