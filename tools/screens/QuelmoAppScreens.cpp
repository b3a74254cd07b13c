// The application's views and cells in the catalogue, each in a plain list or
// screen the way the list screens use them: the empty state and the retry
// view of a list, the main menu's account rows and banner, the saved-search
// rows, the watchlist rows under their section
// headers, the seller-lead prompt under the contact form and the process-wide
// loading box, the tab bar with its five tabs and the alerts badge, the
// insertion tab, the configuration override screens, and an application-wide
// page shown as a card over the blurred tab bar. The lists
// themselves are not built yet, so a small table controller stands in for
// them and shows the rows as they would.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/LocalisationUpdateService.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMALocationProviderApplicationService.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/QMAFavouritesTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/DetailPageViewController+DeepLinkPresenter.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMADetailPresentationController.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMAPresentationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/ModalContainer/QMAModalContainerViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/RemoteConfigOverride/QMARemoteConfigOverrideViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Views/QMATableHeaderFooterView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadView.hpp"
#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAOverlayActivityIndicatorView.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideEntry.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace applicationscreens {

/// A list of ready cells in sections, with optional section headers and a
/// view laid over the list's area (the empty state or the retry view).
class CatalogueListController : public uikit::UITableViewController {
public:
    // One section of ready cells. The header may be null, and then headerHeight has no effect;
    // with a header the height must be set, as the default of 0 would leave it without room.
    struct Section {
        uikit::UIViewPtr header;
        uikit::CGFloat headerHeight = 0;
        std::vector<std::shared_ptr<uikit::UITableViewCell>> cells;
    };

    // The style cannot change once the table exists, so it is chosen here; accountMenu passes
    // grouped, the other lists keep plain.
    explicit CatalogueListController(uikit::UITableViewStyle style = uikit::UITableViewStyle::plain)
        : uikit::UITableViewController(style) {}

    // The data source methods below read straight from this vector, and nothing here reloads the
    // table. Fill it before the list is shown.
    std::vector<Section> sections;
    // With the automatic dimension the rows take their height from their cells; any other value is
    // handed to the table once, in viewDidLoad.
    uikit::CGFloat rowHeight = uikit::UITableViewAutomaticDimension;
    /// The list screen's background behind its rows; the table's own when none.
    std::optional<uikit::UIColor> backgroundColor;
    /// The main menu hides the navigation bar while it shows.
    bool hidesNavigationBar = false;
    /// Shown over the list's area below the bars, where the list screens show their empty state.
    uikit::UIViewPtr overlayView;

    // Row height, background and overlay are applied once, when the view loads. A value set after
    // that has no effect, so the builders set them before they show the list.
    void viewDidLoad() override {
        uikit::UITableViewController::viewDidLoad();
        if (rowHeight != uikit::UITableViewAutomaticDimension) tableView()->setRowHeight(rowHeight);
        if (backgroundColor) tableView()->setBackgroundColor(*backgroundColor);
        // The overlay becomes a subview of the table and so moves with its content;
        // viewDidLayoutSubviews puts it back in place.
        if (overlayView) tableView()->addSubview(overlayView);
    }
    void viewWillAppear(bool animated) override {
        uikit::UITableViewController::viewWillAppear(animated);
        // Set in both directions, because the bar belongs to the navigation controller and not to
        // this list: a list that does not hide it has to bring it back after one that does.
        if (auto navigation = navigationController()) navigation->setNavigationBarHidden(hidesNavigationBar, animated);
    }
    void viewDidLayoutSubviews() override {
        uikit::UITableViewController::viewDidLayoutSubviews();
        // The frame is worked out at each layout, since the insets are not known when the view
        // loads and the bounds move with scrolling.
        if (!overlayView) return;
        auto table = tableView();
        auto insets = table->safeAreaInsets();
        auto bounds = table->bounds();
        // Adding bounds.origin.y cancels the scroll offset. With bounds of 390 by 844, insets of
        // 91 above and 34 below and an origin of -91, the overlay starts at y = 0 and is 844 - 91
        // - 34 = 719 high, just the area between the bars.
        overlayView->setFrame(
            {0, bounds.origin.y + insets.top, bounds.width(), bounds.height() - insets.top - insets.bottom});
    }

    long numberOfSectionsInTableView(uikit::UITableView&) override { return static_cast<long>(sections.size()); }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override {
        // at() throws for a section that does not exist, where an index operator would read past
        // the end.
        return static_cast<long>(sections.at(static_cast<std::size_t>(section)).cells.size());
    }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView&,
                                                                           const uikit::IndexPath& indexPath) override {
        // Returns the stored cell itself instead of dequeuing one, so what a builder has set on it
        // stays. For that reason each cell may stand in one row only.
        return sections.at(static_cast<std::size_t>(indexPath.section))
            .cells.at(static_cast<std::size_t>(indexPath.row));
    }
    // Announces the height method below, so that the table can ask this controller for the height
    // of each section's header.
    bool implementsHeightForHeaderInSection() const override { return true; }
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView&, long section) override {
        return sections.at(static_cast<std::size_t>(section)).header;
    }
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView&, long section) override {
        const auto& shown = sections.at(static_cast<std::size_t>(section));
        // A section without a header gets no height, so no empty strip shows above its rows, as
        // with the account row in accountMenu.
        return shown.header ? shown.headerHeight : 0;
    }
};

// Reports the failure itself, so a caller only has to return when it gets null.
std::shared_ptr<quelmodal::QMDObjectDataContextHandler> objectStore(ScreenBuild& build) {
    auto store = quelmodal::QMDObjectDataContextHandler::create();
    if (!store) build.fail("the object store does not open in the sandbox");
    return store;
}

std::optional<foundation::URL> listingPicture(ScreenBuild& build, const std::string& id, int number = 1) {
    return foundation::URL::create(build.apiBaseUrl() + "/image/upload/listing/" + id + "/" + std::to_string(number) +
                                   ".jpg");
}

// MARK: The empty state and the retry view

using EmptyState = quelmoapp::TableViewEmptyStateViewModel::EmptyState;

/// A list stand-in titled as its screen is, on the list screens' background.
std::shared_ptr<CatalogueListController> titledList(const std::string& title) {
    // The list comes back without rows or overlay; the caller adds them before showing it, because
    // the controller takes them up when its view loads.
    auto list = std::make_shared<CatalogueListController>();
    list->setTitle(title);
    list->backgroundColor = quelmoapp::quelmoWhite();
    return list;
}

void showEmptyList(ScreenBuild& build, EmptyState state, const std::string& title) {
    // The nibs are registered first, as loadFromNib can only find a view whose nib is known.
    quelmoapp::registerTableViewStateNibs();
    auto view = cellregistration::loadFromNib<quelmoapp::TableViewEmptyStateView>();
    if (!view) return build.fail("the empty state's nib does not load");
    // One view serves all three empty states; the state passed in decides what it says.
    view->configureWith(quelmoapp::TableViewEmptyStateViewModel(state));
    auto list = titledList(title);
    // Set before the list is shown, since viewDidLoad is the one place that adds the overlay. The
    // list has no sections, so nothing but the overlay fills it.
    list->overlayView = view;
    build.showInNavigation(list);
}

