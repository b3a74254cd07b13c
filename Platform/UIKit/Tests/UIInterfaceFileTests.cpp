#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/Tests/UIViewControllerTestSupport.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableViewController.hpp"

namespace {

using namespace uikit;
using uikit::test::CallLog;
using uikit::test::RecordingController;
using uikit::test::UIKitTest;

std::shared_ptr<CallLog>& storyboardLog() {
    static auto* log = new std::shared_ptr<CallLog>(std::make_shared<CallLog>());
    return *log;
}

class AwakeLabel : public UILabel {
public:
    using UILabel::UILabel;
    void awakeFromNib() override { storyboardLog()->push_back("label.awakeFromNib"); }
};

class ListingScreen : public RecordingController {
public:
    explicit ListingScreen(UICoder& coder) : RecordingController(coder, "Listing", storyboardLog()) {}
    void awakeFromNib() override { record("awakeFromNib"); }
    std::weak_ptr<UILabel> titleLabel;
    std::vector<std::weak_ptr<UIView>> badges;
    std::weak_ptr<UIView> container;
};

class GalleryScreen : public RecordingController {
public:
    explicit GalleryScreen(UICoder& coder) : RecordingController(coder, "Gallery", storyboardLog()) {}
    std::string listingId;
};

class ContactScreen : public RecordingController {
public:
    explicit ContactScreen(UICoder& coder) : RecordingController(coder, "Contact", storyboardLog()) {}
    std::string listingId;
};

class NavigationScreen : public UINavigationController {
public:
    explicit NavigationScreen(UICoder& coder) : UINavigationController(coder) {}
};

class MenuCell : public UITableViewCell {
public:
    explicit MenuCell(UICoder& coder) : UITableViewCell(coder) {}
    void awakeFromNib() override { awoke = true; }
    void prepareForReuse() override { ++reuses; }
    std::weak_ptr<UILabel> titleLabel;
    bool awoke = false;
    int reuses = 0;
};

// A storyboard table controller: its own loadView makes the table.
class MenuScreen : public UITableViewController {
public:
    explicit MenuScreen(UICoder& coder) : UITableViewController(coder) {}
    void viewDidLoad() override {
        UITableViewController::viewDidLoad();
        cellAtViewDidLoad = tableView()->dequeueReusableCell("MenuCell") != nullptr;
    }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 100; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& indexPath) override {
        auto cell = std::dynamic_pointer_cast<MenuCell>(table.dequeueReusableCell("MenuCell", indexPath));
        if (!cell) ADD_FAILURE() << "the prototype is no MenuCell";
        cell->titleLabel.lock()->setText("Row " + std::to_string(indexPath.row));
        if (cell->reuses == 0 && seen.insert(cell.get()).second) ++made;
        return cell;
    }
    bool cellAtViewDidLoad = false;
    std::set<const UITableViewCell*> seen;
    int made = 0;
};

// A storyboard table controller whose scene builds the table with its static cells.
class SettingsScreen : public UITableViewController {
public:
    explicit SettingsScreen(UICoder& coder) : UITableViewController(coder) {}
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return static_cast<long>(cells.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const IndexPath& indexPath) override {
        return cells.at(static_cast<std::size_t>(indexPath.row));
    }
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    std::weak_ptr<UILabel> firstLabel;
};

// A bundle folder of the test's own: the registries are keyed by its path.
const std::string& listingBundlePath() {
    static auto* path = new std::string([] {
        auto p = quelmo::test::testHome() + "/Listing.bundle";
        std::filesystem::create_directories(p);
        return p;
    }());
    return *path;
}

