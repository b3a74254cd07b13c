#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace registrationtests {

// A nib cell: the nib named after the class makes it, framed as the file says.
class ListingSummaryCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    using UITableViewCell::UITableViewCell;
    void awakeFromNib() override { awoken = true; }
    bool awoken = false;
};

// A class cell whose identifier is its own choice.
class PlainRowCell : public uikit::UITableViewCell, public cellregistration::Reusable {
public:
    using UITableViewCell::UITableViewCell;
    static std::string defaultReuseIdentifier() { return "PlainRow"; }
};

class SectionTitleHeader : public uikit::UITableViewHeaderFooterView, public cellregistration::NibReusable {
public:
    using UITableViewHeaderFooterView::UITableViewHeaderFooterView;
};

class TagCell : public uikit::UICollectionViewCell, public cellregistration::Reusable {};

// A view loaded from a nib of another name.
class PromotionItem : public uikit::UIView, public cellregistration::NibLoadable {
public:
    PromotionItem() : UIView(uikit::CGRect{0, 0, 200, 80}) {}
    static std::string defaultNibName() { return "PromotionItemLayout"; }
    std::weak_ptr<foundation::NSObject> owner;
};

class CellRegistrationTest : public ::testing::Test {
protected:
    quelmo::test::PhoneScreen phone;
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        window = phone.window();
        auto main = foundation::Bundle::mainBundle()->bundlePath();
        uikit::UINib::registerNib(main, "ListingSummaryCell", [](const std::shared_ptr<foundation::NSObject>&) {
            auto cell = std::make_shared<ListingSummaryCell>("set by the table");
            cell->setFrame({0, 0, 320, 96});
            return std::vector<std::shared_ptr<foundation::NSObject>>{cell};
        });
        uikit::UINib::registerNib(main, "SectionTitleHeader", [](const std::shared_ptr<foundation::NSObject>&) {
            return std::vector<std::shared_ptr<foundation::NSObject>>{
                std::make_shared<SectionTitleHeader>("set by the table")};
        });
        uikit::UINib::registerNib(main, "PromotionItemLayout", [](const std::shared_ptr<foundation::NSObject>& owner) {
            auto view = std::make_shared<PromotionItem>();
            view->owner = owner;
            return std::vector<std::shared_ptr<foundation::NSObject>>{uikit::UIView::create(), view};
        });
        table = uikit::UITableView::create({0, 0, 390, 400});
        window->addSubview(table);
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UITableView> table;
};

TEST_F(CellRegistrationTest, ReuseIdentifiersAndNibNamesAreTheClassNamesUnlessTheClassNamesItsOwn) {
    EXPECT_EQ(cellregistration::reuseIdentifier<ListingSummaryCell>(), "ListingSummaryCell");
    EXPECT_EQ(cellregistration::nibName<ListingSummaryCell>(), "ListingSummaryCell");
    EXPECT_EQ(cellregistration::reuseIdentifier<PlainRowCell>(), "PlainRow");
    EXPECT_EQ(cellregistration::nibName<PromotionItem>(), "PromotionItemLayout");
    EXPECT_EQ(cellregistration::classNameOfType(typeid(std::vector<int>)), "vector");
}

TEST_F(CellRegistrationTest, NibCellsAndHeadersRegisterUnderTheirClassNameAndDequeueTyped) {
    cellregistration::registerCell<ListingSummaryCell>(*table);
    cellregistration::registerCell<PlainRowCell>(*table);
    cellregistration::registerHeaderFooterView<SectionTitleHeader>(*table);

    auto cell = cellregistration::dequeueReusableCell<ListingSummaryCell>(*table, {0, 0});
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->awoken);
    EXPECT_EQ(cell->reuseIdentifier(), "ListingSummaryCell");
    EXPECT_EQ(cell->frame().height(), 96);
    // The plain dequeue finds the same registration by the class name.
    EXPECT_TRUE(std::dynamic_pointer_cast<ListingSummaryCell>(table->dequeueReusableCell("ListingSummaryCell")));

    auto plain = cellregistration::dequeueReusableCell<PlainRowCell>(*table, {0, 1});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->reuseIdentifier(), "PlainRow");

    auto header = cellregistration::dequeueReusableHeaderFooterView<SectionTitleHeader>(*table);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->reuseIdentifier(), "SectionTitleHeader");
}

TEST_F(CellRegistrationTest, CollectionCellsRegisterAndDequeueByClassToo) {
    auto layout = std::make_shared<uikit::UICollectionViewFlowLayout>();
    auto collection = uikit::UICollectionView::create({0, 0, 390, 200}, layout);
    window->addSubview(collection);
    cellregistration::registerCell<TagCell>(*collection);
    EXPECT_TRUE(cellregistration::dequeueReusableCell<TagCell>(*collection, {0, 0}));
}

TEST_F(CellRegistrationTest, LoadFromNibGivesTheNibsViewOfTheClassWithItsOwner) {
    auto owner = std::make_shared<foundation::NSObject>();
    auto view = cellregistration::loadFromNib<PromotionItem>(owner);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->owner.lock(), owner);
    EXPECT_EQ(view->frame(), (uikit::CGRect{0, 0, 200, 80}));
}

using CellRegistrationDeathTest = CellRegistrationTest;

TEST_F(CellRegistrationDeathTest, ATypedDequeueOfAnotherClassStopsWithAMessage) {
    // Another class registered under the identifier the typed dequeue uses.
    table->registerClass<uikit::UITableViewCell>("PlainRow");
    EXPECT_DEATH(cellregistration::dequeueReusableCell<PlainRowCell>(*table, {0, 0}),
                 "Failed to dequeue a cell with identifier PlainRow matching type PlainRowCell");
}

}  // namespace registrationtests