void emptyAlerts(ScreenBuild& build) {
    // The title is the tab's short name, the same text that alertsList puts over its filled list,
    // so both pictures show the same screen in two states.
    showEmptyList(build, EmptyState::alerts, foundation::NSLocalizedString("search.tab.subscription.short"));
}
void emptyWatchlist(ScreenBuild& build) {
    showEmptyList(build, EmptyState::watchlist, foundation::NSLocalizedString("search.tab.watchlist.short"));
}
/// A saved search's own name, as a person using the drawing's language would have named it.
std::string savedSearchName(ScreenBuild& build, const char* english, const char* german) {
    // German is used for "de" and English for any other language.
    return build.variant().language == "de" ? german : english;
}

// The results of one alert are titled with the alert's name.
void emptyHomefeed(ScreenBuild& build) {
    // The name matches the first alert of alertsList, in both languages.
    showEmptyList(build, EmptyState::homefeed,
                  savedSearchName(build, "Flats in Hohenbrunn", "Wohnungen in Hohenbrunn"));
}

void listError(ScreenBuild& build) {
    quelmoapp::registerTableViewStateNibs();
    // Unlike the empty state, the error view is shown as its nib gives it, without a view model.
    auto view = cellregistration::loadFromNib<quelmoapp::TableViewErrorView>();
    if (!view) return build.fail("the error view's nib does not load");
    auto list = titledList(foundation::NSLocalizedString("search.title"));
    list->overlayView = view;
    build.showInNavigation(list);
}

// MARK: The main menu's account rows

// The menu's first section: the account row, without a header of its own; the menu hides the navigation bar.
std::shared_ptr<CatalogueListController> accountMenu(std::shared_ptr<uikit::UITableViewCell> row) {
    // The section keeps its header null, so the list gives it no header height.
    auto menu = std::make_shared<CatalogueListController>(uikit::UITableViewStyle::grouped);
    // Read in viewWillAppear, so it has to be set before the menu is shown.
    menu->hidesNavigationBar = true;
    CatalogueListController::Section account;
    account.cells.push_back(std::move(row));
    menu->sections.push_back(std::move(account));
    return menu;
}

void accountSignedOut(ScreenBuild& build) {
    // Registers the nibs for all the account views at once; the cell below and those of the other
    // account pictures come from them.
    quelmoapp::registerAccountAndMenuNibs();
    auto cell = cellregistration::loadFromNib<quelmoapp::AccountSignInCell>();
    if (!cell) return build.fail("the sign-in row's nib does not load");
    build.showInNavigation(accountMenu(cell));
}

// The caller must have registered the account nibs. A nib that does not load gives null without a
// report, because each caller names the failure in its own words.
std::shared_ptr<quelmoapp::AccountDetailsCell> signedInRow() {
    auto cell = cellregistration::loadFromNib<quelmoapp::AccountDetailsCell>();
    if (!cell) return nullptr;
    quelmoapp::UserAttributes attributes;
    // The catalogue's signed-in entry expects this same address on the screen, so the two must
    // change together.
    attributes.email = "anna.muster@example.org";
    attributes.firstName = "Anna";
    attributes.lastName = "Muster";
    cell->configureWith(std::make_shared<quelmoapp::AccountDetailsCellViewModel>(attributes));
    return cell;
}

void accountSignedIn(ScreenBuild& build) {
    quelmoapp::registerAccountAndMenuNibs();
    auto cell = signedInRow();
    if (!cell) return build.fail("the account row's nib does not load");
    build.showInNavigation(accountMenu(cell));
}

void accountSuccessBanner(ScreenBuild& build) {
    quelmoapp::registerAccountAndMenuNibs();
    auto cell = signedInRow();
    auto banner = cellregistration::loadFromNib<quelmoapp::AccountSuccessView>();
    // The row and the banner are tested together, before either is used, so a missing one leaves
    // nothing half shown.
    if (!cell || !banner) return build.fail("the account nibs do not load");
    banner->setupWith(foundation::NSLocalizedString("more.account.created"));
    auto menu = accountMenu(cell);
    // The menu is shown before the banner is sized, because the table has its real width only once
    // it is in the window.
    build.showInNavigation(menu);
    // The banner takes its content's frame in its own layout, so the table header adopts that size.
    banner->setFrame({0, 0, menu->tableView()->bounds().width(), banner->frame().height()});
    // A table takes the header's height when the header is set. Assigned before it had its size,
    // the banner could lie over the first row or leave a gap.
    menu->tableView()->setTableHeaderView(banner);
    build.settle();
}

// MARK: Saved searches

std::shared_ptr<quelmodal::QMDESNSSubscription> savedSearch(quelmodal::QMDObjectDataContextHandler& store,
                                                            const std::string& name, int unseen, int seen,
                                                            const std::string& city, double roomsFrom) {
    // All objects go into the context of the store that is passed in and are not saved here; the
    // rows read them straight from memory.
    auto context = store.managedObjectContext();
    auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*context);
    alert->setName(name);
    // The rent offer and the cap of 3000 are the same for each alert. Only the town and the
    // smallest number of rooms differ, and these come from the caller.
    auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*context);
    parameter->setCity(city);
    parameter->setOffertype("RENT");
    parameter->setChoosetype("rentflat");
    parameter->setRentTo(3000);
    parameter->setNumberRoomsFrom(roomsFrom);
    alert->setParameter(parameter);
    // The unseen listings come first, then the seen ones. With unseen = 4 and seen = 2, the items
    // 0 to 3 are unseen and 4 and 5 are seen.
    for (int i = 0; i < unseen + seen; ++i) {
        auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*context);
        // The numbers run 3000000001, 3000000011, 3000000021 and so on, from the same start for
        // each alert. alertsList uses the same formula for its picture addresses, so a change here
        // must be made there too.
        item->setAdvID(std::to_string(3000000001 + 10 * i));
        item->setHasSeen(i >= unseen);
        // Ties the listing to its alert from the listing's side; without this link the alert would
        // have no listings to count.
        item->setSubscriptions({alert});
    }
    return alert;
}