void registerListingStoryboard(const std::string& bundlePath) {
    UIStoryboardDefinition definition;
    definition.initialScene = "nav";
    definition.scenes["nav"] = UIStoryboardScene::of<NavigationScreen>();
    auto listing = UIStoryboardScene::of<ListingScreen>([](ListingScreen& screen, UIStoryboardSceneBuilder& builder) {
        auto root = UIView::create({0, 0, 390, 844});
        auto label = std::make_shared<AwakeLabel>(CGRect{16, 100, 200, 24});
        label->setText("Flat in the centre");  // a key-set attribute is a plain call
        root->addSubview(label);
        screen.titleLabel = label;
        for (int i = 0; i < 2; ++i) {
            auto badge = UIView::create({16.0 + 30 * i, 140, 24, 24});
            root->addSubview(badge);
            screen.badges.push_back(badge);
        }
        auto container = UIView::create({0, 200, 390, 300});
        root->addSubview(container);
        screen.container = container;
        builder.embed(container, "gallery", "embedGallery");
        screen.setView(root);
    });
    listing.segues["showContact"] = {"contact", UIStoryboardSegueKind::show, nullptr};
    listing.prototypeCells["PictureCell"] = [](UICoder& coder) { return std::make_shared<UIView>(coder); };
    definition.scenes["listing"] = std::move(listing);
    definition.scenes["gallery"] = UIStoryboardScene::of<GalleryScreen>();
    definition.scenes["contact"] = UIStoryboardScene::of<ContactScreen>();
    auto menu = UIStoryboardScene::of<MenuScreen>();
    menu.prototypeCells["MenuCell"] = [](UICoder& coder) {
        auto cell = std::make_shared<MenuCell>(coder);
        auto label = std::make_shared<UILabel>(CGRect{16, 0, 300, 44});
        cell->addSubview(label);
        cell->titleLabel = label;
        return cell;
    };
    definition.scenes["menu"] = std::move(menu);
    definition.scenes["settings"] =
        UIStoryboardScene::of<SettingsScreen>([](SettingsScreen& screen, UIStoryboardSceneBuilder&) {
            auto table = UITableView::create({0, 0, 390, 844}, UITableViewStyle::grouped);
            for (int i = 0; i < 2; ++i) {
                auto cell = std::make_shared<UITableViewCell>();
                auto label = std::make_shared<AwakeLabel>(CGRect{16, 0, 300, 44});
                label->setText("Setting " + std::to_string(i));
                cell->contentView()->addSubview(label);
                if (i == 0) screen.firstLabel = label;
                screen.cells.push_back(cell);
            }
            screen.setView(table);
        });
    UIStoryboard::registerStoryboard(bundlePath, "Listing", std::move(definition));
}

class InterfaceFiles : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        bundle = foundation::Bundle::create(listingBundlePath());
        ASSERT_NE(bundle, nullptr);
        registerListingStoryboard(bundle->bundlePath());
        storyboard = UIStoryboard::storyboardWithName("Listing", bundle);
    }
    std::shared_ptr<CallLog>& log = storyboardLog();
    std::shared_ptr<foundation::Bundle> bundle;
    std::shared_ptr<UIStoryboard> storyboard;
};

TEST_F(InterfaceFiles, AControllerKeepsItsStoryboardSoItsSceneLoadsAfterTheCallerLetsItGo) {
    auto screen = std::dynamic_pointer_cast<ListingScreen>(
        UIStoryboard::storyboardWithName("Listing", bundle)->instantiateViewControllerWithIdentifier("listing"));
    storyboard.reset();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->storyboard(), nullptr);
    screen->onPrepare = [](UIStoryboardSegue&) {};
    screen->loadViewIfNeeded();
    EXPECT_EQ(screen->children().size(), 1u) << "the scene's embed segue ran";
    EXPECT_EQ(screen->titleLabel.lock()->text(), "Flat in the centre");
}

