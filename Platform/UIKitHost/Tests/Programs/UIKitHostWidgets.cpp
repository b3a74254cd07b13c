// Small screens the host tests drive one at a time, each showing one way of
// addressing what is on a screen; QUELMO_WIDGETS_SCREEN names the screen:
// - "order": a filter field, two buttons added trailing one first, and a list
//   with a table header, section headers and footers and a table footer, whose
//   rows come back from reuse in another order when the filter changes;
// - "declarative": a hosted declarative view with a text, a button, a toggle,
//   an image and a field;
// - "picker": two wheels (rooms and floor), with the last choice a user made;
// - "pages": a page view controller of three pages, the middle one a picture
//   without a label, and a gallery (a paging scroll view) of four pictures;
// - "web": a web page with two links, the one followed named below it;
// - "gestures": a canvas that reports where a drag went and how a pinch scaled;
// - "keyboard": a field whose keyboard has an accessory bar;
// - "planted": a white title on a white background, a fault the screen audit finds;
// - "logs": a screen that writes to the system log and to UIKit's log when it
//   appears.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPageViewController.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/UIKitHost/UIApplicationMain.hpp"
#include "Platform/WebKit/WKWebView.hpp"

namespace {

using namespace uikit;

// Gives most screens here their root view. The size matches the fixed frames the screens use, and
// the background is the system colour, so a screen that depends on one exact colour has to make
// its own root.
std::shared_ptr<UIView> widgetsRoot() {
    auto root = UIView::create({0, 0, 390, 844});
    root->setBackgroundColor(UIColor::systemBackgroundColor());
    return root;
}

// Takes the text by value so that a temporary string can be moved into the label.
std::shared_ptr<UILabel> widgetsLabel(CGRect frame, std::string text) {
    auto label = UILabel::create(frame);
    label->setText(std::move(text));
    return label;
}

// Gives a controller in the form that controls and gesture recognizers take as a target. The
// controller must already be owned by a shared_ptr, so this belongs in loadView and not in a
// constructor.
std::shared_ptr<foundation::NSObject> widgetsTarget(UIViewController& controller) {
    return std::static_pointer_cast<foundation::NSObject>(controller.shared_from_this());
}

// ---- order ----

class WidgetsOrderController : public UIViewController, public UITableViewDataSource, public UITextFieldDelegate {
public:
    WidgetsOrderController() { setTitle(std::string("Searches")); }

    void loadView() override {
        auto root = widgetsRoot();
        // Added in the order a builder might: the list first, the trailing button before the leading one.
        table_ = std::make_shared<UITableView>(CGRect{0, 210, 390, 560}, UITableViewStyle::grouped);
        // shared_from_this gives the controller's type, and the data source is another base of the
        // same object. Only a dynamic cast can cross between the two, and the result shares
        // ownership with the original.
        table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(shared_from_this()));
        table_->setTableFooterView(widgetsLabel({16, 0, 358, 40}, "Tip: swipe a search to delete it"));
        table_->setTableHeaderView(widgetsLabel({16, 0, 358, 40}, "Saved searches"));
        root->addSubview(table_);
        // The loop follows the order of the vector, so "Next" at x 250 is added before "Back" at x
        // 16. The order of subviews therefore runs against the order in which they are read on
        // screen.
        for (const auto& [title, x] : std::vector<std::pair<std::string, CGFloat>>{{"Next", 250}, {"Back", 16}}) {
            auto button = UIButton::buttonWithType(UIButtonType::system);
            button->setTitle(title, UIControlStateNormal);
            button->setFrame({x, 150, 120, 44});
            root->addSubview(button);
        }
        filter_ = UITextField::create({16, 100, 358, 40});
        filter_->setPlaceholder(std::string("Filter"));
        filter_->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(shared_from_this()));
        // Editing changed is sent as the text changes, so the list narrows while the user types
        // and not just when editing ends.
        filter_->addTarget(widgetsTarget(*this), selector<&WidgetsOrderController::filterChanged>("filterChanged"),
                           UIControlEventEditingChanged);
        root->addSubview(filter_);
        setView(root);
    }

    // The text has to be stored before the reload, because the table's questions about rows are
    // answered from filterText_.
    void filterChanged() {
        filterText_ = filter_->text().value_or("");
        table_->reloadData();
    }
    // Giving up first responder puts the keyboard away. Returning false tells the field not to
    // carry out its own handling of the return key.
    bool textFieldShouldReturn(UITextField& field) override {
        field.resignFirstResponder();
        return false;
    }

    // Both sections remain when the filter empties one of them: its header stays and its footer
    // reads "0 searches".
    long numberOfSectionsInTableView(UITableView&) override { return 2; }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override {
        return static_cast<long>(rows(section).size());
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long section) override {
        return std::string(section == 0 ? "Rent" : "Buy");
    }
    // Counts the rows left by the filter, not all of them. With "Loft" typed, Rent says "1
    // searches" and Buy "0 searches".
    std::optional<std::string> tableViewTitleForFooterInSection(UITableView&, long section) override {
        return std::to_string(rows(section).size()) + " searches";
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& indexPath) override {
        // The identifier asked for here must equal the one given to a new cell below, or cells
        // would not be found for reuse.
        auto cell = table.dequeueReusableCell("search");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "search");
        // Set on every pass, because a reused cell still shows its former row. The index is in
        // range as long as the table was reloaded after the last change of filterText_, which
        // filterChanged sees to.
        cell->textLabel()->setText(rows(indexPath.section)[static_cast<std::size_t>(indexPath.row)]);
        return cell;
    }