void alertsList(ScreenBuild& build) {
    auto store = objectStore(build);
    if (!store) return;
    // Must come before the loop, which loads one cell from this nib for each alert.
    quelmoapp::registerAlertsTableViewCellNib();
    auto list = titledList(foundation::NSLocalizedString("search.tab.subscription.short"));
    CatalogueListController::Section rows;
    // Local to the builder: unseen and seen are counts of listings to create, and rooms is the
    // lower limit of the search.
    struct Alert {
        std::string name;
        int unseen, seen;
        const char* city;
        double rooms;
    };
    // Counts the requested pictures; the wait at the end compares it with the answers.
    int pending = 0;
    // Held by a shared pointer because each callback keeps a copy. A late answer then still has a
    // valid counter, even after this function has returned.
    auto answered = std::make_shared<int>(0);
    // The three alerts cover the cases of the unseen count: a small number, none at all, and 120,
    // which is more than the row spells out, so the catalogue expects "99+".
    for (const auto& a :
         {Alert{savedSearchName(build, "Flats in Hohenbrunn", "Wohnungen in Hohenbrunn"), 4, 2, "Hohenbrunn", 3.5},
          Alert{"Lindmatt", 0, 3, "Lindmatt", 2},
          Alert{savedSearchName(build, "Belasco family flats", "Familienwohnungen in Belasco"), 120, 5, "Belasco",
                4.5}}) {
        auto alert = savedSearch(*store, a.name, a.unseen, a.seen, a.city, a.rooms);
        auto cell = cellregistration::loadFromNib<quelmoapp::AlertsTableViewCell>();
        if (!cell) return build.fail("the alert row's nib does not load");
        quelmoapp::AlertsCellViewModel model(alert);
        cell->configureWith(model);
        // The list loads the first three listings' pictures into the row.
        if (auto service = qmuibase::QMUIImageService::sharedInstance()) {
            // At most three pictures for each row, and fewer if the alert has fewer listings. The
            // three alerts have 6, 3 and 125 listings, so each asks for three, nine in all.
            for (long slot = 0; slot < 3 && slot < a.unseen + a.seen; ++slot) {
                // The callback must not keep the row alive, so it holds it weakly and checks it on
                // arrival.
                std::weak_ptr<quelmoapp::AlertsTableViewCell> weakCell = cell;
                ++pending;
                service->imageAtURL(
                    listingPicture(build, std::to_string(3000000001 + 10 * slot)),
                    qmuibase::QMUIImageServiceOutputSize::small, true,
                    [weakCell, slot, answered](uikit::UIImagePtr image, const std::optional<foundation::URL>&) {
                        // Counted before anything else and whatever the answer brings, so a
                        // picture that failed or a row that is gone cannot hold up the wait.
                        ++*answered;
                        // The slot is captured by value, so pictures that arrive out of order
                        // still land in their own places.
                        if (auto shown = weakCell.lock()) shown->configureWithImage(image, slot);
                    });
            }
        }
        rows.cells.push_back(cell);
    }
    list->sections.push_back(std::move(rows));
    // Shown only after all rows are in place, as the list does not reload when sections change
    // later.
    build.showInNavigation(list);
    // pending has its final value here and is captured by copy. If there was no image service it
    // is 0 and the wait ends at once.
    build.waitUntil([answered, pending] { return *answered >= pending; }, "the alerts' listing pictures");
}

// MARK: The watchlist

std::shared_ptr<quelmodal::QMDEItem> keptListing(quelmodal::QMDObjectDataContextHandler& store, ScreenBuild& build,
                                                 const std::string& id, const std::string& title, double price,
                                                 double rooms, double surface, const std::string& street,
                                                 const std::string& zip, const std::string& city, bool contacted) {
    // The item is inserted in the store's context and not saved; the cell reads it directly from
    // there.
    auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store.managedObjectContext());
    item->setAdvID(id);
    item->setTitle(title);
    item->setCurrency("CHF");
    // The amount goes into the selling price, although the sample titles also read like homes to
    // rent; the currency is the same for all listings.
    item->setSellingPrice(price);
    item->setNumberRooms(rooms);
    item->setSurfaceLiving(surface);
    item->setStreet(street);
    item->setZip(zip);
    item->setCity(city);
    item->setIsContacted(contacted);
    // The same id that names the listing picks its picture, number 1. If no URL can be formed the
    // item simply stays without pictures.
    if (auto url = listingPicture(build, id))
        item->setImages({std::make_shared<const quelmodal::QMDEListingPicture>(*url, "1")});
    return item;
}

// Builds both watchlist pictures. The flag changes two things that belong together: the state of
// the section headers and, once the list is shown, the table's editing mode.
void showWatchlist(ScreenBuild& build, bool editing) {
    auto store = objectStore(build);
    if (!store) return;
    // Two nibs are needed, one for the rows and one for the section headers, and both are
    // registered before the first load.
    quelmoapp::registerQMAFavouritesTableViewCellNib();
    quelmoapp::registerQMATableHeaderFooterViewNib();
    struct Kept {
        const char* id;
        const char* title;
        double price, rooms, surface;
        const char* street;
        const char* zip;
        const char* city;
        bool contacted, paused;
    };
    // One listing is contacted and two are not, so both sections have rows. The second one is
    // paused, and the catalogue looks for its title and for the paused mark.
    const Kept kept[] = {
        {"3000000001", "Moderne 5.5-Zimmer-Wohnung in Hohenbrunn", 3670, 5.5, 144, "Sonnenbergweg 21", "1206",
         "Hohenbrunn", true, false},
        {"3000000021", "Helle Wohnung mit Balkon", 2150, 3.5, 82, "Seestrasse 4", "1009", "Lindmatt", false, true},
        {"3000000031", "Familienwohnung am Stadtrand", 2890, 4.5, 110, "Mattenhof 13", "1021", "Niederküswil", false,
         false},
    };
    auto list = titledList(foundation::NSLocalizedString("search.tab.watchlist.short"));
    // Collects the cells whose pictures are awaited. The shared pointer lets the wait's condition
    // hold them by copy.
    auto pictures = std::make_shared<std::vector<std::shared_ptr<quelmoapp::QMAFavouritesTableViewCell>>>();
    // The order of the two types is the order of the sections: contacted listings stand on top.
    for (auto type : {quelmoapp::QMATableHeaderFooterView::Type::contacted,
                      quelmoapp::QMATableHeaderFooterView::Type::notContacted}) {
        CatalogueListController::Section section;
        auto header = cellregistration::loadFromNib<quelmoapp::QMATableHeaderFooterView>();
        if (!header) return build.fail("the section header's nib does not load");
        // The select-all button belongs to the editing state, so the filled list passes notEditing
        // here.
        header->setTypeState(type, editing ? quelmoapp::QMATableHeaderFooterView::State::editingSelectAll
                                           : quelmoapp::QMATableHeaderFooterView::State::notEditing);
        section.header = header;
        // Needed for the header to show at all, since the list gives a section just the height
        // stored with it.
        section.headerHeight = 44;
        const bool contacted = type == quelmoapp::QMATableHeaderFooterView::Type::contacted;
        for (const auto& k : kept) {
            // Each listing passes in exactly one of the two rounds, so none is shown twice: the
            // first round takes one, the second the other two.
            if (k.contacted != contacted) continue;
            auto item = keptListing(*store, build, k.id, k.title, k.price, k.rooms, k.surface, k.street, k.zip, k.city,
                                    k.contacted);
            // Paused is not among keptListing's parameters and has to be set before configureWith,
            // which reads the item.
            item->setPaused(k.paused);
            auto cell = cellregistration::loadFromNib<quelmoapp::QMAFavouritesTableViewCell>();
            if (!cell) return build.fail("the watchlist row's nib does not load");
            cell->configureWith(*item);
            pictures->push_back(cell);
            section.cells.push_back(cell);
        }
        list->sections.push_back(std::move(section));
    }
    build.showInNavigation(list);
    if (editing) {
        // Editing is switched on when the list is already shown, as it would be by a person, but
        // without animation.
        list->tableView()->setEditing(true, false);
        build.settle();
    }
    build.waitUntil(
        [pictures] {
            for (const auto& cell : *pictures) {
                // A cell whose image view is gone does not hold up the wait; only an existing view
                // without an image does.
                auto picture = cell->pictureImageView.lock();
                if (picture && !picture->image()) return false;
            }
            return true;
        },
        "the watchlist's pictures");
}

