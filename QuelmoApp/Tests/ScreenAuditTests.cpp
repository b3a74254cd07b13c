#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/QMAFavouritesTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Views/QMATableHeaderFooterView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using EmptyState = quelmoapp::TableViewEmptyStateViewModel::EmptyState;

/// A list screen as the application's lists show these views: rows in sections under optional headers, a
/// state view over the list's area below the bars, a banner or prompt as the table's header or footer.
class RowsController : public uikit::UITableViewController {
public:
    struct Section {
        uikit::UIViewPtr header;
        uikit::CGFloat headerHeight = 0;
        std::vector<std::shared_ptr<uikit::UITableViewCell>> cells;
    };
    explicit RowsController(uikit::UITableViewStyle style = uikit::UITableViewStyle::plain)
        : uikit::UITableViewController(style) {}

    std::vector<Section> sections;
    uikit::UIViewPtr overlayView, headerView, footerView;
    uikit::CGFloat rowHeight = uikit::UITableViewAutomaticDimension;

    void viewDidLoad() override {
        uikit::UITableViewController::viewDidLoad();
        setTitle(std::string("List"));
        if (rowHeight != uikit::UITableViewAutomaticDimension) tableView()->setRowHeight(rowHeight);
        if (overlayView) tableView()->addSubview(overlayView);
    }
    void viewDidLayoutSubviews() override {
        uikit::UITableViewController::viewDidLayoutSubviews();
        auto table = tableView();
        const auto width = table->bounds().width();
        // As table header and footer they keep their own height and take the table's width.
        for (auto [view, footer] : {std::pair{headerView, false}, std::pair{footerView, true}}) {
            if (!view || (footer ? table->tableFooterView() : table->tableHeaderView()) == view) continue;
            view->setFrame({0, 0, width, view->frame().height()});
            footer ? table->setTableFooterView(view) : table->setTableHeaderView(view);
        }
        if (overlayView) {
            const auto insets = table->safeAreaInsets();
            const auto bounds = table->bounds();
            overlayView->setFrame(
                {0, bounds.origin.y + insets.top, bounds.width(), bounds.height() - insets.top - insets.bottom});
        }
    }
    long numberOfSectionsInTableView(uikit::UITableView&) override { return static_cast<long>(sections.size()); }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override {
        return static_cast<long>(sections.at(static_cast<std::size_t>(section)).cells.size());
    }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView&,
                                                                           const uikit::IndexPath& path) override {
        return sections.at(static_cast<std::size_t>(path.section)).cells.at(static_cast<std::size_t>(path.row));
    }
    bool implementsHeightForHeaderInSection() const override { return true; }
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView&, long section) override {
        return sections.at(static_cast<std::size_t>(section)).header;
    }
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView&, long section) override {
        const auto& shown = sections.at(static_cast<std::size_t>(section));
        return shown.header ? shown.headerHeight : 0;
    }
};

