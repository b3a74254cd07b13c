// A small application the host tests drive as a person would: a tab bar with a
// navigation controller over a table of listings, a listing page with a note
// field, a switch and a save button that shows an alert, and a second tab
// with a badge, a segmented control and a summary that arrives two seconds
// after the tab first shows. Deep links "demo://listing/N" open a listing; a
// notification arriving in front adds one to the badge; Refresh loads the
// summary from the address in QUELMO_DEMO_WATCHLIST_URL; the watchlist names
// the preferred language, and the device as the application found it at
// launch: its locale, its system version and the Open Sans faces registered.

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/UIKitHost/UIApplicationMain.hpp"
#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"

namespace {

using namespace uikit;

// Holds the page for one listing. DemoListingsController::open makes a new one for each push,
// whether a row was tapped or a deep link came in, so the note and the switch start afresh each
// time. The number is fixed at construction and feeds both the title and the heading.
class DemoListingController : public UIViewController {
public:
    explicit DemoListingController(long number) : number_(number) { setTitle("Listing " + std::to_string(number)); }

    // Lays the page out with fixed frames on a 390 by 844 root. note_ and notify_ stay null until
    // this has run; save() can rely on note_ because the button that calls it is made here too.
    void loadView() override {
        auto root = UIView::create({0, 0, 390, 844});
        root->setBackgroundColor(UIColor::whiteColor());
        auto heading = UILabel::create({16, 110, 358, 30});
        heading->setText("Apartment " + std::to_string(number_));
        heading->setFont(UIFont::boldSystemFontOfSize(22));
        // The setter replaces the whole set of traits, so static text has to be named again beside
        // the header trait.
        heading->setAccessibilityTraits(UIAccessibilityTraitStaticText | UIAccessibilityTraitHeader);
        root->addSubview(heading);
        note_ = UITextField::create({16, 160, 358, 34});
        note_->setPlaceholder(std::string("Note"));
        root->addSubview(note_);
        auto notifyLabel = UILabel::create({16, 214, 250, 31});
        notifyLabel->setText(std::string("Notify me"));
        root->addSubview(notifyLabel);
        notify_ = std::make_shared<UISwitch>();
        notify_->setFrame({310, 214, 51, 31});
        // The words beside the switch belong to a separate label, so the switch needs the same
        // words as its own accessibility label to be found by them.
        notify_->setAccessibilityLabel(std::string("Notify me"));
        root->addSubview(notify_);
        auto save = UIButton::buttonWithType(UIButtonType::system);
        save->setTitle(std::string("Save"), UIControlStateNormal);
        save->setFrame({16, 270, 120, 44});
        // shared_from_this needs a controller already owned by a shared_ptr, which holds here
        // because open() uses make_shared. The same line in the constructor would throw.
        save->addTarget(std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
                        selector<&DemoListingController::save>("save"), UIControlEventTouchUpInside);
        root->addSubview(save);
        setView(root);
    }

    // Reads the note at the moment of the tap and stores nothing. A field without text gives the
    // message "Note: " with nothing after it; "Call back" gives "Note: Call back".
    void save() {
        auto alert = UIAlertController::alertControllerWithTitle(
            std::string("Saved"), "Note: " + note_->text().value_or(""), UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::actionWithTitle(std::string("OK"), UIAlertActionStyle::defaultStyle, nullptr));
        present(alert, true);
    }

private:
    long number_;
    std::shared_ptr<UITextField> note_;
    std::shared_ptr<UISwitch> notify_;
};

// Serves as both data source and delegate of its table. Rows count from 0 and listings from 1, so
// the cell text and the selection each add one and must go on agreeing.
class DemoListingsController : public UITableViewController {
public:
    DemoListingsController() { setTitle(std::string("Listings")); }

    // This limits the table, not the listings that can be opened: a deep link to listing 120 still
    // gets its page.
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 50; }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& indexPath) override {
        // A new cell is made for each request instead of a reused one, so the label below is added
        // to an empty cell. With reuse, labels would pile up on top of each other.
        auto cell = std::make_shared<UITableViewCell>("listing");
        cell->setFrame({0, 0, table.bounds().width(), 44});
        auto label = UILabel::create({16, 0, table.bounds().width() - 32, 44});
        // The width is taken from the table as the cell is made, 390 giving a label of 358. The
        // flexible width lets the label follow if the cell is resized later.
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        label->setText("Listing " + std::to_string(indexPath.row + 1));
        cell->addSubview(label);
        return cell;
    }

    void tableViewDidSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) override {
        // Deselecting before the push leaves no row highlighted when the user comes back.
        table.deselectRow(indexPath, true);
        open(indexPath.row + 1);
    }

    // Public because the application delegate calls it for deep links as well as the row selection
    // above. Outside a navigation controller it does nothing.
    void open(long number) {
        if (auto navigation = navigationController())
            navigation->pushViewController(std::make_shared<DemoListingController>(number), true);
    }
};