TEST_F(InterfaceFiles, EmbedSeguePreparesBeforeTheParentsViewDidLoadAndOutletsAreSetBeforeAwake) {
    auto screen =
        std::dynamic_pointer_cast<ListingScreen>(storyboard->instantiateViewControllerWithIdentifier("listing"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->storyboard(), storyboard);
    screen->onPrepare = [](UIStoryboardSegue& segue) {
        auto gallery = std::dynamic_pointer_cast<GalleryScreen>(segue.destination());
        ASSERT_NE(gallery, nullptr);
        gallery->listingId = "4711";
    };
    screen->loadViewIfNeeded();
    EXPECT_EQ(*log, (CallLog{"Listing.awakeFromNib", "label.awakeFromNib", "Listing.prepare embedGallery",
                             "Gallery.willMoveToParent", "Gallery.viewDidLoad", "Gallery.didMoveToParent",
                             "Listing.viewDidLoad"}));
    ASSERT_EQ(screen->children().size(), 1u);
    auto gallery = std::dynamic_pointer_cast<GalleryScreen>(screen->children()[0]);
    EXPECT_EQ(gallery->listingId, "4711");
    EXPECT_EQ(gallery->view()->superview(), screen->container.lock());
    EXPECT_EQ(gallery->view()->frame(), (CGRect{0, 0, 390, 300}));
    EXPECT_EQ(screen->titleLabel.lock()->text(), "Flat in the centre");
    EXPECT_EQ(screen->badges.size(), 2u);
    auto cell = storyboard->instantiatePrototypeCell("listing", "PictureCell");
    EXPECT_NE(cell, nullptr);
    EXPECT_EQ(storyboard->instantiatePrototypeCell("listing", "Unknown"), nullptr);
}

TEST_F(InterfaceFiles, AStoryboardTableDequeuesItsPrototypeCellsByReuseIdentifier) {
    auto menu = std::dynamic_pointer_cast<MenuScreen>(storyboard->instantiateViewControllerWithIdentifier("menu"));
    ASSERT_NE(menu, nullptr);
    window->setRootViewController(menu);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(menu->cellAtViewDidLoad);  // registered before viewDidLoad
    auto table = menu->tableView();
    auto visible = table->visibleCells();
    ASSERT_FALSE(visible.empty());
    for (const auto& cell : visible) {
        auto menuCell = std::dynamic_pointer_cast<MenuCell>(cell);
        ASSERT_NE(menuCell, nullptr);
        EXPECT_EQ(menuCell->reuseIdentifier(), "MenuCell");
        EXPECT_TRUE(menuCell->awoke);
    }
    EXPECT_EQ(
        std::dynamic_pointer_cast<MenuCell>(table->cellForRowAtIndexPath(IndexPath{0, 0}))->titleLabel.lock()->text(),
        "Row 0");

    // Scrolling a page on reuses the cells that left instead of building new ones.
    const int madeBefore = menu->made;
    table->setContentOffset({0, 2000});
    table->layoutIfNeeded();
    int reused = 0;
    for (const auto& cell : table->visibleCells()) reused += std::dynamic_pointer_cast<MenuCell>(cell)->reuses;
    EXPECT_GT(reused, 0);
    EXPECT_LE(menu->made, madeBefore + 1);

    // Another scene's table knows none of them.
    EXPECT_THROW(table->dequeueReusableCell("PictureCell", IndexPath{0, 0}), foundation::NSException);
}

TEST_F(InterfaceFiles, ATableSceneWithItsOwnBuilderKeepsItsTableAndAnswersToTheController) {
    auto settings =
        std::dynamic_pointer_cast<SettingsScreen>(storyboard->instantiateViewControllerWithIdentifier("settings"));
    ASSERT_NE(settings, nullptr);
    window->setRootViewController(settings);
    ASSERT_TRUE(settle());
    auto table = settings->tableView();
    ASSERT_NE(table, nullptr) << "the scene's table is the view";
    EXPECT_EQ(table->style(), UITableViewStyle::grouped);
    EXPECT_EQ(table->dataSource().lock().get(), static_cast<UITableViewDataSource*>(settings.get()));
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 1}), settings->cells[1]);
    EXPECT_EQ(settings->firstLabel.lock()->text(), "Setting 0");
}