void watchlistFilled(ScreenBuild& build) { showWatchlist(build, false); }
void watchlistEditing(ScreenBuild& build) { showWatchlist(build, true); }

// MARK: The seller-lead prompt and the loading box

std::shared_ptr<qmuiviewcontrollers::QMUIVCFormViewController> contactFormWithSellerLead(
    ScreenBuild& build, std::shared_ptr<quelmoapp::SellerLeadView>& prompt) {
    // The prompt comes back through the parameter so that a caller can tap its answers; the return
    // value says whether the form was set up.
    quelmoapp::registerSellerLeadViewNib();
    prompt = quelmoapp::SellerLeadView::loadFromNib();
    auto configuration =
        qmuiviewcontrollers::loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), "ContactFormNormal");
    // Tested together and before anything is shown, so after a failure the prompt must not be
    // used.
    if (!prompt || !configuration) {
        build.fail("the seller-lead nib or the contact form does not load");
        return nullptr;
    }
    auto form = std::make_shared<qmuiviewcontrollers::QMUIVCFormViewController>();
    form->setupWithConfiguration(configuration);
    // Shown before the footer is sized, because the table's width is taken from its bounds in the
    // window.
    build.showInNavigation(form);
    // The contact form shows the prompt as its table footer, set up when the listing is for rent.
    auto table = form->tableView();
    // As a table footer it keeps the nib's height and takes the table's width.
    prompt->setFrame({0, 0, table->bounds().width(), prompt->frame().height()});
    table->setTableFooterView(prompt);
    // Runs once the prompt has its width and its place in the table.
    prompt->setupView();
    build.settle();
    // Forces the pending layout, so that contentSize below already includes the footer.
    table->layoutIfNeeded();
    auto content = table->contentSize();
    // The part of the table above the bottom inset: with a height of 844 and an inset of 34 it is
    // 810.
    auto visible = table->bounds().height() - table->adjustedContentInset().bottom;
    // Scrolls to the end so that the prompt is in view. Content 1000 high over 810 visible gives
    // an offset of 190. Content 500 high would give -310, so the lower limit applies and the table
    // stays at its resting position, for instance -91 under a top inset of 91.
    table->setContentOffset(
        {0, std::max<uikit::CGFloat>(content.height - visible, -table->adjustedContentInset().top)});
    build.settle();
    return form;
}

void sellerLeadUnanswered(ScreenBuild& build) {
    // Needed only to satisfy the parameter: the prompt is shown as it comes, without an answer.
    std::shared_ptr<quelmoapp::SellerLeadView> prompt;
    contactFormWithSellerLead(build, prompt);
}

void sellerLeadAnswered(ScreenBuild& build) {
    std::shared_ptr<quelmoapp::SellerLeadView> prompt;
    // A null form means that the failure is already reported and that the prompt may be null, so
    // nothing is tapped.
    if (!contactFormWithSellerLead(build, prompt)) return;
    build.tap(prompt->yesLaterStackView.lock(), "\"yes, later\" answer");
}

void loadingBox(ScreenBuild& build) {
    auto configuration =
        qmuiviewcontrollers::loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), "ContactFormNormal");
    auto form = std::make_shared<qmuiviewcontrollers::QMUIVCFormViewController>();
    form->setupWithConfiguration(configuration);
    // The contact form only serves as the page beneath the box, which is laid over it afterwards.
    build.showInNavigation(form);
    // As the insertion flow shows it while it uploads.
    quelmoapp::QMAOverlayActivityIndicatorView::showWith(foundation::NSLocalizedString("overlay.activity.uploading"));
    build.settle();
    // The box is not returned by showWith; since there is one for the whole process, the static
    // accessor tells whether it is up.
    if (!quelmoapp::QMAOverlayActivityIndicatorView::overlay()) build.fail("the loading box does not show");
}

// MARK: The tab bar

std::shared_ptr<quelmoapp::QMANavigationTabBarController> showTabBar(ScreenBuild& build) {
    // The storyboard is looked up by name in the next step, so it has to be registered before
    // that.
    quelmoapp::registerQMANavigationTabBarStoryboard();
    auto storyboard =
        uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMANavigationTabBarStoryboardName), nullptr);
    // The cast covers both a storyboard without an initial controller and one with a controller of
    // another type.
    auto tabs = std::dynamic_pointer_cast<quelmoapp::QMANavigationTabBarController>(
        storyboard->instantiateInitialViewController());
    if (!tabs) {
        build.fail("the tab bar storyboard's initial controller is not the tab bar controller");
        return nullptr;
    }
    build.show(tabs);
    // A wrong number of tabs is reported but does not stop the builder; the tab bar is still
    // returned. Callers that pick a tab use at(), which throws if its button is missing.
    if (tabs->viewControllers().size() != 5) build.fail("the tab bar does not show five tabs");
    return tabs;
}

void tabBarFirstAppearance(ScreenBuild& build) { showTabBar(build); }

void tabBarAlertsSelected(ScreenBuild& build) {
    auto tabs = showTabBar(build);
    if (!tabs) return;
    // The enumeration's raw value is used as the position in the bar, so its order has to match
    // the order of the tabs.
    const auto index = static_cast<std::size_t>(quelmoapp::rawValue(quelmoapp::TabBarItemIndex::subscriptions));
    build.tap(tabs->tabBar()->itemButtons().at(index), "the alerts tab");
}

// MARK: The modal container

/// The tab bar with the container presented over it, the page embedded once the presentation has
/// finished and the container titled, as the navigation manager opens its pages.
std::shared_ptr<quelmoapp::QMAModalContainerViewController> showInModalContainer(ScreenBuild& build,
                                                                                 const uikit::UIViewControllerPtr& page,
                                                                                 const std::string& title) {
    auto tabs = showTabBar(build);
    if (!tabs) return nullptr;
    // instance() returns a general controller, so the cast is needed to reach the embedding
    // method.
    auto container = std::dynamic_pointer_cast<quelmoapp::QMAModalContainerViewController>(
        quelmoapp::QMAModalContainerViewController::instance());
    if (!container) {
        build.fail("the modal container storyboard gives no container");
        return nullptr;
    }
    auto navigation = uikit::UINavigationController::create(container);
    // The container draws its own title with close and back buttons, so the navigation bar would
    // be a second one above it.
    navigation->setNavigationBarHidden(true);
    // Presented through the navigation controller and not through the container itself, which is
    // only its root page.
    build.present(navigation);
    container->embedViewController(page);
    container->setTitle(title);
    build.settle();
    return container;
}

// MARK: Pages opened from the menu