private:
    // Builds the filtered list anew on each call, so counts, footers and cells agree without a
    // stored copy. The match is case-sensitive and may fall anywhere in the row: "Bela" keeps two
    // rows under Rent and one under Buy, and "bela" keeps none.
    std::vector<std::string> rows(long section) const {
        std::vector<std::string> all =
            section == 0 ? std::vector<std::string>{"Flat in Belasco", "Loft in Belaun", "Studio in Belino"}
                         : std::vector<std::string>{"House in Belasco", "Villa in Belignac"};
        std::vector<std::string> shown;
        for (const auto& row : all) {
            if (filterText_.empty() || row.find(filterText_) != std::string::npos) shown.push_back(row);
        }
        return shown;
    }

    std::shared_ptr<UITableView> table_;
    std::shared_ptr<UITextField> filter_;
    // Empty means no filter, so all rows show before anything is typed.
    std::string filterText_;
};

// ---- declarative ----

struct WidgetsDeclarativeView {
    declarativeui::State<bool> alerts{true};
    declarativeui::State<std::string> name{std::string()};
    declarativeui::State<int> taps{0};
    // Ties the three states by reference for the declarative layer. A state added to this view
    // belongs in this tuple as well.
    auto dynamicProperties() { return std::tie(alerts, name, taps); }
    declarativeui::AnyView body() const {
        using namespace declarativeui;
        // The button's action outlives this call, so it captures a copy of the state instead of
        // this. The copy has to refer to the same stored count for a tap to show in the title.
        auto taps = this->taps;
        // The first line is derived from what the field binds: an empty name reads "Alerts for
        // nobody", and typing "Ann" turns it into "Alerts for Ann". The toggle and the field write
        // through bindings, the button through set().
        return VStack({
                          TextVerbatim("Alerts for " + (name.get().empty() ? std::string("nobody") : name.get())),
                          ImageSystemName("star.fill").accessibilityLabel("Favourite"),
                          Toggle(TextVerbatim("New listings"), alerts.binding()),
                          TextField("Name", name.binding()),
                          Button(TextVerbatim("Tapped " + std::to_string(taps.get())),
                                 [taps] { taps.set(taps.get() + 1); }),
                      })
            .padding(16);
    }
};

// ---- picker ----