// summary_ is the part that changes: it starts as "Loading" and is rewritten by refresh() and by
// the block that viewDidAppear schedules. Delayed writes hold the label weakly and run on the main
// queue.
class DemoWatchlistController : public UIViewController {
public:
    explicit DemoWatchlistController(std::string device) : device_(std::move(device)) {
        setTitle(std::string("Watchlist"));
        // The tab item is filled in here and not in loadView, since the tab bar shows it before
        // this tab's view has been loaded. The badge is text; DemoNotificationBadge reads "3" back
        // as a number to add to it.
        tabBarItem()->setTitle(std::string("Watchlist"));
        tabBarItem()->setBadgeValue(std::string("3"));
    }

    void loadView() override {
        auto root = UIView::create({0, 0, 390, 844});
        root->setBackgroundColor(UIColor::whiteColor());
        auto display = UISegmentedControl::create({"List", "Map"});
        display->setFrame({16, 110, 200, 32});
        // A segmented control in UIKit starts with no segment selected, so the first one is chosen
        // explicitly.
        display->setSelectedSegmentIndex(0);
        root->addSubview(display);
        summary_ = UILabel::create({16, 160, 358, 30});
        summary_->setText(std::string("Loading"));
        root->addSubview(summary_);
        auto refresh = UIButton::buttonWithType(UIButtonType::system);
        refresh->setTitle(std::string("Refresh"), UIControlStateNormal);
        refresh->setFrame({16, 210, 120, 44});
        refresh->addTarget(std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
                           selector<&DemoWatchlistController::refresh>("refresh"), UIControlEventTouchUpInside);
        root->addSubview(refresh);
        auto language = UILabel::create({16, 270, 358, 30});
        auto preferred = foundation::Locale::preferredLanguages();
        // The list is in order of preference, so its front is the language wanted. The check comes
        // first because front() on an empty list is undefined.
        language->setText("Language: " + (preferred.empty() ? std::string("none") : preferred.front()));
        root->addSubview(language);
        auto device = UILabel::create({16, 310, 358, 60});
        // Zero means no limit on lines, so a long device text wraps inside the 60 points of
        // height.
        device->setNumberOfLines(0);
        device->setFont(UIFont::systemFontOfSize(14));
        device->setText(device_);
        root->addSubview(device);
        setView(root);
    }

    // Fetches the summary in three steps: the address from the environment, the body in a data
    // task, the text on the main queue. The response object is ignored, so whatever body arrives
    // without an error becomes the summary.
    void refresh() {
        auto address = foundation::ProcessInfo::processInfo().environmentValue("QUELMO_DEMO_WATCHLIST_URL");
        // An unset variable and an address that does not parse both leave url empty and so share
        // the message below.
        auto url = address ? foundation::URL::create(*address) : std::nullopt;
        if (!url) {
            summary_->setText(std::string("No watchlist address"));
            return;
        }
        // Weak, so a request still under way does not keep the label alive; if the label has gone
        // by then, the text is dropped.
        std::weak_ptr<UILabel> summary = summary_;
        foundation::URLSession::shared()
            ->dataTask(*url,
                       [summary](std::optional<foundation::Data> data, std::shared_ptr<const foundation::URLResponse>,
                                 foundation::ErrorPtr error) {
                           // The length is passed because the bytes need not end in a zero. The
                           // condition covers both operands of ||, so data is read only when there
                           // is no error and data is present.
                           std::string text = error || !data ? std::string("Could not refresh")
                                                             : std::string(data->chars(), data->count());
                           // Views may be changed on the main queue only, and a session's
                           // completion can run elsewhere. The text is captured by value because
                           // data ends with the completion.
                           foundation::DispatchQueue::main()->async([summary, text] {
                               if (auto label = summary.lock()) label->setText(text);
                           });
                       })
            ->resume();
    }

    void viewDidAppear(bool animated) override {
        UIViewController::viewDidAppear(animated);
        // The view appears again each time the user returns to the tab; this keeps the delayed
        // summary to a single scheduling.
        if (loading_) return;
        loading_ = true;
        std::weak_ptr<UILabel> summary = summary_;
        foundation::DispatchQueue::main()->asyncAfter(2, [summary] {
            if (auto label = summary.lock()) label->setText(std::string("3 saved listings"));
        });
    }

private:
    std::string device_;
    std::shared_ptr<UILabel> summary_;
    // Means that the delayed summary has been scheduled. It stays true after the text has arrived.
    bool loading_ = false;
};

/// The device as the application finds it when it launches, before it looks up any font itself.
std::string demoDeviceAtLaunch() {
    std::string faces;
    for (const char* name : {"OpenSans-Light", "OpenSans-Regular", "OpenSans-Semibold", "OpenSans-Bold"}) {
        // A space goes in front of each name but the first. Wrapping name in std::string makes the
        // + join text, which two character pointers could not do.
        if (coretext::registeredFace(name)) faces += (faces.empty() ? "" : " ") + std::string(name);
    }
    return foundation::Locale::current().identifier() + ", " +
           foundation::ProcessInfo::processInfo().operatingSystemVersionString() +
           ", fonts: " + (faces.empty() ? std::string("none") : faces);
}

