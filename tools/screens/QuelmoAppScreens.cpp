// The screens of QuelmoApp in the catalogue: the toolkit's list states, rows
// and prompts, each in the list or screen that shows it, inside a navigation
// controller as the application's tabs are. Rows come from their nibs through
// a table, as the list screens dequeue them.

#include <functional>
#include <vector>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/QMAFavouritesTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Views/QMATableHeaderFooterView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAOverlayActivityIndicatorView.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace appscreens {

using CellMaker = std::function<std::shared_ptr<uikit::UITableViewCell>(uikit::UITableView&, const uikit::IndexPath&)>;

/// A plain list of sections of rows, each row made by the list the way its screen makes it.
class ToolkitListController final : public uikit::UIViewController,
                                    public uikit::UITableViewDataSource,
                                    public uikit::UITableViewDelegate {
public:
    std::vector<std::vector<CellMaker>> sections;
    std::vector<uikit::UIViewPtr> sectionHeaders;
    uikit::UIViewPtr tableHeader, tableFooter;
    std::function<void(uikit::UITableView&)> registerRows;

    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        auto table = uikit::UITableView::create(view()->bounds(), uikit::UITableViewStyle::plain);
        table->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
        auto self = std::static_pointer_cast<ToolkitListController>(sharedController());
        table->setDataSource(std::weak_ptr<uikit::UITableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<uikit::UITableViewDelegate>(self));
        if (registerRows) registerRows(*table);
        if (tableHeader) table->setTableHeaderView(tableHeader);
        if (tableFooter) table->setTableFooterView(tableFooter);
        view()->addSubview(table);
    }
    long numberOfSectionsInTableView(uikit::UITableView&) override { return static_cast<long>(sections.size()); }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override {
        return static_cast<long>(sections[static_cast<std::size_t>(section)].size());
    }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                           const uikit::IndexPath& path) override {
        return sections[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)](table, path);
    }
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView&, long section) override {
        const auto index = static_cast<std::size_t>(section);
        return index < sectionHeaders.size() ? sectionHeaders[index] : nullptr;
    }
};

/// A list screen whose list is empty: the state view stands in for its rows.
class ListStateController final : public uikit::UIViewController {
public:
    uikit::UIViewPtr stateView;
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        stateView->setFrame(view()->bounds());
        stateView->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth |
                                       uikit::UIViewAutoresizingFlexibleHeight);
        view()->addSubview(stateView);
    }
};

/// The stored records the rows show, in the sandbox's object store.
std::shared_ptr<quelmodal::QMDObjectDataContextHandler> recordStore() {
    static auto* store =
        new std::shared_ptr<quelmodal::QMDObjectDataContextHandler>(quelmodal::QMDObjectDataContextHandler::create());
    return *store;
}

std::shared_ptr<quelmodal::QMDEItem> newListing(const std::string& title) {
    auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*recordStore()->managedObjectContext());
    item->setTitle(title);
    return item;
}

std::shared_ptr<quelmodal::QMDESNSSubscription> savedSearch(const std::string& name, int unseen, int seen,
                                                            const char* chooseType) {
    auto context = recordStore()->managedObjectContext();
    auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*context);
    alert->setName(name);
    for (int i = 0; i < unseen + seen; ++i) {
        auto item = newListing("Listing " + std::to_string(i));
        item->setAdvID(name + std::to_string(i));
        item->setHasSeen(i >= unseen);
        item->setSubscriptions({alert});
    }
    auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*context);
    parameter->setZip("8001");
    parameter->setCity("Zürich");
    parameter->setOffertype("RENT");
    parameter->setRentTo(3000);
    if (chooseType) parameter->setChoosetype(chooseType);
    parameter->setNumberRoomsFrom(3.5);
    alert->setParameter(parameter);
    return alert;
}

/// A picture of one colour, as a listing's preview would arrive.
uikit::UIImagePtr previewPicture(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 160 * 120; ++i) pixels.insert(pixels.end(), {red, green, blue, 255});
    return uikit::UIImage::create(160, 120, std::move(pixels), 2);
}