/// The more tab selected in the tab bar and the menu's row for `row` tapped, so its page opens as the
/// application opens it for a person (through the navigation manager, or the menu's own sheet).
std::shared_ptr<quelmoapp::QMANavigationTabBarController> openFromMainMenu(ScreenBuild& build,
                                                                           quelmoapp::QMAMainMenuRowIndex row) {
    auto tabs = showTabBar(build);
    if (!tabs) return nullptr;
    const auto more = static_cast<std::size_t>(quelmoapp::rawValue(quelmoapp::TabBarItemIndex::more));
    // A failed tap ends the function here, as the selected controller would still belong to
    // another tab.
    if (!build.tap(tabs->tabBar()->itemButtons().at(more), "the more tab")) return nullptr;
    // Read after the tap, when the selected controller is the more tab's own navigation stack.
    auto stack = std::dynamic_pointer_cast<uikit::UINavigationController>(tabs->selectedViewController());
    auto menu =
        stack ? std::dynamic_pointer_cast<quelmoapp::QMAMainMenuViewController>(stack->topViewController()) : nullptr;
    if (!menu || !menu->tableView()) {
        build.fail("the more tab shows no menu");
        return nullptr;
    }
    const auto& model = menu->viewModel();
    // The row is searched for in the menu's view model instead of being given a fixed place, so it
    // is found even when the sections or the rows before it change.
    for (long section = 0; section < model.sectionCount(); ++section) {
        const auto rows = model.rows(section);
        for (std::size_t position = 0; position < rows.size(); ++position) {
            if (rows[position] != row) continue;
            const auto path = uikit::IndexPath::forRow(static_cast<long>(position), section);
            // A table gives no cell for a row outside the visible area, so the row is brought to
            // the middle first. Without animation and with the settle after it, the cell is in
            // place for the lookup.
            menu->tableView()->scrollToRow(path, uikit::UITableViewScrollPosition::middle, false);
            build.settle();
            build.tap(menu->tableView()->cellForRowAtIndexPath(path), "menu's row");
            // Says only that the row was tapped; the page it opens may still be on its way, so
            // callers wait for it themselves.
            return tabs;
        }
    }
    // Reached when no section of the view model holds the row.
    build.fail("the menu shows no such row");
    return nullptr;
}

/// The container the navigation manager presented with its page embedded, once it shows.
std::shared_ptr<quelmoapp::QMAModalContainerViewController> presentedContainer(ScreenBuild& build) {
    // Captured by reference, so the last value the condition has read is what gets returned. This
    // works because the condition is used only during the wait.
    std::shared_ptr<quelmoapp::QMAModalContainerViewController> container;
    build.waitUntil(
        [&container] {
            // The container is asked for at each poll, as the navigation manager may create it
            // only after the tap.
            container = quelmoapp::QMANavigationManager::shared()->modalContainer();
            // All three are needed: the container is there before its page is embedded, and the
            // page may be embedded before the presentation is over.
            return container && container->embeddedViewController() && container->isAppeared();
        },
        "the modal container with its page");
    // After a wait that ran out this may be null or a container without its page, so callers test
    // what it holds.
    return container;
}

/// The calculator the menu opened in the container: the form at the bottom of the page's own stack.
std::shared_ptr<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController> calculatorFromMenu(
    ScreenBuild& build) {
    if (!openFromMainMenu(build, quelmoapp::QMAMainMenuRowIndex::affordabilityCalculator)) return nullptr;
    auto container = presentedContainer(build);
    // The container embeds the calculator inside a navigation controller, which is what lets it
    // push its info and result pages.
    auto stack = container
                     ? std::dynamic_pointer_cast<uikit::UINavigationController>(container->embeddedViewController())
                     : nullptr;
    // Takes the first controller of the stack and not the top one, so the form is found even with
    // a page pushed over it. The emptiness test protects front().
    auto calculator =
        stack && !stack->viewControllers().empty()
            ? std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController>(
                  stack->viewControllers().front())
            : nullptr;
    if (!calculator) build.fail("the container holds no calculator in a navigation controller of its own");
    return calculator;
}

/// Waits until the calculator's own stack shows a page of type `Page` over the form.
template <class Page>
void waitForCalculatorPage(
    ScreenBuild& build, const qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController& calculator,
    std::string_view what) {
    // The stack is taken from the form, which stays at its bottom, so it is the same stack the new
    // page is pushed onto.
    auto stack = calculator.navigationController();
    build.waitUntil(
        [stack] {
            // The type alone would be true from the moment of the push; isAppeared() also waits
            // until the page has come in.
            auto top = stack ? std::dynamic_pointer_cast<Page>(stack->topViewController()) : nullptr;
            return top && top->isAppeared();
        },
        what);
    // The back button belongs to the container, not to the inner stack, so it proves that the
    // container has noticed the push. A missing button counts the same as a hidden one.
    auto container = quelmoapp::QMANavigationManager::shared()->modalContainer();
    auto back = container ? container->backButton.lock() : nullptr;
    if (!back || back->isHidden()) build.fail("the container shows no back button over the pushed page");
}

void modalContainerCalculator(ScreenBuild& build) { calculatorFromMenu(build); }

void modalContainerPushedPage(ScreenBuild& build) {
    auto calculator = calculatorFromMenu(build);
    if (!calculator) return;
    // The button's weak reference is locked for the tap; the info page is then pushed over the
    // form.
    build.tap(calculator->infoButton.lock(), "calculator's info button");
    waitForCalculatorPage<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorInfoViewController>(build, *calculator,
                                                                                                "the info page");
}

void modalContainerCalculatorResult(ScreenBuild& build) {
    auto calculator = calculatorFromMenu(build);
    if (!calculator || !calculator->affordabilityCalculatorFormViewController) return;
    // Own funds, then the income: the form's two amount fields in order.
    std::vector<std::shared_ptr<uikit::UITextField>> fields;
    // Collects the text fields from the form's whole view tree. The order in which the walk meets
    // them decides which amount goes where, so a change to the form's layout can swap them.
    for (const auto& view : viewsBelow(calculator->affordabilityCalculatorFormViewController->view())) {
        if (auto field = std::dynamic_pointer_cast<uikit::UITextField>(view)) fields.push_back(field);
    }
    // Exactly two are required, which also makes the two index accesses in the loop valid.
    if (fields.size() != 2) return build.fail("the calculator's form does not show two amount fields");
    for (const auto& [field, amount] : {std::pair{fields[0], "200000"}, std::pair{fields[1], "150000"}}) {
        // The tap gives the field the focus, and the typed digits go to whatever field has it.
        // Without the tap, the second amount would be added to the first.
        if (!build.tap(field, "amount field")) return;
        build.type(amount);
    }
    // Ends the input in the second field and puts the keyboard away, so that it does not cover the
    // button tapped next.
    calculator->view()->endEditing(true);
    build.settle();
    build.tap(calculator->calculateButton.lock(), "Calculate button");
    waitForCalculatorPage<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorResultViewController>(build, *calculator,
                                                                                                  "the result page");
}

/// The menu's row for `row` tapped, then a wait until the page of type `Page` it presents has appeared.
template <class Page>
void presentedFromMainMenu(ScreenBuild& build, quelmoapp::QMAMainMenuRowIndex row, std::string_view what) {
    // For pages the menu presents by itself, without the container; those in the container go
    // through presentedContainer.
    if (!openFromMainMenu(build, row)) return;
    build.waitUntil(
        [&build] {
            // The page is looked up from the top at each poll, because the menu gives no handle to
            // what it presents.
            auto page = std::dynamic_pointer_cast<Page>(build.topViewController());
            return page && page->isAppeared();
        },
        what);
}