/// Counts notifications that arrive while the application is in front on the watchlist's badge.
class DemoNotificationBadge : public usernotifications::UNUserNotificationCenterDelegate {
public:
    // Shares ownership of the watchlist, so its tab item can be reached for as long as this object
    // lives.
    explicit DemoNotificationBadge(std::shared_ptr<UIViewController> watchlist) : watchlist_(std::move(watchlist)) {}

    // Reads the badge text, adds one, asks the tab bar for a new layout and then answers. The
    // completion has to be called, since it decides how the notification is presented.
    void userNotificationCenterWillPresent(
        const std::shared_ptr<usernotifications::UNUserNotificationCenter>&, const usernotifications::UNNotification&,
        foundation::UniqueFunction<void(usernotifications::UNNotificationPresentationOptions)> completion) override {
        auto item = watchlist_->tabBarItem();
        const auto shown = item->badgeValue().value_or("0");
        long count = 0;
        // On text that is not a number from_chars leaves count at 0. So "3" becomes "4", while a
        // missing badge, read as "0", becomes "1".
        std::from_chars(shown.data(), shown.data() + shown.size(), count);
        item->setBadgeValue(std::to_string(count + 1));
        if (auto tabs = watchlist_->tabBarController()) tabs->tabBar()->setNeedsLayout();
        completion(usernotifications::UNNotificationPresentationOptionBanner);
    }

private:
    std::shared_ptr<UIViewController> watchlist_;
};

// Owns the window, the tabs, the listings and the badge counter through its members, so they
// outlive the launch method that makes them. tabs_ and listings_ are also what a deep link works
// on, so launching has to come first.
class DemoAppDelegate : public foundation::NSObject, public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const foundation::Value&) override {
        // A console line of the program's own, as libraries print them: the log's, not the screen's.
        std::puts("demo: launched");
        // Taken before any controller or view is made, so nothing built below can affect what it
        // reports.
        const auto device = demoDeviceAtLaunch();
        listings_ = std::make_shared<DemoListingsController>();
        auto navigation = UINavigationController::create(listings_);
        // Set on the navigation controller, which is what the tab bar holds: the tab reads
        // "Search" while the page inside is titled "Listings".
        navigation->tabBarItem()->setTitle(std::string("Search"));
        auto watchlist = std::make_shared<DemoWatchlistController>(device);
        badge_ = std::make_shared<DemoNotificationBadge>(watchlist);
        auto center = usernotifications::UNUserNotificationCenter::currentNotificationCenter();
        center->setDelegate(badge_);
        center->requestAuthorization(
            usernotifications::UNAuthorizationOptionAlert | usernotifications::UNAuthorizationOptionBadge,
            [](bool, foundation::ErrorPtr) {});
        tabs_ = std::make_shared<UITabBarController>();
        // The order fixes the tab indexes; applicationOpenURL selects index 0 expecting the
        // listings there.
        tabs_->setViewControllers({navigation, watchlist});
        window_ = UIWindow::create();
        window_->setRootViewController(tabs_);
        window_->makeKeyAndVisible();
        return true;
    }

    bool applicationOpenURL(UIApplication&, const foundation::URL& url, const foundation::Value::Dictionary&) override {
        constexpr std::string_view prefix = "demo://listing/";
        const auto address = url.absoluteString();
        // rfind with position 0 can match only at the start, so this tests for the prefix without
        // searching the rest.
        if (address.rfind(prefix, 0) != 0) return false;
        long number = 0;
        const char* digits = address.data() + prefix.size();
        const char* end = address.data() + address.size();
        auto [stop, error] = std::from_chars(digits, end, number);
        // The whole remainder must be a number from 1 up. "12a" stops before the end, an empty
        // remainder or one too large for long sets error, and "0" and "-3" fall below 1.
        if (error != std::errc() || stop != end || number < 1) return false;
        // The tab is brought forward first so that the push happens on the visible one. The page
        // goes on top of whatever is already open there.
        tabs_->setSelectedIndex(0);
        listings_->open(number);
        return true;
    }

private:
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UITabBarController> tabs_;
    std::shared_ptr<DemoListingsController> listings_;
    std::shared_ptr<DemoNotificationBadge> badge_;
};

}  // namespace

int main(int argc, char* argv[]) {
    // The delegate is named by string in the next call, so the class must be registered before it
    // and under exactly the same name.
    foundation::ClassRegistry::shared().registerClass<DemoAppDelegate>("DemoAppDelegate");
    return uikithost::UIApplicationMain(argc, argv, std::nullopt, std::string("DemoAppDelegate"));
}