void showList(ScreenBuild& build, const std::shared_ptr<ToolkitListController>& list) { build.showInNavigation(list); }

void emptyState(ScreenBuild& build, quelmoapp::TableViewEmptyStateViewModel::EmptyState state) {
    quelmoapp::registerTableViewStateNibs();
    auto view = cellregistration::loadFromNib<quelmoapp::TableViewEmptyStateView>();
    view->configureWith(quelmoapp::TableViewEmptyStateViewModel(state));
    auto screen = std::make_shared<ListStateController>();
    screen->stateView = view;
    build.showInNavigation(screen);
}

void emptyStateAlerts(ScreenBuild& build) {
    emptyState(build, quelmoapp::TableViewEmptyStateViewModel::EmptyState::alerts);
}
void emptyStateWatchlist(ScreenBuild& build) {
    emptyState(build, quelmoapp::TableViewEmptyStateViewModel::EmptyState::watchlist);
}
void emptyStateHomefeed(ScreenBuild& build) {
    emptyState(build, quelmoapp::TableViewEmptyStateViewModel::EmptyState::homefeed);
}

void errorView(ScreenBuild& build) {
    quelmoapp::registerTableViewStateNibs();
    auto screen = std::make_shared<ListStateController>();
    screen->stateView = cellregistration::loadFromNib<quelmoapp::TableViewErrorView>();
    build.showInNavigation(screen);
}

void accountSignedOut(ScreenBuild& build) {
    quelmoapp::registerAccountAndMenuNibs();
    auto list = std::make_shared<ToolkitListController>();
    list->registerRows = [](uikit::UITableView& table) {
        cellregistration::registerCell<quelmoapp::AccountSignInCell>(table);
    };
    list->sections = {{[](uikit::UITableView& table, const uikit::IndexPath& path) {
        return cellregistration::dequeueReusableCell<quelmoapp::AccountSignInCell>(table, path);
    }}};
    auto header = cellregistration::loadFromNib<quelmoapp::QMASubmenuSectionHeaderView>();
    header->headerLabel.lock()->setText(std::string("Quelmo"));
    // The menu's owner shows the application's version in the info label.
    header->infoLabel.lock()->setText(std::string("Version 5.12.0"));
    list->sectionHeaders = {header};
    showList(build, list);
}

void accountSignedIn(ScreenBuild& build) {
    quelmoapp::registerAccountAndMenuNibs();
    auto list = std::make_shared<ToolkitListController>();
    list->registerRows = [](uikit::UITableView& table) {
        cellregistration::registerCell<quelmoapp::AccountDetailsCell>(table);
    };
    list->sections = {{[](uikit::UITableView& table, const uikit::IndexPath& path) {
        auto cell = cellregistration::dequeueReusableCell<quelmoapp::AccountDetailsCell>(table, path);
        quelmoapp::UserAttributes attributes;
        attributes.email = "anna.muster@example.test";
        cell->configureWith(std::make_shared<quelmoapp::AccountDetailsCellViewModel>(attributes));
        return cell;
    }}};
    auto banner = cellregistration::loadFromNib<quelmoapp::AccountSuccessView>();
    banner->setupWith(foundation::NSLocalizedString("searchSubscription.created.title"));
    list->tableHeader = banner;
    showList(build, list);
}