class ApplicationScreenAudit : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::PhoneScreen().prepare();
        quelmoapptest::useApplicationMainBundle();
        for (const char* file :
             {"OpenSans-Light.ttf", "OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"})
            (void)coretext::CTFontManagerRegisterFontsForURL(coretext::bundledFontURL(file),
                                                             coretext::CTFontManagerScope::process);
        quelmoapp::registerTableViewStateNibs();
        quelmoapp::registerAccountAndMenuNibs();
        quelmoapp::registerAlertsTableViewCellNib();
        quelmoapp::registerQMAFavouritesTableViewCellNib();
        quelmoapp::registerQMATableHeaderFooterViewNib();
        quelmoapp::registerSellerLeadViewNib();
        // The watchlist's pictures never arrive here: the rows show their placeholder.
        quelmoapp::QMAFavouritesTableViewCell::pictureLoader() = [](const foundation::URL&,
                                                                    std::function<void(uikit::UIImagePtr)>) {};
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
    }
    void TearDown() override {
        uikit::UITraitCollection::setSystemUserInterfaceStyle(uikit::UIUserInterfaceStyle::light);
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        if (window) window->setHidden(true);
        EXPECT_TRUE(uikit::settle());
    }

    void show(const std::shared_ptr<uikit::UIViewController>& screen) {
        if (window) window->setHidden(true);
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->setRootViewController(uikit::UINavigationController::create(screen));
        window->makeKeyAndVisible();
        ASSERT_TRUE(uikit::settle());
        window->layoutIfNeeded();
    }

    std::shared_ptr<RowsController> stateList(uikit::UIViewPtr stateView) {
        auto list = std::make_shared<RowsController>();
        list->overlayView = std::move(stateView);
        return list;
    }
    std::shared_ptr<RowsController> emptyList(EmptyState state) {
        auto view = cellregistration::loadFromNib<quelmoapp::TableViewEmptyStateView>();
        view->configureWith(quelmoapp::TableViewEmptyStateViewModel(state));
        return stateList(view);
    }
    std::shared_ptr<RowsController> accountMenu(std::shared_ptr<uikit::UITableViewCell> row,
                                                uikit::UIViewPtr banner = nullptr) {
        auto menu = std::make_shared<RowsController>(uikit::UITableViewStyle::grouped);
        menu->sections.push_back({nullptr, 0, {std::move(row)}});
        menu->headerView = std::move(banner);
        return menu;
    }
    std::shared_ptr<quelmoapp::AccountDetailsCell> signedInRow() {
        auto cell = cellregistration::loadFromNib<quelmoapp::AccountDetailsCell>();
        quelmoapp::UserAttributes attributes;
        attributes.email = "anna.muster@example.org";
        cell->configureWith(std::make_shared<quelmoapp::AccountDetailsCellViewModel>(attributes));
        return cell;
    }
    std::shared_ptr<RowsController> savedSearches() {
        auto list = std::make_shared<RowsController>();
        RowsController::Section rows;
        for (int unseen : {4, 0, 120}) {
            auto context = store->managedObjectContext();
            auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*context);
            alert->setName("Flats in Hohenbrunn");
            auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*context);
            parameter->setCity("Hohenbrunn");
            parameter->setChoosetype("rentflat");
            parameter->setRentTo(3000);
            alert->setParameter(parameter);
            for (int i = 0; i < unseen + 2; ++i) {
                auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*context);
                item->setAdvID(std::to_string(3000000001 + 10 * i));
                item->setHasSeen(i >= unseen);
                item->setSubscriptions({alert});
            }
            auto cell = cellregistration::loadFromNib<quelmoapp::AlertsTableViewCell>();
            quelmoapp::AlertsCellViewModel model(alert);
            cell->configureWith(model);
            // The list loads the first three listings' pictures into the row; the placeholder stands in.
            for (long slot = 0; slot < 3; ++slot) cell->configureWithImage(uikit::UIImage::named("NoImageSmall"), slot);
            rows.cells.push_back(cell);
        }
        list->sections.push_back(std::move(rows));
        return list;
    }
    std::shared_ptr<RowsController> searchHistory() {
        auto objects = quelmodal::QMDServiceFactory::objectService();
        auto saved = objects->insertEmptySearchParameterObject();
        saved->setCity("Bern");
        auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*objects->managedObjectContext());
        alert->setParameter(saved);
        auto unsaved = objects->insertEmptySearchParameterObject();
        unsaved->setCity("Basel");
        auto list = std::make_shared<RowsController>();
        list->rowHeight = 250;
        RowsController::Section rows;
        for (const auto& search : {saved, unsaved}) {
            auto cell = quelmoapp::makeSearchParameterCell();
            quelmoapp::QMASearchHistoryViewModel model;
            model.title = *search->city();
            model.objectType = foundation::NSLocalizedString("search.choosetype.rentflat");
            model.locationText = "3011 " + *search->city();
            model.priceLabel = foundation::NSLocalizedString("search.rent");
            model.priceValue = "CHF 1'000 – 3'000";
            model.roomsLabel = foundation::NSLocalizedString("search.rooms");
            model.roomsValue = "2.5 – 4.5";
            cell->configureWithModel(model, search);
            rows.cells.push_back(cell);
        }
        list->sections.push_back(std::move(rows));
        return list;
    }
    std::shared_ptr<RowsController> watchlist(bool editing) {
        auto list = std::make_shared<RowsController>();
        for (bool contacted : {true, false}) {
            RowsController::Section section;
            auto header = cellregistration::loadFromNib<quelmoapp::QMATableHeaderFooterView>();
            using Header = quelmoapp::QMATableHeaderFooterView;
            header->setTypeState(contacted ? Header::Type::contacted : Header::Type::notContacted,
                                 editing ? Header::State::editingSelectAll : Header::State::notEditing);
            section.header = header;
            section.headerHeight = 44;
            auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
            item->setAdvID(contacted ? "3000000001" : "3000000021");
            item->setTitle(std::string("Moderne 5.5-Zimmer-Wohnung in Hohenbrunn"));
            item->setCurrency("CHF");
            item->setSellingPrice(3670);
            item->setNumberRooms(5.5);
            item->setSurfaceLiving(144);
            item->setStreet("Sonnenbergweg 21");
            item->setZip("1206");
            item->setCity("Hohenbrunn");
            item->setIsContacted(contacted);
            item->setPaused(!contacted);
            auto cell = cellregistration::loadFromNib<quelmoapp::QMAFavouritesTableViewCell>();
            cell->configureWith(*item);
            section.cells.push_back(cell);
            list->sections.push_back(std::move(section));
        }
        return list;
    }
    std::shared_ptr<RowsController> sellerLead() {
        auto prompt = quelmoapp::SellerLeadView::loadFromNib();
        prompt->setupView();
        auto list = std::make_shared<RowsController>();
        list->footerView = prompt;
        return list;
    }

    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<uikit::UIWindow> window;
};