class WidgetsPickerController : public UIViewController, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    WidgetsPickerController() { setTitle(std::string("Rooms")); }

    void loadView() override {
        auto root = widgetsRoot();
        picker_ = UIPickerView::create({0, 120, 390, 216});
        picker_->setAccessibilityLabel(std::string("Rooms"));
        // Data source and delegate are separate bases of this controller, each reached by its own
        // dynamic cast. The first gives the counts of wheels and rows, the second the titles and
        // the reaction to a choice.
        picker_->setDataSource(std::dynamic_pointer_cast<UIPickerViewDataSource>(shared_from_this()));
        picker_->setDelegate(std::dynamic_pointer_cast<UIPickerViewDelegate>(shared_from_this()));
        root->addSubview(picker_);
        chosen_ = widgetsLabel({16, 360, 358, 30}, "Chosen: nothing");
        root->addSubview(chosen_);
        setView(root);
    }

    long numberOfComponentsInPickerView(UIPickerView&) override { return 2; }
    // Twelve rows of rooms and eight of floors. The floors run from "ground floor" at row 0 to
    // "floor 7" at row 7.
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) override { return component == 0 ? 12 : 8; }
    // The two wheels count differently. Row 3 is "4 rooms" on the first, which starts at one, but
    // "floor 3" on the second, where row 0 is the ground floor.
    std::optional<std::string> pickerViewTitleForRow(UIPickerView&, long row, long component) override {
        if (component == 0) return std::to_string(row + 1) + " rooms";
        return row == 0 ? std::string("ground floor") : "floor " + std::to_string(row);
    }
    // Takes the text from the same method that titles the wheels, so the report matches the row
    // word for word. It names just the wheel that moved last: choosing a floor replaces the rooms
    // shown before.
    void pickerViewDidSelectRow(UIPickerView& picker, long row, long component) override {
        chosen_->setText("Chosen: " + pickerViewTitleForRow(picker, row, component).value_or("?"));
    }

private:
    std::shared_ptr<UIPickerView> picker_;
    std::shared_ptr<UILabel> chosen_;
};

// ---- pages ----

UIImagePtr widgetsPicture(const UIColor& colour) {
    // A tiny picture is enough, as the image views scale it up. At four bytes a pixel the buffer
    // comes to 12 * 8 * 4 = 384 bytes, and its length must match the size passed to create.
    constexpr std::size_t width = 12, height = 8;
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < width * height; ++i) {
        // Channels run from 0 to 1 and are rounded to the nearest byte: 0.5 gives 127.5 and so
        // 128, where a bare cast would cut it to 127.
        for (auto channel : {colour.red(), colour.green(), colour.blue()})
            rgba.push_back(static_cast<std::uint8_t>(std::lround(channel * 255)));
        // The fourth byte is alpha, fully opaque whatever alpha the colour has.
        rgba.push_back(255);
    }
    return UIImage::create(width, height, std::move(rgba));
}

// Its number is what identifies a page: WidgetsPagesController reads it back to find the
// neighbours and to report the page shown.
class WidgetsPageController : public UIViewController {
public:
    explicit WidgetsPageController(long number) : number_(number) {}
    long number() const { return number_; }
    void loadView() override {
        auto root = widgetsRoot();
        if (number_ == 2) {
            // A picture alone: nothing on it is an element, and the page still turns.
            auto picture = UIImageView::create(widgetsPicture(UIColor::systemOrangeColor()));
            picture->setFrame({16, 16, 358, 200});
            // Filling 358 by 200 from 12 by 8 scales by 358 / 12, about 29.8, which makes the
            // picture about 239 high. The overflow is why clipping is turned on.
            picture->setContentMode(UIViewContentMode::scaleAspectFill);
            picture->setClipsToBounds(true);
            root->addSubview(picture);
        } else {
            root->addSubview(widgetsLabel({16, 16, 358, 30}, "Page " + std::to_string(number_)));
        }
        setView(root);
    }

private:
    long number_;
};