void alertRows(ScreenBuild& build) {
    quelmoapp::registerAlertsTableViewCellNib();
    auto alerts = std::vector<std::shared_ptr<quelmodal::QMDESNSSubscription>>{
        savedSearch("Flats in Zürich", 5, 2, "rentflat"), savedSearch("Houses by the lake", 120, 0, "rentofh"),
        savedSearch("Studio near the station", 0, 0, nullptr)};
    auto list = std::make_shared<ToolkitListController>();
    list->registerRows = [](uikit::UITableView& table) {
        cellregistration::registerCell<quelmoapp::AlertsTableViewCell>(table);
    };
    std::vector<CellMaker> rows;
    for (const auto& alert : alerts) {
        rows.push_back([alert](uikit::UITableView& table, const uikit::IndexPath& path) {
            auto cell = cellregistration::dequeueReusableCell<quelmoapp::AlertsTableViewCell>(table, path);
            quelmoapp::AlertsCellViewModel model(alert);
            cell->configureWith(model);
            if (model.alertHasListings()) {
                cell->configureWithImage(previewPicture(120, 160, 200), 0);
                cell->configureWithImage(previewPicture(200, 170, 120), 1);
                cell->configureWithImage(previewPicture(140, 190, 140), 2);
            }
            return cell;
        });
    }
    list->sections = {rows};
    showList(build, list);
}

void searchHistoryRows(ScreenBuild& build) {
    auto objects = quelmodal::QMDServiceFactory::objectService();
    if (!objects) {
        build.fail("there is no object service");
        return;
    }
    auto withAlert = objects->insertEmptySearchParameterObject();
    withAlert->setCity("Bern");
    auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*objects->managedObjectContext());
    alert->setParameter(withAlert);
    auto withoutAlert = objects->insertEmptySearchParameterObject();
    withoutAlert->setCity("Basel");
    auto list = std::make_shared<ToolkitListController>();
    // The history screen's prototype row, dequeued as the screen's storyboard does.
    list->registerRows = [](uikit::UITableView& table) {
        table.registerCellFactory([](const std::string&) { return quelmoapp::makeSearchParameterCell(); },
                                  "SearchParameterCell");
    };
    std::vector<CellMaker> rows;
    for (const auto& [place, search] : {std::pair{"3011 Bern", withAlert}, std::pair{"4051 Basel", withoutAlert}}) {
        rows.push_back(
            [place = std::string(place), search = search](uikit::UITableView& table, const uikit::IndexPath& path) {
                auto cell = std::static_pointer_cast<quelmoapp::QMASearchParameterCell>(
                    table.dequeueReusableCell("SearchParameterCell", path));
                quelmoapp::QMASearchHistoryViewModel model;
                model.title = place.substr(5);
                model.objectType = foundation::NSLocalizedString("search.choosetype.rentflat");
                model.locationText = place;
                model.priceLabel = foundation::NSLocalizedString("search.rent");
                model.priceValue = "CHF 1'000 – 3'000";
                model.roomsLabel = foundation::NSLocalizedString("search.rooms");
                model.roomsValue = "2.5 – 4.5";
                cell->configureWithModel(model, search);
                return std::static_pointer_cast<uikit::UITableViewCell>(cell);
            });
    }
    list->sections = {rows};
    showList(build, list);
}

void watchlistRows(ScreenBuild& build) {
    quelmoapp::registerQMAFavouritesTableViewCellNib();
    quelmoapp::registerQMATableHeaderFooterViewNib();
    auto bright = newListing("Bright flat with a view of the lake");
    bright->setCurrency("CHF");
    bright->setSellingPrice(1250000);
    bright->setNumberRooms(3.5);
    bright->setSurfaceLiving(85.9);
    bright->setStreet("Seestrasse 12");
    bright->setZip("8002");
    bright->setCity("Zürich");
    auto paused = newListing("Loft in the old town");
    paused->setCurrency("CHF");
    paused->setSellingPrice(0);
    paused->setNumberRooms(2);
    paused->setZip("3011");
    paused->setCity("Bern");
    paused->setPaused(true);
    auto gone = newListing("Family house with garden");
    gone->setCurrency("CHF");
    gone->setSellingPrice(980000);
    gone->setSurfaceLiving(140);
    gone->setStreet("Gartenweg 3");
    gone->setZip("4051");
    gone->setCity("Basel");
    gone->setRemovedAt(foundation::Date(1000));
    auto list = std::make_shared<ToolkitListController>();
    list->registerRows = [](uikit::UITableView& table) {
        cellregistration::registerCell<quelmoapp::QMAFavouritesTableViewCell>(table);
    };
    auto row = [](std::shared_ptr<quelmodal::QMDEItem> item) -> CellMaker {
        return [item](uikit::UITableView& table, const uikit::IndexPath& path) {
            auto cell = cellregistration::dequeueReusableCell<quelmoapp::QMAFavouritesTableViewCell>(table, path);
            cell->resetContent();
            cell->configureWith(*item);
            return cell;
        };
    };
    using Header = quelmoapp::QMATableHeaderFooterView;
    auto contacted = cellregistration::loadFromNib<Header>();
    contacted->setTypeState(Header::Type::contacted, Header::State::editingSelectAll);
    auto notContacted = cellregistration::loadFromNib<Header>();
    notContacted->setTypeState(Header::Type::notContacted, Header::State::editingUnselectAll);
    list->sections = {{row(bright)}, {row(paused), row(gone)}};
    list->sectionHeaders = {contacted, notContacted};
    showList(build, list);
}