void mainMenuShareSheet(ScreenBuild& build) {
    presentedFromMainMenu<uikit::UIActivityViewController>(build, quelmoapp::QMAMainMenuRowIndex::share,
                                                           "the share sheet");
}

void mainMenuLegalPage(ScreenBuild& build) {
    if (!openFromMainMenu(build, quelmoapp::QMAMainMenuRowIndex::legalDetails)) return;
    auto container = presentedContainer(build);
    // The browser is embedded directly, not in a stack of its own as the calculator is, so a
    // single cast is enough.
    auto browser = container ? std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCBrowserViewController>(
                                   container->embeddedViewController())
                             : nullptr;
    if (!browser) return build.fail("the container holds no browser page");
    // A browser without a web view counts as not ready, so the wait cannot end before loading has
    // begun to be possible.
    build.waitUntil([browser] { return browser->webView() && !browser->webView()->isLoading(); }, "the page to load");
}

void mainMenuFeedbackMail(ScreenBuild& build) {
    presentedFromMainMenu<quelmoapp::FeedbackViewController>(build, quelmoapp::QMAMainMenuRowIndex::feedback,
                                                             "the feedback mail");
}

// MARK: The configuration override screens

void remoteConfigOverride(ScreenBuild& build) {
    // The source is shared by the whole process. The entries are added before the page is made, so
    // that it finds them there.
    auto& source = quelmodal::QMDRemoteConfigOverrideSource::sharedInstance();
    // Name, value and whether the override is active. The three cover an active one, an inactive
    // one that is false, and an inactive one that is true, so value and activity can be told apart
    // on the screen.
    for (const auto& [name, value, active] :
         {std::tuple{"sellerLeadEnabled", true, true}, std::tuple{"financialAdvisoryEnabled", false, false},
          std::tuple{"createAdsURLEnabled", true, false}}) {
        auto entry = quelmodal::QMDRemoteConfigOverrideEntry::initWithName(name);
        entry->setBoolValue(value);
        entry->setIsActive(active);
        source.addOverrideEntry(entry);
    }
    auto page = quelmoapp::QMARemoteConfigOverrideViewController::instance();
    if (!page) {
        build.fail("the remote override screen cannot be made");
        return;
    }
    // The page is made before the tab bar and the container come up, so a page that cannot be made
    // is reported without showing anything.
    showInModalContainer(build, page, "");
}

void localConfigOverride(ScreenBuild& build) {
    // A static setting, switched on before the page is made, so that the switch for over-the-air
    // texts is drawn as on.
    quelmoapp::LocalisationUpdateService::setPhraseOTAEnabled(true);
    auto page = quelmoapp::LocalConfigOverrideViewController::instance();
    if (!page) {
        build.fail("the local override screen cannot be made");
        return;
    }
    showInModalContainer(build, page, "");
}

void tabBarAlertsBadge(ScreenBuild& build) {
    // The tab bar is up before the listings exist, so the badge has to come from the recount after
    // the save and not from the tab bar's start.
    auto tabs = showTabBar(build);
    if (!tabs) return;
    // Two saved searches have received 3 and 4 listings the user has not seen; the save recounts.
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    // This is the context of the application's own object service and not a store from
    // objectStore, since the tab bar counts what the application keeps.
    if (!context) {
        build.fail("the object store does not open in the sandbox");
        return;
    }
    // Runs on across both alerts, unlike the numbering in savedSearch, so that no listing number
    // occurs twice: 4 and 5 items give 4000000001 to 4000000009.
    int number = 0;
    for (int unseen : {3, 4}) {
        auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*context);
        // One listing more than unseen is created for each alert, and the last one is marked as
        // seen. It must not be counted.
        for (int i = 0; i < unseen + 1; ++i) {
            auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*context);
            item->setAdvID(std::to_string(4000000001 + number++));
            item->setHasSeen(i == unseen);
            item->setSubscriptions({alert});
        }
    }
    // A failed save does not end the function; the check of the badge then reports its consequence
    // as well.
    if (!context->save().ok()) build.fail("the saved searches do not save");
    build.settle();
    // The sum is 3 + 4 = 7. If the two seen listings were counted too, the badge would read 9.
    const auto item = tabs->tabBarItemAt(quelmoapp::TabBarItemIndex::subscriptions);
    if (!item || item->badgeValue() != std::optional<std::string>("7")) build.fail("the alerts tab shows no badge 7");
}

// MARK: The insertion tab

// On the pad the tab's navigation controller is the flap of a map search beside the map.
std::shared_ptr<quelmoapp::InsertViewController> showInsertTab(ScreenBuild& build) {
    // The page's factory returns the navigation controller around it, which the cast confirms.
    auto navigation =
        std::dynamic_pointer_cast<uikit::UINavigationController>(quelmoapp::InsertViewController::instance());
    if (!navigation) {
        build.fail("the insertion tab gives no navigation controller");
        return nullptr;
    }
    build.show(navigation);
    // Starts as the shown controller, which is right where the insertion page is its top. With a
    // map search on top it is replaced by the flap's own navigation controller.
    auto pageNavigation = navigation;
    if (auto search = std::dynamic_pointer_cast<quelmoapp::QMAMapSearchViewController>(navigation->topViewController()))
        pageNavigation = std::dynamic_pointer_cast<uikit::UINavigationController>(search->flapAreaViewController());
    // The flap may hold something other than a navigation controller, and then this is null and
    // the failure below is reported.
    auto page = pageNavigation
                    ? std::dynamic_pointer_cast<quelmoapp::InsertViewController>(pageNavigation->topViewController())
                    : nullptr;
    // Reported after the controller is already shown, so the drawing still tells what came up
    // instead.
    if (!page) build.fail("the insertion storyboard holds no insertion page in a navigation controller");
    return page;
}

void insertOffer(ScreenBuild& build) { showInsertTab(build); }

void insertInTabBar(ScreenBuild& build) {
    auto tabs = showTabBar(build);
    if (!tabs) return;
    const auto index = static_cast<std::size_t>(quelmoapp::rawValue(quelmoapp::TabBarItemIndex::insert));
    build.tap(tabs->tabBar()->itemButtons().at(index), "the insertion tab");
}

// The location-permission alerts, as the search form shows them when location is needed.
template <bool ServicesOff>
void locationPermissionAlert(ScreenBuild& build) {
    // The contact form is only the page behind the alert; the alert does not depend on it.
    auto configuration =
        qmuiviewcontrollers::loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), "ContactFormNormal");
    auto form = std::make_shared<qmuiviewcontrollers::QMUIVCFormViewController>();
    form->setupWithConfiguration(configuration);
    build.showInNavigation(form);
    build.settle();
    // The shared provider is what the service is connected to; its handlers are called by hand
    // further down.
    auto provider = qmcore::QMCLocationProvider::sharedInstance();
    // The service asks for the controller to present on through this function, so it gets
    // whichever is on top when the alert comes. The function refers to build, which outlives the
    // service.
    quelmoapp::QMALocationProviderApplicationService service(provider, [&build] { return build.topViewController(); });
    // Called by hand because no application launch runs here. It comes before the handlers are
    // taken from the provider, so that the service can install them.
    service.applicationWillFinishLaunchingWithOptions(*uikit::UIApplication::sharedApplication(), {});
    // The template parameter makes two plain functions out of this one, which the catalogue can
    // take as builders without further arguments. The two handlers stand for services switched off
    // and for access not allowed.
    if (ServicesOff) {
        // The first pair of parentheses fetches the handler, the second calls it, as if the
        // provider had found the services off.
        provider->noLocationServiceHandler()();
    } else {
        provider->noLocationAuthorizationHandler()();
    }
    build.settle();
    if (!std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()))
        build.fail("the location alert does not show");
}