// Holds two pagers that work independently: a page view controller, which asks this class for
// neighbouring pages and reports finished turns to it, and a scroll view, whose four pictures are
// all laid out at once.
class WidgetsPagesController : public UIViewController,
                               public UIPageViewControllerDataSource,
                               public UIPageViewControllerDelegate,
                               public UIScrollViewDelegate {
public:
    WidgetsPagesController() { setTitle(std::string("Pages")); }

    void loadView() override {
        auto root = widgetsRoot();
        pages_ = std::make_shared<UIPageViewController>();
        pages_->setDataSource(std::dynamic_pointer_cast<UIPageViewControllerDataSource>(shared_from_this()));
        pages_->setDelegate(std::dynamic_pointer_cast<UIPageViewControllerDelegate>(shared_from_this()));
        // The first page is set by hand and without animation; the data source then supplies the
        // others from it. The label below starts with its own "Showing page 1" for the same
        // reason, as no finished turn has been reported yet.
        pages_->setViewControllers({page(1)}, UIPageViewControllerNavigationDirection::forward, false);
        // The containment steps go in this order: adopt the child, add its view, then tell it that
        // the move is done. addChild does not send that last message itself.
        addChild(pages_);
        pages_->view()->setFrame({0, 100, 390, 260});
        root->addSubview(pages_->view());
        pages_->didMoveToParentViewController(sharedController());
        shown_ = widgetsLabel({16, 370, 358, 30}, "Showing page 1");
        root->addSubview(shown_);

        gallery_ = UIScrollView::create({0, 420, 390, 200});
        gallery_->setPagingEnabled(true);
        // Four pages of 390, the width of the scroll view, make 1560. The factor must follow the
        // number of colours below, or pictures would lie out of reach or an empty page would
        // appear.
        gallery_->setContentSize({390 * 4, 200});
        gallery_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(shared_from_this()));
        const std::vector<UIColor> colours{UIColor::systemRedColor(), UIColor::systemGreenColor(),
                                           UIColor::systemBlueColor(), UIColor::systemGrayColor()};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            auto picture = UIImageView::create(widgetsPicture(colours[i]));
            // Each picture sits 16 points inside its own page: the third, with i = 2, starts at
            // 780 + 16 = 796 and ends at 1154, 16 short of the next page.
            picture->setFrame({390.0 * static_cast<CGFloat>(i) + 16, 0, 358, 200});
            picture->setContentMode(UIViewContentMode::scaleAspectFill);
            picture->setClipsToBounds(true);
            gallery_->addSubview(picture);
        }
        root->addSubview(gallery_);
        setView(root);
    }

    // Null before page 1 is what ends the paging there. The cast relies on pages_ holding nothing
    // but pages made by page().
    UIViewControllerPtr pageViewControllerViewControllerBefore(UIPageViewController&,
                                                               const UIViewControllerPtr& shown) override {
        auto number = std::static_pointer_cast<WidgetsPageController>(shown)->number();
        return number > 1 ? page(number - 1) : nullptr;
    }
    UIViewControllerPtr pageViewControllerViewControllerAfter(UIPageViewController&,
                                                              const UIViewControllerPtr& shown) override {
        auto number = std::static_pointer_cast<WidgetsPageController>(shown)->number();
        // Page 3 is the last. From page 1 this gives page 2, the picture without a label.
        return number < 3 ? page(number + 1) : nullptr;
    }
    void pageViewControllerDidFinishAnimating(UIPageViewController& pages, bool,
                                              const std::vector<UIViewControllerPtr>&, bool completed) override {
        // A turn that the user lets spring back arrives with completed false; the label then keeps
        // its page. The check for an empty list protects the front() below.
        if (!completed || pages.viewControllers().empty()) return;
        auto number = std::static_pointer_cast<WidgetsPageController>(pages.viewControllers().front())->number();
        shown_->setText("Showing page " + std::to_string(number));
    }

private:
    // Makes a new controller on every call, so two controllers for the same page are different
    // objects and have to be compared by number.
    std::shared_ptr<WidgetsPageController> page(long number) { return std::make_shared<WidgetsPageController>(number); }

    std::shared_ptr<UIPageViewController> pages_;
    std::shared_ptr<UILabel> shown_;
    std::shared_ptr<UIScrollView> gallery_;
};

