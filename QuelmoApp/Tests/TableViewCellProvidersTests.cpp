#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/NSDiffableDataSourceSnapshot.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/TableView/TableViewCellProviding.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

using quelmoapp::AnyTableViewCellProvider;
using quelmoapp::TableCellPtr;
using quelmoapp::TableViewCellProviders;

namespace {

struct Listing {
    std::string title;
};
struct Banner {
    int slot = 0;
};
struct PromotedListing : Listing {};

class ProviderListingCell : public uikit::UITableViewCell, public quelmoapp::NibLoadedView {
public:
    using ItemType = Listing;
    using Context = std::string;
    using UITableViewCell::UITableViewCell;
    void configure(const Listing& item, const std::string& context, const uikit::IndexPath&, uikit::UITableView&) {
        shown = context + ":" + item.title;
    }
    std::string shown;
};

int& providerNibLoads() {
    static int loads = 0;
    return loads;
}

void registerProviderListingCellNib() {
    uikit::UINib::registerNib(foundation::Bundle::mainBundle()->bundlePath(), "ProviderListingCell",
                              [](const std::shared_ptr<foundation::NSObject>&) {
                                  ++providerNibLoads();
                                  return std::vector<std::shared_ptr<foundation::NSObject>>{
                                      std::make_shared<ProviderListingCell>("ProviderListingCell")};
                              });
}

// A provider that names the cell it makes after the item, so the test sees who served it.
std::shared_ptr<AnyTableViewCellProvider> labelledProvider(const std::string& label, std::vector<std::string>& calls) {
    return AnyTableViewCellProvider::withCell<Listing>(
        [label, &calls](uikit::UITableView&, const uikit::IndexPath&, const Listing& item) -> TableCellPtr {
            calls.push_back(label + ":" + item.title);
            return std::make_shared<uikit::UITableViewCell>(label);
        });
}

class CellProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        registerProviderListingCellNib();
        table = uikit::UITableView::create(uikit::CGRect{0, 0, 320, 480});
    }
    std::shared_ptr<uikit::UITableView> table;
    std::vector<std::string> calls;
};

TEST_F(CellProviderTest, CompositeServesEachItemByItsExactTypeAndTheLaterProviderWins) {
    auto banners = AnyTableViewCellProvider::withCell<Banner>(
        [this](uikit::UITableView&, const uikit::IndexPath&, const Banner& banner) -> TableCellPtr {
            calls.push_back("banner:" + std::to_string(banner.slot));
            return std::make_shared<uikit::UITableViewCell>("banner");
        });
    auto composite = AnyTableViewCellProvider::composite(
        {labelledProvider("early", calls), banners, labelledProvider("late", calls)});

    EXPECT_EQ(composite->cell(*table, {0, 0}, std::any(Listing{"flat"}))->reuseIdentifier(), "late");
    EXPECT_EQ(composite->cell(*table, {0, 1}, std::any(Banner{3}))->reuseIdentifier(), "banner");
    EXPECT_EQ(calls, (std::vector<std::string>{"late:flat", "banner:3"}));
}

using CellProviderDeathTest = CellProviderTest;

TEST_F(CellProviderDeathTest, AnItemWithoutProviderStopsWithItsTypeName) {
    auto empty = AnyTableViewCellProvider::composite({});
    EXPECT_DEATH(empty->cell(*table, {0, 0}, std::any(Banner{})),
                 "Trying to get a cell provider for type Banner which is not registered");
    auto listings = AnyTableViewCellProvider::composite({labelledProvider("listing", calls)});
    EXPECT_DEATH(listings->cell(*table, {0, 0}, std::any(PromotedListing{})),
                 "Trying to get a cell provider for type PromotedListing which is not registered");
}

TEST_F(CellProviderTest, NibProviderRegistersItsNibOnceUnderTheClassName) {
    auto provider = AnyTableViewCellProvider::selfConfiguredNibLoaded<ProviderListingCell>("ctx");
    const int loadsBefore = providerNibLoads();
    EXPECT_FALSE(table->dequeueReusableCell("ProviderListingCell")) << "nothing registered up front";

    auto first = std::dynamic_pointer_cast<ProviderListingCell>(provider->cell(*table, {0, 0}, std::any(Listing{"a"})));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->shown, "ctx:a");
    EXPECT_EQ(first->reuseIdentifier(), "ProviderListingCell");

    // A second cell comes from the same registration: the nib is registered
    // once, and a re-registration would be visible as a changed nib object.
    auto second =
        std::dynamic_pointer_cast<ProviderListingCell>(provider->cell(*table, {0, 1}, std::any(Listing{"b"})));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->shown, "ctx:b");
    EXPECT_EQ(providerNibLoads() - loadsBefore, 2) << "one nib instantiation per new cell";
}

TEST_F(CellProviderTest, MappedDiffableIdentifiersReachTheCompositeAsTheirUnderlyingValue) {
    auto composite = AnyTableViewCellProvider::composite({labelledProvider("listing", calls)});
    auto mapped = quelmoapp::mapItems<foundation::AnyHashable>(
        composite, std::function<std::any(const foundation::AnyHashable&)>(
                       [](const foundation::AnyHashable& item) { return std::any(Listing{*item.as<std::string>()}); }));
    auto dataSource = quelmoapp::makeDiffableDataSource(table, mapped);
    foundation::NSDiffableDataSourceSnapshot snapshot;
    snapshot.appendSections({foundation::AnyHashable(std::string("main"))});
    snapshot.appendItems({foundation::AnyHashable(std::string("A1")), foundation::AnyHashable(std::string("B2"))});
    dataSource->applySnapshotUsingReloadData(snapshot);
    table->layoutIfNeeded();
    EXPECT_EQ(calls, (std::vector<std::string>{"listing:A1", "listing:B2"}));
}

}  // namespace