// MARK: The card presentation

/// A page of the menu in a navigation controller, presented as a card over the search tab.
void cardOverBlurredBackdrop(ScreenBuild& build) {
    // The tab bar only has to be there as the backdrop, so its handle is not kept.
    if (!showTabBar(build)) return;
    auto page = titledList(foundation::NSLocalizedString("label.legalDetails"));
    for (const char* text : {"Quelmo Immobilien GmbH", "Hofstatt 6, 80331 Munich",
                             "Managing directors: A. Berg, C. Dorn", "Register court: Munich, HRB 123456"}) {
        auto cell = uikit::UITableViewCell::create(uikit::UITableViewCellStyle::defaultStyle, "");
        cell->textLabel()->setText(std::string(text));
        // Creates the single section in the first round and changes nothing in the later ones.
        page->sections.resize(1);
        page->sections.front().cells.push_back(cell);
    }
    auto navigation = uikit::UINavigationController::create(page);
    // Without the custom style UIKit would not ask the transitioning delegate for a presentation
    // controller, and the page would come up as an ordinary sheet.
    navigation->setModalPresentationStyle(uikit::UIModalPresentationStyle::custom);
    // The presented controller holds its transitioning delegate weakly; the page keeps it.
    static constexpr int transitionsKey = 0;
    auto transitions = std::make_shared<quelmoapp::QMAPresentationManager>();
    // The key works by its address, which is why it is static; its value plays no part. The stored
    // reference lives as long as the navigation controller.
    navigation->setAssociatedValue(&transitionsKey, std::static_pointer_cast<foundation::NSObject>(transitions));
    navigation->setTransitioningDelegate(transitions);
    // The style and the delegate are both set by now, as they are read when the presentation
    // begins.
    build.present(navigation);
    // The type of the presentation controller shows that the delegate was really asked; the look
    // alone is not checked.
    if (!std::dynamic_pointer_cast<quelmoapp::QMADetailPresentationController>(navigation->presentationController())) {
        build.fail("the page is not presented as a card");
    }
}

// MARK: The main menu

void mainMenu(ScreenBuild& build) {
    // The factory returns the menu already wrapped in its navigation controller, so it is shown
    // directly and not through showInNavigation.
    auto navigation = quelmoapp::QMAMainMenuViewController::instance();
    if (!navigation) {
        build.fail("the main storyboard gives no menu");
        return;
    }
    build.show(navigation);
}

void mainMenuInTabBar(ScreenBuild& build) {
    auto tabs = showTabBar(build);
    if (!tabs) return;
    const auto index = static_cast<std::size_t>(quelmoapp::rawValue(quelmoapp::TabBarItemIndex::more));
    build.tap(tabs->tabBar()->itemButtons().at(index), "the more tab");
}

void mainMenuSuccessBanner(ScreenBuild& build) {
    // The banner is requested from the menu itself, so here the controller is unwrapped first, in
    // contrast to mainMenu.
    auto navigation =
        std::dynamic_pointer_cast<uikit::UINavigationController>(quelmoapp::QMAMainMenuViewController::instance());
    auto menu = navigation
                    ? std::dynamic_pointer_cast<quelmoapp::QMAMainMenuViewController>(navigation->topViewController())
                    : nullptr;
    if (!menu) {
        build.fail("the main storyboard gives no menu");
        return;
    }
    // The menu is in the window before the message arrives, so the banner is laid out at the
    // table's real width.
    build.show(navigation);
    // Calls the method through which the menu is told of a finished account action, without a
    // sender. The banner is then placed by the menu itself, while accountSuccessBanner puts it
    // there by hand.
    menu->accountMessagePresentingShouldShowSuccessMessage(nullptr,
                                                           foundation::NSLocalizedString("more.account.created"));
    build.settle();
}

// MARK: The detail page opened from a link

/// The tab bar as the application delegate's root, and a link's page opened over it by the presenter.
void detailPageFromLink(ScreenBuild& build) {
    // The tab bar has to be up first: the link's page is presented over it, and the wait below
    // looks for it there.
    auto tabs = showTabBar(build);
    if (!tabs) return;
    // The application holds its delegate weakly; the drawing's process keeps this one to its end.
    static const auto* const delegate =
        new std::shared_ptr<quelmoapp::QMAAppDelegate>(std::make_shared<quelmoapp::QMAAppDelegate>());
    (*delegate)->setWindow(build.window());
    // The delegate already has the window at this point. The presenter is given nothing but a
    // listing number, so it depends on the application's state to find where to present.
    uikit::UIApplication::sharedApplication()->setDelegate(*delegate);
    // The listing comes from the listing service, so the number has to be one that the service
    // knows.
    quelmoapp::DetailPageViewController::presentDeepLinkPage("3000000001");
    build.waitUntil(
        [tabs] {
            // The page is found through what the tab bar presents, inside a navigation controller
            // of its own.
            auto stack = std::dynamic_pointer_cast<uikit::UINavigationController>(tabs->presentedViewController());
            auto page = stack
                            ? std::dynamic_pointer_cast<quelmoapp::DetailPageViewController>(stack->topViewController())
                            : nullptr;
            // An appeared page may still be empty while the listing is loading; the cell view
            // models show that its content has arrived.
            return page && page->isAppeared() && !page->cellViewModels().empty();
        },
        "the link's detail page with its listing");
}

}  // namespace applicationscreens