// ---- web ----

class WidgetsWebController : public UIViewController, public webkit::WKNavigationDelegate {
public:
    WidgetsWebController() { setTitle(std::string("Terms")); }

    void loadView() override {
        auto root = widgetsRoot();
        web_ = webkit::WKWebView::create({0, 100, 390, 400});
        // Set before the HTML is loaded, so that the delegate is also asked about that first
        // navigation.
        web_->setNavigationDelegate(std::dynamic_pointer_cast<webkit::WKNavigationDelegate>(shared_from_this()));
        root->addSubview(web_);
        followed_ = widgetsLabel({16, 520, 358, 30}, "Followed: nothing");
        root->addSubview(followed_);
        setView(root);
        // Loading comes last, after the label that the policy method writes to has been made. The
        // links in the page are relative and resolve against the base address given as the second
        // argument.
        web_->loadHTMLString(
            "<html><head><title>Terms</title><style>p { color: red; }</style></head><body>"
            "<h1>Terms &amp; privacy</h1>"
            "<p>Read the <a id=\"terms\" href=\"/terms\">general terms</a> and the "
            "<a id=\"privacy\" href=\"/privacy\">privacy policy</a> before you go on.</p>"
            "<ul><li>No spam</li></ul></body></html>",
            foundation::URL::create("http://127.0.0.1:9/start"));
    }

    // The application opens followed links itself, as its browser screen does.
    void webViewDecidePolicyForNavigationAction(
        webkit::WKWebView&, const webkit::WKNavigationAction& action,
        foundation::UniqueFunction<void(webkit::WKNavigationActionPolicy)> decide) override {
        // Followed links are the one kind held back. The load of the HTML itself also passes
        // through here and needs the allow at the end, or no page would show.
        if (action.navigationType == webkit::WKNavigationType::linkActivated) {
            followed_->setText("Followed: " + action.request.url()->path());
            // Cancelling leaves the page as it is, so the other link can still be tapped. The
            // return keeps decide from being called a second time; each navigation gets exactly
            // one answer.
            decide(webkit::WKNavigationActionPolicy::cancel);
            return;
        }
        decide(webkit::WKNavigationActionPolicy::allow);
    }

private:
    std::shared_ptr<webkit::WKWebView> web_;
    std::shared_ptr<UILabel> followed_;
};

// ---- gestures ----

std::string widgetsNumber(CGFloat value) {
    char text[32];
    // Rounds to two decimals, and %g then drops trailing zeros: 3.14159 gives "3.14" and 100 gives
    // "100". %g writes at most six significant digits, so the buffer has ample room.
    std::snprintf(text, sizeof text, "%g", std::round(value * 100) / 100);
    return text;
}

std::string widgetsPoint(CGPoint point) { return widgetsNumber(point.x) + "," + widgetsNumber(point.y); }

/// Knows when a finger came down on it.
class WidgetsCanvas : public UIView {
public:
    using UIView::UIView;
    // The time is noted before the event goes on to the base class. held() reads the same clock,
    // so the difference is a span in seconds.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override {
        down_ = foundation::Clock::current().now().timeIntervalSinceReferenceDate;
        UIView::touchesBegan(touches, event);
    }
    /// Seconds since the finger came down.
    double held() const { return foundation::Clock::current().now().timeIntervalSinceReferenceDate - down_; }

private:
    // Holds no meaningful time until a touch has arrived. The controller reads held() only when a
    // gesture ends, which a touch has to precede.
    double down_ = 0;
};

class WidgetsGesturesController : public UIViewController {
public:
    WidgetsGesturesController() { setTitle(std::string("Canvas")); }

