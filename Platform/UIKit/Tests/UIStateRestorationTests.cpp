/*
 * Runs an application through launch, backgrounding and relaunch to check that a navigation stack
 * is saved and rebuilt, and that memory warnings, rotation and trait changes reach the controllers
 * on screen. UIApplicationDriver plays the system's part. The delegate makes the navigation
 * controller in will-finish-launching, restoration may then fill its stack, and
 * did-finish-launching adds a start page if the stack is still empty. ListingPage carries the
 * state that is saved and records the callbacks it gets. A restorable page needs both a
 * restoration class known to the registry and an identifier of its own.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/Tests/UIViewControllerTestSupport.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;

// A listing page that keeps the listing it shows across launches.
class ListingPage : public UIViewController {
public:
    // The class name has to match the one registered in SetUpTestSuite, or the page could not be
    // made again. No identifier is set here, so a page built directly is left out of the archive;
    // page() below supplies one.
    explicit ListingPage(std::string listingId = {}) : listingId(std::move(listingId)) {
        setRestorationClass("ListingPage");
    }
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override {
        coder.encodeObject(foundation::Value(listingId), "listingId");
    }
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override {
        // Uses the same key as the encoder. A missing entry becomes an empty id instead of an
        // error.
        listingId = coder.decodeStringForKey("listingId").value_or("");
    }
    void applicationFinishedRestoringState() override { finished = true; }
    void didReceiveMemoryWarning() override { ++memoryWarnings; }
    // Records the new size at once but counts the rotation in the completion block. A test can
    // thus tell the start of a rotation from its end.
    void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator& coordinator) override {
        sizes.push_back(size);
        coordinator.animateAlongsideTransition(nullptr,
                                               [this](UIViewControllerTransitionCoordinator&) { ++rotations; });
    }
    unsigned long supportedInterfaceOrientations() const override { return orientations; }
    // Stores old and new vertical size class as a pair, so the test can check the direction of a
    // change and not just that one happened.
    void traitCollectionDidChange(const std::optional<UITraitCollection>& previous) override {
        ASSERT_TRUE(previous.has_value());
        traitChanges.emplace_back(previous->verticalSizeClass, traitCollection().verticalSizeClass);
    }
    std::string listingId;
    std::vector<std::pair<UIUserInterfaceSizeClass, UIUserInterfaceSizeClass>> traitChanges;
    bool finished = false;
    int memoryWarnings = 0;
    int rotations = 0;
    std::vector<CGSize> sizes;
    // Upside down is left out of the mask, which is what makes the driver refuse that rotation in
    // the test below.
    unsigned long orientations = UIInterfaceOrientationMaskAllButUpsideDown;
};

// The application: a navigation controller as the window's root, made at launch.
class ListingAppDelegate : public UIApplicationDelegate {
public:
    explicit ListingAppDelegate(std::shared_ptr<UIWindow> window) : window(std::move(window)) {}
    // The navigation controller has to exist here, before restoration, so that there is something
    // to restore into. Its identifier "root" becomes the first element of its pages' restoration
    // paths.
    bool applicationWillFinishLaunchingWithOptions(UIApplication&, const foundation::Value&) override {
        nav = std::make_shared<UINavigationController>();
        nav->setRestorationIdentifier("root");
        window->setRootViewController(nav);
        return true;
    }
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const foundation::Value&) override {
        // Measured before the fallback page is added, so it shows what restoration alone put on
        // the stack: 2 after a good archive, 0 without one.
        stackAtDidFinish = nav->viewControllers().size();
        if (nav->viewControllers().empty()) nav->setViewControllers({std::make_shared<ListingPage>("start")});
        return true;
    }
    // The save and restore flags are the delegate's answers; a test sets them before launching or
    // backgrounding the application.
    bool applicationShouldSaveApplicationState(UIApplication&, foundation::NSKeyedArchiver&) override { return save; }
    bool applicationShouldRestoreApplicationState(UIApplication&, foundation::NSKeyedUnarchiver&) override {
        return restore;
    }
    // Writes a value of the application's own next to the controllers' state. It is read back into
    // decodedVersion, which starts at 0, so a 7 there can come just from the archive.
    void applicationWillEncodeRestorableState(UIApplication&, foundation::NSKeyedArchiver& coder) override {
        coder.encodeInteger(7, "appVersion");
    }
    void applicationDidDecodeRestorableState(UIApplication&, foundation::NSKeyedUnarchiver& coder) override {
        decodedVersion = coder.decodeIntegerForKey("appVersion");
    }
    void applicationDidReceiveMemoryWarning(UIApplication&) override { ++memoryWarnings; }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
    bool save = true;
    bool restore = true;
    std::size_t stackAtDidFinish = 0;
    std::int64_t decodedVersion = 0;
    int memoryWarnings = 0;
};

class StateRestoration : public UIKitTest {
protected:
    // The registry is not tied to a test or an application object, so registering once for the
    // suite is enough.
    static void SetUpTestSuite() {
        UIViewControllerRegisterRestorationClass(
            "ListingPage", [](const std::vector<std::string>&, foundation::NSKeyedUnarchiver&) -> UIViewControllerPtr {
                // Returns a blank page; the listing id arrives afterwards through
                // decodeRestorableState.
                return std::make_shared<ListingPage>();
            });
    }
    std::shared_ptr<ListingPage> page(const std::string& id, const std::string& listing) {
        auto p = std::make_shared<ListingPage>(listing);
        p->setRestorationIdentifier(id);
        return p;
    }
};

TEST_F(StateRestoration, ARoundTripRebuildsTheNavigationStackFromItsPaths) {
    {
        // This block is the first launch. Its application, delegate and driver are destroyed at
        // the closing brace, so the second launch has the archive as its source.
        auto app = UIApplication::create();
        auto delegate = std::make_shared<ListingAppDelegate>(window);
        app->setDelegate(delegate);
        UIApplicationDriver driver(app);
        ASSERT_TRUE(driver.launch());
        // Replaces the start page with three pages, the last without an identifier, so two are
        // expected to come back.
        delegate->nav->setViewControllers({page("results", "list"), page("listing", "4711"),
                                           std::make_shared<ListingPage>("no identifier: not saved")});
        ASSERT_TRUE(settle());
        // Going to the background is the step that writes the archive.
        ASSERT_TRUE(driver.enterBackground());
        EXPECT_TRUE(app->didSaveRestorableState());
        EXPECT_TRUE(foundation::FileManager::defaultManager().fileExists(UIApplication::restorationArchivePath()));
        // The window is shared by both launches, so the old hierarchy is taken down before the
        // next delegate installs its own.
        window->setRootViewController(nullptr);
        ASSERT_TRUE(settle());
    }
    // The next launch.
    auto app = UIApplication::create();
    auto delegate = std::make_shared<ListingAppDelegate>(window);
    app->setDelegate(delegate);
    UIApplicationDriver driver(app);
    ASSERT_TRUE(driver.launch());
    EXPECT_EQ(delegate->stackAtDidFinish, 2u);  // restored before did-finish-launching
    ASSERT_TRUE(settle());
    const auto& stack = delegate->nav->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    // The cast also shows that the registered class was used to make the pages, and not a plain
    // controller.
    auto results = std::dynamic_pointer_cast<ListingPage>(stack[0]);
    auto listing = std::dynamic_pointer_cast<ListingPage>(stack[1]);
    ASSERT_TRUE(results && listing);
    EXPECT_EQ(results->listingId, "list");
    EXPECT_EQ(listing->listingId, "4711");
    // The path runs from the navigation controller to the page itself; the sibling "results" does
    // not appear in it.
    EXPECT_EQ(listing->restorationPath(), (std::vector<std::string>{"root", "listing"}));
    EXPECT_TRUE(listing->finished);
    EXPECT_TRUE(listing->isAppeared());
    EXPECT_EQ(delegate->decodedVersion, 7);
}

TEST_F(StateRestoration, NothingIsSavedOrRestoredWithoutTheDelegatesConsentAndADamagedArchiveIsDropped) {
    auto app = UIApplication::create();
    auto delegate = std::make_shared<ListingAppDelegate>(window);
    // Set before launch, so the refusal is in force when the application enters the background.
    delegate->save = false;
    app->setDelegate(delegate);
    UIApplicationDriver driver(app);
    ASSERT_TRUE(driver.launch());
    ASSERT_TRUE(driver.enterBackground());
    EXPECT_FALSE(app->didSaveRestorableState());
    EXPECT_FALSE(foundation::FileManager::defaultManager().fileExists(UIApplication::restorationArchivePath()));

    const auto path = UIApplication::restorationArchivePath();
    // Nothing has been saved in this test, so the archive's directory may not exist yet. Its path
    // is the part of the archive's path before the last slash.
    ASSERT_TRUE(foundation::FileManager::defaultManager().createDirectory(path.substr(0, path.rfind('/')), true));
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(path, std::string_view("not an archive")));
    auto next = UIApplication::create();
    // This delegate keeps the default of consenting to restoration, so the damaged contents are
    // what prevents it, not a refusal.
    auto nextDelegate = std::make_shared<ListingAppDelegate>(window);
    next->setDelegate(nextDelegate);
    UIApplicationDriver nextDriver(next);
    ASSERT_TRUE(nextDriver.launch());
    // The launch itself still succeeds, with nothing restored; the delegate then adds its start
    // page as on a first launch.
    EXPECT_EQ(nextDelegate->stackAtDidFinish, 0u);
    // Removing the bad file keeps later launches from running into it again.
    EXPECT_FALSE(foundation::FileManager::defaultManager().fileExists(path));
    ASSERT_TRUE(settle());
}

TEST_F(StateRestoration, MemoryWarningsAndRotationReachTheControllersOnScreen) {
    auto app = UIApplication::create();
    auto delegate = std::make_shared<ListingAppDelegate>(window);
    app->setDelegate(delegate);
    UIApplicationDriver driver(app);
    ASSERT_TRUE(driver.launch());
    ASSERT_TRUE(settle());
    auto start = std::dynamic_pointer_cast<ListingPage>(delegate->nav->topViewController());
    ASSERT_NE(start, nullptr);
    int notifications = 0;
    // Observes warnings posted by this application object. The returned token is kept in a local
    // for the rest of the test.
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(UIApplicationDidReceiveMemoryWarningNotification), app.get(), nullptr,
        [&](const foundation::Notification&) { ++notifications; });
    driver.receiveMemoryWarning();
    // One warning is expected to arrive once by three routes: the delegate, the notification and
    // the page on screen.
    EXPECT_EQ(delegate->memoryWarnings, 1);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(start->memoryWarnings, 1);

    // The top page's mask excludes this orientation, and the refusal must leave no trace: the list
    // of sizes checked next holds the landscape size alone.
    EXPECT_FALSE(driver.rotateToInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::portraitUpsideDown)));
    ASSERT_TRUE(driver.rotateToInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::landscapeLeft)));
    EXPECT_EQ(start->sizes, std::vector<CGSize>{(CGSize{844, 390})});
    EXPECT_EQ(window->bounds().size, (CGSize{844, 390}));
    // The size changes immediately, but the completion block waits for the animation, so the count
    // is 0 before settle() and 1 after it.
    EXPECT_EQ(start->rotations, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(start->rotations, 1);
    EXPECT_EQ(app->statusBarOrientation(), static_cast<long>(UIInterfaceOrientation::landscapeLeft));
    ASSERT_TRUE(driver.rotateToInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::portrait)));
    ASSERT_TRUE(settle());
    EXPECT_EQ(window->bounds().size, (CGSize{390, 844}));
}

TEST_F(StateRestoration, RotatingAPhoneSwapsItsVerticalSizeClassAndAPadStaysRegular) {
    using SC = UIUserInterfaceSizeClass;
    // Holds the size classes expected in landscape and the number of trait callbacks for a full
    // turn there and back: 2 for the phone, one in each direction, and 0 for the pad, whose
    // classes stay the same.
    struct Case {
        UIUserInterfaceIdiom idiom;
        SC landscapeHorizontal, landscapeVertical;
        std::size_t changes;
    };
    for (const Case& c : {Case{UIUserInterfaceIdiom::phone, SC::compact, SC::compact, 2},
                          Case{UIUserInterfaceIdiom::pad, SC::regular, SC::regular, 0}}) {
        SCOPED_TRACE(rawValue(c.idiom));
        // The idiom belongs to the shared device object, so it is set before the application is
        // built and put back after the loop.
        UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto app = UIApplication::create();
        auto delegate = std::make_shared<ListingAppDelegate>(window);
        app->setDelegate(delegate);
        UIApplicationDriver driver(app);
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(settle());
        auto page = std::dynamic_pointer_cast<ListingPage>(delegate->nav->topViewController());
        ASSERT_NE(page, nullptr);
        const auto upright = page->traitCollection();
        EXPECT_EQ(upright.verticalSizeClass, SC::regular);

        ASSERT_TRUE(driver.rotateToInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::landscapeLeft)));
        // The traits change with the new size, before the rotation's animation ends.
        EXPECT_EQ(page->traitCollection().horizontalSizeClass, c.landscapeHorizontal);
        EXPECT_EQ(page->traitCollection().verticalSizeClass, c.landscapeVertical);
        // The container must change along with its page, not just the controller on top.
        EXPECT_EQ(delegate->nav->traitCollection().verticalSizeClass, c.landscapeVertical);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(driver.rotateToInterfaceOrientation(static_cast<long>(UIInterfaceOrientation::portrait)));
        ASSERT_TRUE(settle());
        EXPECT_EQ(page->traitCollection(), upright);
        EXPECT_EQ(page->traitChanges.size(), c.changes);
        // The pad case expects an empty list, so the entries are read just when two are expected.
        if (c.changes == 2) {
            EXPECT_EQ(page->traitChanges[0], std::make_pair(SC::regular, SC::compact));
            EXPECT_EQ(page->traitChanges[1], std::make_pair(SC::compact, SC::regular));
        }
        // Clears the window, so the next idiom starts without controllers from this one.
        window->setRootViewController(nullptr);
        ASSERT_TRUE(settle());
    }
    // Other tests share the device object and would otherwise run with the pad idiom left by the
    // last case.
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
}

}  // namespace