TEST_F(ApplicationScreenAudit, EveryViewOfTheApplicationPassesTheScreenAuditInBothAppearancesAndLanguages) {
    struct State {
        const char* name;
        std::function<std::shared_ptr<uikit::UIViewController>()> build;
    };
    const std::vector<State> states{
        {"empty alerts", [&] { return emptyList(EmptyState::alerts); }},
        {"empty watchlist", [&] { return emptyList(EmptyState::watchlist); }},
        {"empty alert results", [&] { return emptyList(EmptyState::homefeed); }},
        {"list error", [&] { return stateList(cellregistration::loadFromNib<quelmoapp::TableViewErrorView>()); }},
        {"signed out", [&] { return accountMenu(cellregistration::loadFromNib<quelmoapp::AccountSignInCell>()); }},
        {"signed in", [&] { return accountMenu(signedInRow()); }},
        {"account banner",
         [&] {
             auto banner = cellregistration::loadFromNib<quelmoapp::AccountSuccessView>();
             banner->setupWith(foundation::NSLocalizedString("more.account.created"));
             return accountMenu(signedInRow(), banner);
         }},
        {"saved searches", [&] { return savedSearches(); }},
        {"search history", [&] { return searchHistory(); }},
        {"watchlist", [&] { return watchlist(false); }},
        {"watchlist editing", [&] { return watchlist(true); }},
        {"seller lead", [&] { return sellerLead(); }},
    };
    for (const char* language : {"en", "de"}) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
            uikit::UITraitCollection::setSystemUserInterfaceStyle(style);
            for (const auto& state : states) {
                SCOPED_TRACE(std::string(state.name) + ", " + language +
                             (style == uikit::UIUserInterfaceStyle::dark ? ", dark" : ", light"));
                show(state.build());
                auto findings = uikit::UIScreenDriver().audit();
                EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);
            }
        }
    }
}

TEST_F(ApplicationScreenAudit, TheErrorViewSaysWhatWentWrongAboveItsRetryButton) {
    for (const char* language : {"en", "de", "fr", "it"}) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        SCOPED_TRACE(language);
        auto view = cellregistration::loadFromNib<quelmoapp::TableViewErrorView>();
        ASSERT_TRUE(view && view->iconImageView() && view->titleLabel() && view->messageLabel());
        show(stateList(view));
        EXPECT_EQ(view->iconImageView()->image(),
                  uikit::UIImage::systemName("exclamationmark.triangle",
                                             uikit::UIImageSymbolConfiguration{10, uikit::UIImageSymbolWeight::light,
                                                                               uikit::UIImageSymbolScale::large}));
        for (const auto& [label, key] : {std::pair{view->titleLabel(), "list.error.title"},
                                         std::pair{view->messageLabel(), "list.error.message"}}) {
            EXPECT_EQ(label->text(), foundation::NSLocalizedString(key));
            EXPECT_NE(label->text(), key) << "the key has a text";
        }
        // Top to bottom: the icon, the title, the message, the button.
        const uikit::UIViewPtr order[] = {view->iconImageView(), view->titleLabel(), view->messageLabel(),
                                          view->retryButton()};
        for (std::size_t i = 1; i < std::size(order); ++i)
            EXPECT_GE(order[i]->frame().minY(), order[i - 1]->frame().maxY());
        EXPECT_GT(view->messageLabel()->frame().height(), 0);
    }
}

}  // namespace