    void loadView() override {
        auto root = widgetsRoot();
        canvas_ = std::make_shared<WidgetsCanvas>(CGRect{20, 120, 300, 300});
        canvas_->setBackgroundColor(UIColor(0.9, 0.9, 0.95, 1));
        // A plain view is not an accessibility element by default; without this the label on the
        // next line would not make the canvas addressable.
        canvas_->setIsAccessibilityElement(true);
        canvas_->setAccessibilityLabel(std::string("Canvas"));
        auto pan = std::make_shared<UIPanGestureRecognizer>(widgetsTarget(*this),
                                                            selector<&WidgetsGesturesController::panned>("panned:"));
        canvas_->addGestureRecognizer(pan);
        auto pinch = std::make_shared<UIPinchGestureRecognizer>(
            widgetsTarget(*this), selector<&WidgetsGesturesController::pinched>("pinched:"));
        canvas_->addGestureRecognizer(pinch);
        root->addSubview(canvas_);
        report_ = widgetsLabel({16, 440, 358, 60}, "Nothing yet");
        report_->setNumberOfLines(0);
        root->addSubview(report_);
        setView(root);
    }

    // Called on each change of the recognizer's state. The start is stored, points are gathered
    // while the finger moves, and the end works out the turning point and writes the report.
    void panned(UIPanGestureRecognizer* pan) {
        if (!pan) return;
        auto here = pan->locationInView(canvas_);
        if (pan->state() == UIGestureRecognizerState::began) {
            start_ = here;
            // The turning point begins as the start, so a drag that ends without any change in
            // between reports its start.
            corner_ = here;
            return;
        }
        if (pan->state() == UIGestureRecognizerState::changed) {
            points_.push_back(here);
            return;
        }
        if (pan->state() != UIGestureRecognizerState::ended) return;
        // The point farthest from the straight line between the ends: where a path turned.
        CGFloat farthest = -1;
        for (const auto& p : points_) {
            auto dx = here.x - start_.x, dy = here.y - start_.y;
            auto length = std::hypot(dx, dy);
            // The cross product of the line and the point, divided by the line's length, is the
            // distance from it. From 0,0 to 100,0 with a point at 50,40 that is |0 * 50 - 100 *
            // 40| / 100 = 40. When the drag ends where it began the length is 0, and the distance
            // is set to 0 to avoid the division.
            auto distance = length > 0 ? std::abs(dy * (p.x - start_.x) - dx * (p.y - start_.y)) / length : 0;
            // Beginning at -1 lets a distance of 0 count, so a perfectly straight drag reports its
            // first gathered point. The strict comparison keeps the earliest of equal points.
            if (distance > farthest) {
                farthest = distance;
                corner_ = p;
            }
        }
        // Emptied after use, so the next drag is not measured against these points.
        points_.clear();
        auto moved = pan->translationInView(canvas_);
        report_->setText("pan ended at " + widgetsPoint(here) + " moved " + widgetsPoint(moved) + " turning at " +
                         widgetsPoint(corner_) + " held " + widgetsNumber(canvas_->held()) + " s");
    }

    void pinched(UIPinchGestureRecognizer* pinch) {
        // Just the end of a pinch is reported. The scale is relative to its start: 2 means the
        // fingers finished twice as far apart.
        if (!pinch || pinch->state() != UIGestureRecognizerState::ended) return;
        report_->setText("pinch ended at scale " + widgetsNumber(pinch->scale()) + " held " +
                         widgetsNumber(canvas_->held()) + " s");
    }

private:
    std::shared_ptr<WidgetsCanvas> canvas_;
    std::shared_ptr<UILabel> report_;
    CGPoint start_, corner_;
    // Positions during the current drag, in the canvas's coordinates like start_ and corner_;
    // mixing in another view's coordinates would spoil the distances.
    std::vector<CGPoint> points_;
};

// ---- keyboard, planted fault, logs ----

class WidgetsKeyboardController : public UIViewController {
public:
    WidgetsKeyboardController() { setTitle(std::string("Message")); }
    void loadView() override {
        auto root = widgetsRoot();
        auto field = UITextField::create({16, 120, 358, 40});
        field->setPlaceholder(std::string("Message"));
        field->setReturnKeyType(UIReturnKeyType::send);
        auto bar = UIView::create({0, 0, 390, 44});
        bar->setBackgroundColor(UIColor(0.1, 0.6, 0.3, 1));
        // The bar is handed to the field and not added to the root, so it comes and goes with the
        // keyboard while the field is being edited.
        field->setInputAccessoryView(bar);
        root->addSubview(field);
        setView(root);
    }
};