void sellerLead(ScreenBuild& build, bool answered) {
    quelmoapp::registerSellerLeadViewNib();
    auto prompt = quelmoapp::SellerLeadView::loadFromNib();
    if (!prompt) {
        build.fail("the seller-lead nib holds no prompt");
        return;
    }
    prompt->setupView();
    auto list = std::make_shared<ToolkitListController>();
    list->tableFooter = prompt;
    showList(build, list);
    if (!answered) return;
    if (auto row = prompt->yesLaterStackView.lock()) build.tap(row, "the later row");
}

void sellerLeadUnanswered(ScreenBuild& build) { sellerLead(build, false); }
void sellerLeadLater(ScreenBuild& build) { sellerLead(build, true); }

void loadingOverlay(ScreenBuild& build) {
    quelmoapp::registerTableViewStateNibs();
    auto screen = std::make_shared<ListStateController>();
    auto view = cellregistration::loadFromNib<quelmoapp::TableViewEmptyStateView>();
    view->configureWith(
        quelmoapp::TableViewEmptyStateViewModel(quelmoapp::TableViewEmptyStateViewModel::EmptyState::alerts));
    screen->stateView = view;
    build.showInNavigation(screen);
    quelmoapp::QMAOverlayActivityIndicatorView::showWith(foundation::NSLocalizedString("search.locating"));
    build.wait(0.6);
}

}  // namespace appscreens

void addQuelmoAppScreens(ScreenCatalogue& catalogue) {
    using namespace appscreens;
    catalogue.add("empty-state", "alerts", "The alerts list without saved searches.", emptyStateAlerts);
    catalogue.add("empty-state", "watchlist", "The watchlist without kept listings.", emptyStateWatchlist);
    catalogue.add("empty-state", "homefeed", "One alert's results without new listings.", emptyStateHomefeed);
    catalogue.add("error-view", "retry", "A list whose load failed: the retry button.", errorView);
    catalogue.add("account-rows", "signed-out", "The menu's account row for a signed-out user, under a section header.",
                  accountSignedOut);
    catalogue.add("account-rows", "signed-in", "The signed-in user's row under the success banner.", accountSignedIn);
    catalogue.add("alert-rows", "three-alerts", "Saved searches with 5, 120 and no unseen listings.", alertRows);
    catalogue.add("search-history-rows", "two-searches", "A search that has an alert and one that has none.",
                  searchHistoryRows);
    catalogue.add("watchlist-rows", "editing",
                  "Kept listings in their sections while the list is edited: "
                  "one for sale, one paused, one no longer online.",
                  watchlistRows);
    catalogue.add("seller-lead", "unanswered", "The prompt below the contact form, nothing chosen.",
                  sellerLeadUnanswered);
    catalogue.add("seller-lead", "later", "The later answer tapped: its check mark and colour.", sellerLeadLater);
    catalogue.add("loading-overlay", "with-text", "The loading box with its text over a screen.", loadingOverlay);
}

}  // namespace quelmoscreens