// The entries stand in the order in which they are added. Where shows is given, it names texts the
// picture must contain, English first and German second.
void addQuelmoAppScreens(ScreenCatalogue& catalogue) {
    using namespace applicationscreens;
    catalogue.add("list-states", "empty-alerts", "The saved-search list without alerts.", emptyAlerts,
                  {.shows = {{"No alerts yet", "Noch keine Suchabos"}}});
    catalogue.add("list-states", "empty-watchlist", "The watchlist without listings.", emptyWatchlist,
                  {.shows = {{"Your watchlist is empty", "Ihre Merkliste ist leer"}}});
    catalogue.add("list-states", "empty-homefeed", "The home feed's alert without new listings.", emptyHomefeed,
                  {.shows = {{"No new listings", "Keine neuen Inserate"}}});
    catalogue.add("list-states", "error", "A list whose load failed: the retry view.", listError,
                  {.shows = {{"Try again", "Erneut versuchen"}}});

    catalogue.add("account", "signed-out", "The main menu's account row for a signed-out user.", accountSignedOut,
                  {.shows = {{"Sign in", "Anmelden"}, {"Create account", "Konto erstellen"}}});
    // A text given once, like the address here, is the same in both languages.
    catalogue.add("account", "signed-in", "The account row of a signed-in user.", accountSignedIn,
                  {.shows = {{"anna.muster@example.org"}, {"My account", "Mein Konto"}}});
    catalogue.add("account", "success-banner", "The banner after an account action succeeded.", accountSuccessBanner,
                  {.shows = {{"Your account has been created.", "Ihr Konto wurde erstellt."}}});

    // The three rows and the "99+" follow from the data in alertsList, where the third alert has
    // 120 unseen listings. The listing service is needed for the pictures.
    catalogue.add("alerts-list", "filled", "Three saved searches: 4, none and 120 unseen listings, with pictures.",
                  alertsList, {.listingService = true, .shows = {{"rows 1–3 of 3"}, {"99+"}}});

    // Both texts belong to the second listing of showWatchlist, the one that is paused.
    catalogue.add("watchlist", "filled", "Three kept listings under their contacted and not-contacted headers.",
                  watchlistFilled,
                  {.listingService = true, .shows = {{"Helle Wohnung mit Balkon"}, {"Paused", "Pausiert"}}});
    catalogue.add("watchlist", "editing", "The same list while it is edited: the select-all buttons.", watchlistEditing,
                  {.listingService = true, .shows = {{"Select all contacted", "Alle kontaktierten auswählen"}}});

    catalogue.add("seller-lead", "unanswered", "The seller-lead prompt under the contact form.", sellerLeadUnanswered,
                  {.shows = {{"Your details", "Ihre Angaben"}}});
    catalogue.add("seller-lead", "answered", "\"Yes, later\" tapped.", sellerLeadAnswered,
                  {.shows = {{"Your details", "Ihre Angaben"}}});

    catalogue.add("tab-bar", "first-appearance", "The five tabs at launch: the search tab selected.",
                  tabBarFirstAppearance, {.shows = {{"*Search*", "*Suchen*"}}});
    catalogue.add("tab-bar", "alerts-selected", "The alerts tab tapped: its titled bar over an empty page.",
                  tabBarAlertsSelected, {.shows = {{"*Alerts*", "*Suchabos*"}}});

    catalogue.add("modal-container", "calculator",
                  "The affordability calculator in the modal container over the tabs, titled, with its close button.",
                  modalContainerCalculator,
                  {.shows = {{"Close", "Schliessen"}, {"Own funds (CHF)", "Eigenkapital (CHF)"}}});
    catalogue.add("modal-container", "pushed-page",
                  "A page pushed inside the container's page: the back button shows beside the title.",
                  modalContainerPushedPage, {.shows = {{"Back", "Zurück"}, {"Close", "Schliessen"}}});
    // The two amounts are those typed in modalContainerCalculatorResult; the text has to be
    // changed with them.
    catalogue.add("modal-container", "calculator-result",
                  "The calculator opened from the menu, 200000 and 150000 calculated: its result inside the container.",
                  modalContainerCalculatorResult,
                  {.shows = {{"Maximum purchase price", "Maximaler Kaufpreis"}, {"Back", "Zurück"}}});
    catalogue.add("card", "over-blurred-tab-bar",
                  "A menu page in its navigation controller shown as a card over the blurred search tab.",
                  cardOverBlurredBackdrop, {.shows = {{"Quelmo Immobilien GmbH"}}});

    catalogue.add(
        "main-menu", "default", "The more tab's menu: the rows by section under their titles.", mainMenu,
        {.shows = {{"Affordability calculator", "Tragbarkeitsrechner"}, {"Privacy policy", "Datenschutzerklärung"}}});
    catalogue.add("main-menu", "in-tab-bar", "The more tab tapped in the tab bar.", mainMenuInTabBar,
                  {.shows = {{"Affordability calculator", "Tragbarkeitsrechner"}}});
    catalogue.add("main-menu", "success-banner", "The banner of a successful account action above the menu.",
                  mainMenuSuccessBanner, {.shows = {{"Your account has been created.", "Ihr Konto wurde erstellt."}}});
    catalogue.add("main-menu", "share-sheet", "The menu's recommendation row tapped: the share sheet.",
                  mainMenuShareSheet, {.shows = {{"Copy", "Kopieren"}, {"Cancel", "Abbrechen"}}});
    catalogue.add("main-menu", "legal-page",
                  "The menu's legal notice row tapped: the in-app browser in the modal container, its toolbar below.",
                  mainMenuLegalPage, {.shows = {{"Refresh", "Aktualisieren"}}});
    catalogue.add("main-menu", "feedback-mail", "The menu's feedback row tapped: the mail to the support address.",
                  mainMenuFeedbackMail, {.shows = {{"Cancel", "Abbrechen"}}});
    // Of the three names only the active one is listed as expected text.
    catalogue.add("config-override", "remote", "Three remote overrides, one active, in the modal container.",
                  remoteConfigOverride, {.shows = {{"sellerLeadEnabled"}}});
    catalogue.add("config-override", "local", "The two local switches, over-the-air texts on.", localConfigOverride,
                  {.shows = {{"Over-the-air texts"}}});
    // The number itself is not among the expected texts; tabBarAlertsBadge compares it and fails
    // the build if it is not 7.
    catalogue.add("tab-bar", "alerts-badge", "Saved searches with 3 and 4 unseen listings: the alerts tab's badge.",
                  tabBarAlertsBadge, {.shows = {{"Alerts", "Suchabos"}}});

    catalogue.add("insert-tab", "offer", "The insertion tab: the offer over its two buttons.", insertOffer,
                  {.shows = {{"Create an ad", "Inserat erstellen"}, {"My ads", "Meine Inserate"}}});
    catalogue.add("insert-tab", "in-tab-bar", "The insertion tab tapped in the tab bar.", insertInTabBar,
                  {.shows = {{"Create an ad", "Inserat erstellen"}}});

    catalogue.add("detail-page", "from-link",
                  "A listing opened from a link: its page full screen over the search tab, with Done.",
                  detailPageFromLink,
                  {.listingService = true, .shows = {{"Done", "Fertig"}, {"Main information", "Hauptangaben"}}});

    catalogue.add("loading-box", "uploading", "The process-wide loading box over the contact form.", loadingBox);

    // Both entries come from the same template; the argument decides which handler of the location
    // provider is called.
    catalogue.add("location-permission", "not-authorised",
                  "Location is needed but not allowed: OK and the way to the settings.", locationPermissionAlert<false>,
                  {.shows = {{"Allow location access", "Standortzugriff erlauben"}}});
    catalogue.add("location-permission", "services-off", "Location services are off: OK only.",
                  locationPermissionAlert<true>, {.shows = {{"Location services are off", "Ortungsdienste sind aus"}}});
    // The remaining groups live in functions of their own and add to the same catalogue, so a new
    // group has to be called here to appear. They come after the entries above.
    addQuelmoAppSearchHistoryScreens(catalogue);
    addQuelmoAppSearchTabScreens(catalogue);
    addQuelmoAppWatchlistNudgeScreens(catalogue);
    addQuelmoAppResultListScreens(catalogue);
    addQuelmoAppDetailPageScreens(catalogue);
    addQuelmoAppLocationPickerScreens(catalogue);
    addQuelmoAppContactFormScreens(catalogue);
    addQuelmoAppDetailSectionsScreens(catalogue);
    addQuelmoAppResultMapScreens(catalogue);
}

}  // namespace quelmoscreens