TEST_F(InterfaceFiles, ShowSeguePushesAfterPrepareAndMissingNamesRaiseTheNamedExceptions) {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(storyboard->instantiateInitialViewController());
    ASSERT_NE(nav, nullptr);
    auto screen = storyboard->instantiateViewControllerWithIdentifier("listing");
    nav->setViewControllers({screen});
    window->setRootViewController(nav);
    ASSERT_TRUE(settle());
    auto typed = std::static_pointer_cast<ListingScreen>(screen);
    typed->onPrepare = [](UIStoryboardSegue& segue) {
        if (auto contact = std::dynamic_pointer_cast<ContactScreen>(segue.destination())) contact->listingId = "99";
    };
    screen->performSegue("showContact", nullptr);
    ASSERT_TRUE(settle());
    auto contact = std::dynamic_pointer_cast<ContactScreen>(nav->topViewController());
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->listingId, "99");

    struct Case {
        std::function<void()> call;
        std::string name;
        std::string reasonPart;
    };
    const Case cases[] = {
        {[&] { storyboard->instantiateViewControllerWithIdentifier("nowhere"); },
         std::string(foundation::NSInvalidArgumentException),
         "doesn't contain a view controller with identifier 'nowhere'"},
        {[&] { UIStoryboard::storyboardWithName("Missing", bundle); },
         std::string(foundation::NSInvalidArgumentException), "Could not find a storyboard named 'Missing'"},
        {[&] { screen->performSegue("nowhere", nullptr); }, std::string(foundation::NSInvalidArgumentException),
         "has no segue with identifier 'nowhere'"},
        {[&] { UINib::nibWithName("MissingCell", bundle)->instantiateWithOwner(nullptr); },
         std::string(foundation::NSInternalInconsistencyException), "with name 'MissingCell'"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.reasonPart;
        } catch (const foundation::NSException& e) {
            EXPECT_EQ(e.name(), c.name);
            EXPECT_NE(e.reason().find(c.reasonPart), std::string::npos) << e.reason();
        }
    }
}

class NibOwner : public UIViewController {
public:
    NibOwner() : UIViewController(std::string("OwnerView"), foundation::Bundle::create(listingBundlePath())) {}
    std::weak_ptr<UILabel> label;
};

TEST_F(InterfaceFiles, NibsSetTheOwnersOutletsAndWakeTheirViews) {
    UINib::registerNib(bundle->bundlePath(), "OwnerView", [](const std::shared_ptr<foundation::NSObject>& owner) {
        auto root = UIView::create({0, 0, 100, 100});
        auto label = std::make_shared<AwakeLabel>(CGRect{0, 0, 50, 20});
        root->addSubview(label);
        if (auto controller = std::dynamic_pointer_cast<NibOwner>(owner)) {
            controller->label = label;
            controller->setView(root);
        }
        return std::vector<std::shared_ptr<foundation::NSObject>>{root};
    });
    auto owner = std::make_shared<NibOwner>();
    EXPECT_TRUE(UINib::exists("OwnerView", owner->nibName() ? bundle : nullptr));
    auto view = owner->view();
    EXPECT_EQ(view->frame(), (CGRect{0, 0, 100, 100}));
    EXPECT_EQ(owner->label.lock()->superview(), view);
    EXPECT_EQ(*log, CallLog{"label.awakeFromNib"});

    UINib::registerNib(bundle->bundlePath(), "NoView", [](const std::shared_ptr<foundation::NSObject>&) {
        return std::vector<std::shared_ptr<foundation::NSObject>>{};
    });
    auto broken = std::make_shared<UIViewController>(std::string("NoView"), bundle);
    EXPECT_THROW(broken->loadViewIfNeeded(), foundation::NSException);
}

}  // namespace