class WidgetsPlantedController : public UIViewController {
public:
    WidgetsPlantedController() { setTitle(std::string("Planted")); }
    void loadView() override {
        // Does not use widgetsRoot: the system background can change with the appearance, and the
        // white title is invisible only on a background that is surely white.
        auto root = UIView::create({0, 0, 390, 844});
        root->setBackgroundColor(UIColor::whiteColor());
        auto title = UIButton::buttonWithType(UIButtonType::custom);
        title->setTitle(std::string("Invisible"), UIControlStateNormal);
        title->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        title->setFrame({16, 120, 200, 44});
        root->addSubview(title);
        setView(root);
    }
};

class WidgetsLogsController : public UIViewController {
public:
    WidgetsLogsController() { setTitle(std::string("Logs")); }
    void loadView() override {
        auto root = widgetsRoot();
        root->addSubview(widgetsLabel({16, 120, 358, 30}, "Quiet screen"));
        setView(root);
    }
    // Writes on each appearance, not when the view loads, so coming back to the screen would write
    // both lines again. Nothing on the screen changes; the lines are found in the logs alone.
    void viewDidAppear(bool animated) override {
        UIViewController::viewDidAppear(animated);
        oslog::Logger("ch.quelmo.widgets", "search").fault("search cancelled");
        // The words are just a message: the appearance call above is passed to the base class in
        // the ordinary way.
        UIKitLogLine("widgets: an unbalanced appearance call");
    }
};

// Shows one screen per launch, chosen by the environment, so switching screens takes a new launch.
class WidgetsAppDelegate : public foundation::NSObject, public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const foundation::Value&) override {
        // An unset variable becomes an empty name, which matches no screen and ends in the same
        // message as a misspelt one.
        auto name = foundation::ProcessInfo::processInfo().environmentValue("QUELMO_WIDGETS_SCREEN").value_or("");
        UIViewControllerPtr screen;
        if (name == "order") screen = std::make_shared<WidgetsOrderController>();
        // The declarative view is wrapped in a hosting controller, so it can be the navigation
        // root like the others.
        if (name == "declarative") screen = declarativeui::UIHostingController::create(WidgetsDeclarativeView{});
        if (name == "picker") screen = std::make_shared<WidgetsPickerController>();
        if (name == "pages") screen = std::make_shared<WidgetsPagesController>();
        if (name == "web") screen = std::make_shared<WidgetsWebController>();
        if (name == "gestures") screen = std::make_shared<WidgetsGesturesController>();
        if (name == "keyboard") screen = std::make_shared<WidgetsKeyboardController>();
        if (name == "planted") screen = std::make_shared<WidgetsPlantedController>();
        if (name == "logs") screen = std::make_shared<WidgetsLogsController>();
        // A null screen means that none of the names matched. The method then returns false before
        // any window is made.
        if (!screen) {
            std::fprintf(stderr, "UIKitHostWidgets: QUELMO_WIDGETS_SCREEN names no screen\n");
            return false;
        }
        window_ = UIWindow::create();
        // The navigation controller provides the bar in which the titles set by the screens
        // appear.
        window_->setRootViewController(UINavigationController::create(screen));
        window_->makeKeyAndVisible();
        return true;
    }

private:
    // Keeps the window alive after launching; a local pointer would release it on return.
    std::shared_ptr<UIWindow> window_;
};

}  // namespace

int main(int argc, char* argv[]) {
    // Must come before UIApplicationMain, which is given the delegate's class by name; the two
    // strings have to be the same.
    foundation::ClassRegistry::shared().registerClass<WidgetsAppDelegate>("WidgetsAppDelegate");
    return uikithost::UIApplicationMain(argc, argv, std::nullopt, std::string("WidgetsAppDelegate"));
}
