// What a person sees on the library's screens: every text they read has a text
// in the four languages and none shows its key, every button can be read
// against what is behind it and hit with a finger, the controls lie within
// the safe area, clear of the bars, the sensor housing and the home
// indicator, and the screen audit finds nothing on any of them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/StringsTable.hpp"
#include "Platform/UIKit/UIDatePicker.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCPickerCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContactFormPreview.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContainerViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerControlCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingPopoverViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingSequence.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOptionsViewController/QMUIVCOptionsViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

using namespace qmuiviewcontrollers;

namespace {

// The texts the screens read in code from the application's string tables (those of the form
// descriptions are checked with the descriptions).
const char* const kScreenTextKeys[] = {
    "affordabilityCalculator.form.container.calculate.button.title",
    "affordabilityCalculator.form.container.reset.button.title",
    "affordabilityCalculator.form.container.subTitle",
    "affordabilityCalculator.form.container.title",
    "affordabilityCalculator.form.info.label",
    "affordabilityCalculator.form.info.navigation.title",
    "affordabilityCalculator.result.share.mail.subject",
    "affordabilityCalculator.result.shareButton.title",
    "alert.title.info",
    "alertAccessForbiddenMessage",
    "alertAccessForbiddenTitle",
    "alertDataReceptionFailedMessage",
    "alertDataReceptionFailedTitle",
    "alertDeepLinkNoProcessibilityAlertMessage",
    "alertDeepLinkNoProcessibilityAlertTitle",
    "alertDetailpageNotInDBErrorMessage",
    "alertDetailpageNotInDBErrorTitle",
    "alertGeneralErrorMessage",
    "alertGeneralErrorTitle",
    "alertInvalidUrlMessage",
    "alertInvalidUrlTitle",
    "alertNoNetworkMessage",
    "alertNoNetworkTitle",
    "alertSsLErrorMessage",
    "alertSslErrorTitle",
    "alertUnknownUserMessage",
    "alertUnknownUserTitle",
    "alertUntrustedCertificateMessage",
    "alertUntrustedCertificateTitle",
    "alertValidationErrorMessage",
    "alertValidationErrorTitle",
    "button.back",
    "button.close",
    "button.delete",
    "button.done",
    "button.ok",
    "contact.form.contact.title",
    "contact.form.listing.preview.title",
    "contact.form.note",
    "insertion.locationSuggestion.title",
    "insertion.wizard.1.alert.nolocation.message",
    "insertion.wizard.1.alert.nolocation.title",
    "label.generalTermsAndConditions",
    "label.privacyPolicy",
    "options.pleaseSelect",
    "overlay.activity.loading",
    "QMCUIVCBrowserViewController.actionSheet.buttonOpenInSafari",
    "QMCUIVCBrowserViewController.actionSheet.title",
    "search.currentLocation",
    "search.geoArea.alert.message.alreadySelected",
    "search.geoArea.alert.message.tooManyLocationsSelected",
    "search.geoArea.footer.message",
    "search.geoArea.footer.title",
    "search.geoArea.placeholder",
    "search.locating",
    "search.picker.from",
    "search.picker.to",
    "sslErrorDetectingPattern",
};

// Each language is a parameter of ScreenTexts and so a test run of its own, with the form process
// prepared anew for it.
constexpr const char* kLanguages[] = {"en", "de", "fr", "it"};

// MARK: what is on screen

bool shows(const uikit::UIView& view) {
    // A view outside a window has no place on screen. The early return also guarantees that the
    // window used for the bounds further down exists.
    if (!view.window()) return false;
    // One hidden or fully transparent ancestor hides everything below it, so the whole chain is
    // checked, the view included. Alphas are compared one by one, not multiplied: a view at 0.1
    // within another at 0.1 still counts as shown.
    for (const uikit::UIView* v = &view; v; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() <= 0.01) return false;
    }
    auto frame = view.convertRectToView(view.bounds(), nullptr);
    auto window = view.window()->bounds();
    // A partial overlap is enough, but touching is not: in a window 390 wide, a view that starts
    // at x = 390 is off screen. Clipping by an ancestor such as a scroll view is not considered.
    return frame.size.width > 0 && frame.size.height > 0 && frame.maxX() > window.minX() &&
           frame.minX() < window.maxX() && frame.maxY() > window.minY() && frame.minY() < window.maxY();
}

/// Inside the platform's own bars (the navigation bar, the toolbar), which the screens do not draw.
bool inPlatformBar(const uikit::UIView& view) {
    // Starts at the parent, so a bar itself is not inside a bar, only what it contains.
    for (auto v = view.superview(); v; v = v->superview()) {
        if (std::dynamic_pointer_cast<uikit::UINavigationBar>(v) || std::dynamic_pointer_cast<uikit::UIToolbar>(v))
            return true;
    }
    return false;
}

// Gathers the shown views of one class in depth-first order, parents before their children. The
// results are appended, so a list that already holds views keeps them.
template <class View>
void collect(const uikit::UIViewPtr& root, std::vector<std::shared_ptr<View>>& found) {
    if (!root) return;
    if (auto typed = std::dynamic_pointer_cast<View>(root); typed && shows(*typed) && !inPlatformBar(*typed))
        found.push_back(typed);
    // The descent goes on below a view that was not taken, since a wanted view may sit within one
    // of another class. Below a hidden view nothing is added, because shows looks at the ancestors
    // again.
    for (const auto& subview : root->subviews()) collect(subview, found);
}

/// Every text the window shows: labels, button titles, field texts and placeholders.
std::vector<std::string> visibleTexts(const std::shared_ptr<uikit::UIWindow>& window) {
    std::vector<std::string> texts;
    std::vector<std::shared_ptr<uikit::UILabel>> labels;
    // Only labels and text fields are searched; a button's title is found through the label inside
    // the button.
    collect(window, labels);
    for (const auto& label : labels) {
        if (auto text = label->text(); text && !text->empty()) texts.push_back(*text);
    }
    std::vector<std::shared_ptr<uikit::UITextField>> fields;
    collect(window, fields);
    for (const auto& field : fields) {
        if (auto text = field->text(); text && !text->empty()) texts.push_back(*text);
        // The placeholder is listed even when the field holds a text that covers it, so an
        // untranslated one is noticed either way.
        if (auto placeholder = field->placeholder(); placeholder && !placeholder->empty())
            texts.push_back(*placeholder);
    }
    return texts;
}

// MARK: colours

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Relative luminance as the web accessibility guidelines define it, from 0 for black to 1 for
// white. Alpha plays no part, so a translucent colour has to be laid over its background first.
double luminance(const uikit::UIColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The ratio does not depend on the order of the colours. It runs from 1 for equal ones to 21 for
// black on white: (1 + 0.05) / (0 + 0.05).
double contrast(const uikit::UIColor& a, const uikit::UIColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Ordinary blending of a translucent colour over one taken as opaque; the result is opaque. White
// at alpha 0.5 over black gives 0.5 in each channel.
uikit::UIColor over(const uikit::UIColor& top, const uikit::UIColor& below) {
    const double a = top.alpha();
    return uikit::UIColor(top.red() * a + below.red() * (1 - a), top.green() * a + below.green() * (1 - a),
                          top.blue() * a + below.blue() * (1 - a), 1);
}

// Lets a dynamic colour be resolved for light or dark without switching the appearance of the
// screen that is showing.
uikit::UITraitCollection traitsOf(uikit::UIUserInterfaceStyle style) {
    uikit::UITraitCollection traits;
    traits.userInterfaceStyle = style;
    return traits;
}

/// What the view is drawn on: the backgrounds of it and its ancestors, laid over the system background.
uikit::UIColor backgroundBehind(const uikit::UIView& view, const uikit::UITraitCollection& traits) {
    // The chain is gathered from the view up to the root and then painted backwards, so that the
    // outermost background comes first and the view's own last. Siblings lying behind the view are
    // not ancestors and do not count.
    std::vector<const uikit::UIView*> chain;
    for (const uikit::UIView* v = &view; v; v = v->superview().get()) chain.push_back(v);
    auto result = uikit::UIColor::systemBackgroundColor().resolvedColor(traits);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // A view without a background colour leaves the result as it was, so whatever lies further
        // out shows through.
        if (auto color = (*it)->backgroundColor()) result = over(color->resolvedColor(traits), result);
    }
    return result;
}

// MARK: the screens

class ScreenHost {
public:
    // The clock is kept by reference and must outlive the host; the tests take it from their
    // fixture.
    explicit ScreenHost(foundation::ManualClock& clock) : clock_(clock) {}

    // Null until the first screen is shown, which is why settle and presented check it before use.
    std::shared_ptr<uikit::UIWindow> window;

    /// A new key window whose root is `controller` in a navigation controller.
    void showInNavigation(const uikit::UIViewControllerPtr& controller) {
        // Every call replaces the window, so a screen does not inherit what the previous one had
        // presented or scrolled.
        window = uikit::UIWindow::create();
        window->setRootViewController(uikit::UINavigationController::create(controller));
        window->makeKeyAndVisible();
        settle();
    }
    // The parameter named over is the presenting controller; within this method it hides the
    // colour function of the same name.
    void present(const uikit::UIViewControllerPtr& over, const uikit::UIViewControllerPtr& controller) {
        over->present(controller, true);
        settle();
    }
    /// What the window's root presents now.
    uikit::UIViewControllerPtr presented() const {
        // Looks at the root's presentation alone, and gives null both without a window and when
        // nothing is presented.
        auto root = window ? window->rootViewController() : nullptr;
        return root ? root->presentedViewController() : nullptr;
    }
    /// Runs the main queue and the clock past the animations.
    void settle(double seconds = 1) {
        // Small steps let an animation that ends in one step start follow-up work in the next.
        // Adding 0.1 ten times gives slightly less than 1 in binary, so the default runs eleven
        // passes and moves the clock by about 1.1 seconds.
        for (double t = 0; t < seconds; t += 0.1) {
            EXPECT_TRUE(uikit::settle());
            clock_.advance(0.1);
        }
        // The last step of the clock may have made more work due, so the queue is run once more
        // before anything is measured.
        EXPECT_TRUE(uikit::settle());
        // Finishes pending layout, so that the frames read afterwards are the final ones.
        if (window) window->layoutIfNeeded();
    }

    std::shared_ptr<QMUIVCFormViewController> showForm(const std::string& name) {
        // A form that cannot be loaded is a recorded failure, but the controller is still shown,
        // empty, and returned. Callers therefore get a non-null form and stop at the first row
        // they miss.
        auto configuration = loadFormConfigurationFromPlist(foundation::Bundle::mainBundle(), name);
        EXPECT_TRUE(configuration) << name;
        auto form = std::make_shared<QMUIVCFormViewController>();
        if (configuration) form->setupWithConfiguration(configuration);
        showInNavigation(form);
        return form;
    }

    // Finds the cell of a named row by comparing row configurations. A row that is scrolled out of
    // view has no cell to find, so this serves rows near the top of a form.
    template <class Cell>
    std::shared_ptr<Cell> cell(QMUIVCFormViewController& form, const std::string& row) {
        auto configuration = form.configuration();
        auto wanted = configuration ? configuration->findRowByName(row) : nullptr;
        form.tableView()->layoutIfNeeded();
        for (const auto& visible : form.tableView()->visibleCells()) {
            auto typed = std::dynamic_pointer_cast<Cell>(visible);
            // The class and the row must both match: several rows may use the same kind of cell.
            if (typed && typed->rowConfig() == wanted) return typed;
        }
        // Records the failure but does not end the test; the caller has to check for null before
        // using the cell.
        ADD_FAILURE() << "no cell shows the row " << row;
        return nullptr;
    }

    std::shared_ptr<QMUIVCAffordabilityCalculatorFormContainerViewController> showCalculator() {
        auto container = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(
            affordabilityCalculatorStoryboard()->instantiateInitialViewController());
        EXPECT_TRUE(container);
        // If the storyboard starts with another controller, the failure is recorded, nothing is
        // shown and the caller gets null.
        if (container) showInNavigation(container);
        return container;
    }

private:
    foundation::ManualClock& clock_;
};

/// Keeps a coach mark a popover on a phone, as the scenario does.
class CoachMarkStaysAPopover : public uikit::UIPopoverPresentationControllerDelegate {
public:
    // Stands for Objective-C's question whether an optional delegate method is there. It must
    // answer true for the style below to be asked for.
    bool implementsAdaptivePresentationStyle() const override { return true; }
    uikit::UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        uikit::UIPresentationController&, const uikit::UITraitCollection&) override {
        // On a phone a popover is by default adapted to a presentation that covers the screen;
        // none keeps it a popover.
        return uikit::UIModalPresentationStyle::none;
    }
};

// The date picker needs a handler to be created. No test picks a date, so the choice is ignored.
class DateHandler : public QMUIVCDatePickerHandler {
public:
    void viewControllerDateSelected(QMUIVCOptionsViewController&, foundation::Date) override {}
};

// One listing with long texts and one with short ones, so the preview is laid out for both
// lengths.
std::vector<QMUIVCContactFormPreviewViewModel> twoListings() {
    return {
        QMUIVCContactFormPreviewViewModel("Moderne 5.5-Zimmer-Wohnung in Hohenbrunn", "5.5 rooms, 144 m²",
                                          "Sonnenbergweg 21, 1206 Hohenbrunn", "3000000001", std::nullopt),
        QMUIVCContactFormPreviewViewModel("Helle Wohnung", "3.5 rooms", "1009 Lindmatt", "3000000021", std::nullopt)};
}

// A screen and the steps that bring it up. The functions return void because the ASSERT macros
// need that; a failed one leaves only the function, and the calling loop goes on with whatever the
// host shows.
struct ScreenCase {
    const char* name;
    std::function<void(ScreenHost&)> show;
};

// One list serves the text, button and audit tests, so a screen added here is covered by all
// three. It is built once; each entry starts from a new window and does not depend on the entry
// before it.
const std::vector<ScreenCase>& screenCases() {
    static const std::vector<ScreenCase> cases{
        {"the search form", [](ScreenHost& host) { host.showForm("rentflat"); }},
        {"the range sheet",
         [](ScreenHost& host) {
             auto form = host.showForm("rentflat");
             auto rooms = host.cell<QMUIVCPickerControlCell>(*form, "search.rooms");
             ASSERT_TRUE(rooms);
             // The sheet is opened by pressing the row's button, so it carries the real wheel
             // texts that the cell makes from the form.
             rooms->onItemValuePressed(nullptr);
             host.settle();
         }},
        {"the options list",
         [](ScreenHost& host) {
             auto form = host.showForm("rentflat");
             auto type = host.cell<QMUIVCPickerCell>(*form, "search.objectType");
             ASSERT_TRUE(type);
             type->showPickerAction(nullptr);
             host.settle();
         }},
        {"the date picker",
         [](ScreenHost& host) {
             auto form = host.showForm("ContactFormNormal");
             // Static, so the handler is still there after the function has returned, while the
             // picker stays on screen to be examined.
             static auto handler = std::make_shared<DateHandler>();
             host.present(form, QMUIVCOptionsViewController::createWithDatePickerHandler(handler, std::nullopt,
                                                                                         std::nullopt, std::nullopt));
         }},
        {"the contact form about two listings",
         [](ScreenHost& host) {
             auto form = host.showForm("ContactFormNormal");
             auto preview = host.cell<QMUIVCContainerViewCell>(*form, "preview");
             ASSERT_TRUE(preview);
             // The pager lives in the container cell as an embedded controller and is reached
             // through it, since the form itself knows only the row.
             auto pager =
                 std::dynamic_pointer_cast<QMUIVCContactFormPreviewViewController>(preview->embeddedViewController());
             ASSERT_TRUE(pager);
             // The listings are set after the form is up, so the cell has to lay itself out again;
             // settling afterwards gives it time to do so.
             pager->setViewModels(twoListings());
             host.settle();
         }},
        {"a stepper row with its information",
         [](ScreenHost& host) {
             auto form = std::make_shared<QMUIVCFormViewController>();
             // Built from data in the test, so the screen does not depend on a bundled form having
             // a stepper with an information text.
             form->setupWithCofigurationData(formtest::formWithRows(
                 formtest::Array{formtest::Dict{{"CellType", "Stepper"},
                                                {"Name", "numberpeople"},
                                                {"LabelKey", "contactform.field.numberpeople"},
                                                {"InfoMessageKey", "contactform.field.numberpeople"},
                                                {"MinValue", 1},
                                                {"MaxValue", 10}}}));
             host.showInNavigation(form);
         }},
        {"the calculator", [](ScreenHost& host) { host.showCalculator(); }},
        {"the calculator's result",
         [](ScreenHost& host) {
             auto container = host.showCalculator();
             ASSERT_TRUE(container && container->affordabilityCalculatorFormViewController);
             auto configuration = container->affordabilityCalculatorFormViewController->configuration();
             ASSERT_TRUE(configuration);
             // The amounts are written straight into the form's rows before Calculate is pressed,
             // so there is an income and a capital to work from.
             configuration->findRowByName(QMUIVCAffordabilityCalculatorFormRowNameOwnCapital)
                 ->setRowValue(foundation::Value(200000));
             configuration->findRowByName(QMUIVCAffordabilityCalculatorFormRowNamePersonIncome)
                 ->setRowValue(foundation::Value(150000));
             container->calculateButtonAction(nullptr);
             host.settle();
         }},
        {"the calculator's explanation",
         [](ScreenHost& host) {
             auto container = host.showCalculator();
             ASSERT_TRUE(container);
             container->infoButtonAction(nullptr);
             host.settle();
         }},
        {"the fullscreen gallery",
         [](ScreenHost& host) {
             auto gallery = QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(
                 QMUIVCImageGalleryPresentationModeFullscreen, 0);
             ASSERT_TRUE(gallery);
             // The gallery gets its image address before it is presented. The host lies under the
             // reserved test domain, which does not resolve to a real server.
             gallery->imageURLs = {*foundation::URL::create("https://media.quelmo.test/l/3000000001/1.jpg")};
             auto form = host.showForm("rentflat");
             gallery->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
             host.present(form, gallery);
         }},
        {"the location screen with two areas",
         [](ScreenHost& host) {
             auto screen = QMUIVCGeoAreaSuggestionViewController::instantiateWith(
                 std::make_shared<quelmodal::GeoAreaServiceObjc>(),
                 quelmodal::GeoAreas{std::make_shared<quelmodal::QMDEGeoArea>("Belasco", "Belasco", "tag-belasco",
                                                                              quelmodal::GeoAreaType::place),
                                     std::make_shared<quelmodal::QMDEGeoArea>("Lindmatt", "Lindmatt", "tag-lindmatt",
                                                                              quelmodal::GeoAreaType::place)},
                 [](quelmodal::GeoAreas) {}, nullptr);
             host.showInNavigation(screen);
             // The field gives up the focus before the screen is examined, and settling follows so
             // that the effects of this have run. The outlet is weak and is checked first.
             if (auto field = screen->textField.lock()) field->resignFirstResponder();
             host.settle();
         }},
        {"the loading overlay",
         [](ScreenHost& host) {
             auto form = host.showForm("rentflat");
             host.present(form, QMUIVCActivityOverlayViewController::createWithInfo(std::nullopt));
         }},
        {"the drawing's coach mark",
         [](ScreenHost& host) {
             // White on the translucent red, over the empty map it explains.
             auto map = std::make_shared<uikit::UIViewController>();
             // The map has to be on screen before the coach mark is prepared, because its bounds
             // place the source rectangle.
             host.showInNavigation(map);
             auto sequence = QMUIVCOnboardingSequence::load(foundation::Value(foundation::Value::Dictionary{
                 {"SequenceID", "DrawPolygonStart"},
                 {"Steps", foundation::Value(foundation::Value::Array{foundation::Value(
                               foundation::Value::Dictionary{{"StepID", "DrawingArea"},
                                                             {"Style", "TextImage"},
                                                             {"Text", "onboarding.drawPolygon.draw.text"},
                                                             {"ImageName", "OnboardingDrawGesture"}})})}}));
             // Exactly one step is expected; the check also guards the call of front() further
             // down, which is undefined on an empty list.
             ASSERT_TRUE(sequence && sequence->steps().size() == 1);
             auto popover = QMUIVCOnboardingPopoverViewController::createOnboardingPopoverViewController();
             // Static because UIKit's presentation delegates are not retained: a local one would
             // be gone when the popover asks for its style.
             static auto delegate = std::make_shared<CoachMarkStaysAPopover>();
             const auto bounds = map->view()->bounds();
             // The rectangle the popover points at is 40 by 40, centred across the view and
             // starting 120 above the middle: in a view of 390 by 844 it begins at x = 175, y =
             // 302.
             popover->prepare(sequence->steps().front(), {0, 0}, map->view(),
                              {{bounds.width() / 2 - 20, bounds.height() / 2 - 120}, {40, 40}}, delegate);
             host.present(map, popover);
         }},
    };
    return cases;
}

/// The keys of the application's string table and of the screens: no text on screen may be one.
std::set<std::string> allKeys() {
    // Starts from the list above, so those keys are known even if the table cannot be read; the
    // table then adds its own. The English table serves all four languages, as the keys are what
    // is collected, not the texts.
    std::set<std::string> keys(std::begin(kScreenTextKeys), std::end(kScreenTextKeys));
    auto table =
        foundation::StringsTable::read(quelmo::test::sourcePath("QuelmoApp/Resources/en.lproj/Localizable.strings"));
    EXPECT_TRUE(table.ok());
    if (table.ok()) {
        // A key that is its own English text ("Done") reads as a text, not as a key.
        for (const auto& [key, text] : table.value())
            if (key != text) keys.insert(key);
    }
    return keys;
}

// Catches keys that no table lists: words joined by dots, with no blanks, the first beginning with
// a letter. "search.picker.from" matches, "Done" and "5.5 rooms" do not. A file name like
// "photo.jpg" would match too, so such a text on a screen would fail the test.
bool looksLikeAKey(const std::string& text) {
    static const std::regex dotted("[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)+");
    return std::regex_match(text, dotted);
}

}  // namespace

// MARK: texts

class ScreenTexts : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The language is set before any screen is built, so that each text is looked up in the
        // language under test.
        formtest::prepareFormProcess(GetParam());
        formtest::installBrandFonts();
        quelmo::test::PhoneScreen phone;
        phone.prepare();
        clock = &phone.clock();
    }
    foundation::ManualClock* clock = nullptr;
};

TEST_P(ScreenTexts, EveryTextTheScreensReadHasAText) {
    auto main = foundation::Bundle::mainBundle();
    ASSERT_TRUE(main);
    for (const char* key : kScreenTextKeys) {
        const auto text = main->localizedStringForKey(key, "");
        EXPECT_FALSE(text.empty()) << key;
        // A lookup without an entry returns the key itself, so a text equal to its key means that
        // this language lacks it. The check for empty text catches an entry that is there but
        // blank.
        EXPECT_NE(text, key) << GetParam() << " has no text for " << key;
    }
}

TEST_P(ScreenTexts, NoScreenShowsAKey) {
    const auto keys = allKeys();
    ScreenHost host(*clock);
    for (const auto& screen : screenCases()) {
        SCOPED_TRACE(screen.name);
        screen.show(host);
        ASSERT_TRUE(host.window);
        const auto texts = visibleTexts(host.window);
        // Without this, a screen that failed to appear would pass: the loop below would have
        // nothing to look at.
        EXPECT_FALSE(texts.empty());
        for (const auto& text : texts) {
            // Two nets: the first finds listed keys, with or without dots, and the second finds
            // dotted keys that are missing from the English table.
            EXPECT_FALSE(keys.count(text)) << GetParam() << ": " << screen.name << " shows the key " << text;
            EXPECT_FALSE(looksLikeAKey(text)) << GetParam() << ": " << screen.name << " shows " << text;
        }
    }
    // The standard alerts, one after the other.
    using Show = void (*)();
    const Show alerts[] = {&QMUIAlerts::showNoNetworkAlert,         &QMUIAlerts::showDataReceptionFailedAlert,
                           &QMUIAlerts::showGeneralErrorAlert,      &QMUIAlerts::showAccessForbiddenAlert,
                           &QMUIAlerts::showUnknownUserAlert,       &QMUIAlerts::showUntrustedCertificateAlert,
                           &QMUIAlerts::showDetailpageNotInDBAlert, &QMUIAlerts::showDeepLinkNoProcessibilityAlert,
                           &QMUIAlerts::showInvalidUrlAlert};
    // The alerts need a plain screen beneath them. This replaces the window of the last case,
    // which still has a popover up.
    host.showForm("rentflat");
    for (auto show : alerts) {
        // The presenter is fetched before the alert is shown; afterwards the topmost controller
        // may be the alert itself.
        auto presenter = QMUIAlerts::topViewController();
        ASSERT_TRUE(presenter);
        show();
        host.settle();
        auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(presenter->presentedViewController());
        ASSERT_TRUE(alert);
        // A missing title or message becomes an empty text and fails, so every standard alert must
        // have both.
        for (const auto& text : {alert->title().value_or(""), alert->message().value_or("")}) {
            EXPECT_FALSE(text.empty());
            EXPECT_FALSE(keys.count(text)) << GetParam() << ": an alert shows the key " << text;
        }
        // The alert is taken down and its animation run to the end, so that the next one starts
        // from the form again and not from a closing alert.
        EXPECT_TRUE(QMUIAlerts::dismissUIAlertControllerWithCompletionHandler({}));
        host.settle();
    }
}

// Names the runs after the language, as in NoScreenShowsAKey/de, so a failure says which one is
// concerned.
INSTANTIATE_TEST_SUITE_P(FourLanguages, ScreenTexts, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param); });

// MARK: buttons and layout

class ScreenControls : public ::testing::Test {
protected:
    void SetUp() override {
        // English is fixed because the button names expected at the end of the first test are
        // English.
        formtest::prepareFormProcess("en");
        formtest::installBrandFonts();
        quelmo::test::PhoneScreen phone;
        phone.prepare();
        clock = &phone.clock();
    }
    foundation::ManualClock* clock = nullptr;
};

TEST_F(ScreenControls, EveryButtonCanBeReadAgainstItsBackgroundAndHitWithAFinger) {
    ScreenHost host(*clock);
    // Collects names across all the screens, for the final check that the expected buttons were
    // really met.
    std::set<std::string> seen;
    for (const auto& screen : screenCases()) {
        SCOPED_TRACE(screen.name);
        screen.show(host);
        ASSERT_TRUE(host.window);
        std::vector<std::shared_ptr<uikit::UIButton>> buttons;
        // Buttons in the navigation bar and the toolbar are left out by collect, since the
        // platform draws those.
        collect(host.window, buttons);
        for (const auto& button : buttons) {
            const auto title = button->currentTitle().value_or("");
            // A button without a title goes by its accessibility label, both in messages and in
            // the list of names seen.
            const std::string name = title.empty() ? button->accessibilityLabel().value_or("(unnamed)") : title;
            seen.insert(name);
            // 44 by 44 points is the platform's recommended smallest touch target. The button's
            // own bounds are measured, so a larger parent does not help.
            EXPECT_GE(button->bounds().size.width, 44) << screen.name << ": " << name;
            EXPECT_GE(button->bounds().size.height, 44) << screen.name << ": " << name;
            if (title.empty()) {
                // A picture or a tap area: it says what it does.
                EXPECT_FALSE(button->accessibilityLabel().value_or("").empty()) << screen.name << ": a button";
                // Contrast is measured on the title's colour, and a button without a title has
                // none to measure.
                continue;
            }
            for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
                const auto traits = traitsOf(style);
                const auto ink = button->currentTitleColor().resolvedColor(traits);
                const auto paper = backgroundBehind(*button, traits);
                // A translucent title colour is mixed with its background before comparing. 4.5 is
                // the accessibility guidelines' minimum for normal text: mid grey, 0.5 in each
                // channel, reaches only about 3.98 on white and would fail.
                EXPECT_GE(contrast(over(ink, paper), paper), 4.5)
                    << screen.name << ": \"" << title << "\" in "
                    << (style == uikit::UIUserInterfaceStyle::dark ? "dark" : "light");
            }
        }
    }
    // The buttons of the faults seen before are among those checked.
    for (const char* expected : {"All types", "Any", "Done", "• General terms and conditions", "• Privacy policy",
                                 "Reset", "Calculate", "Share result", "Close", "Delete", "Information"}) {
        // Keeps the test from passing for lack of buttons: a screen that did not open, or a button
        // that was renamed or hidden, shows up here.
        EXPECT_TRUE(seen.count(expected)) << "no screen showed the button " << expected;
    }
}

TEST_F(ScreenControls, TheLoadingBoxStandsOutFromTheScreenInLightAndDark) {
    auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(std::nullopt);
    ASSERT_TRUE(overlay);
    // The overlay is never presented here, so its view has to be loaded by hand; the label and the
    // box around it are read from it next.
    overlay->loadViewIfNeeded();
    // The box has no accessor of its own and is reached as the parent of the label it holds.
    auto box = overlay->infoLabel ? overlay->infoLabel->superview() : nullptr;
    ASSERT_TRUE(box && box->backgroundColor());
    for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
        const auto traits = traitsOf(style);
        const auto screen = uikit::UIColor::systemBackgroundColor().resolvedColor(traits);
        // The box may be translucent, so the colour a person sees is its colour mixed with the
        // screen behind it, and that mix is used in both checks.
        const auto drawn = over(box->backgroundColor()->resolvedColor(traits), screen);
        // The box is a surface and not text, so a lower ratio of 1.5 suffices for it to stand out;
        // the white text on it needs the full 4.5.
        EXPECT_GE(contrast(drawn, screen), 1.5) << (style == uikit::UIUserInterfaceStyle::dark ? "dark" : "light");
        EXPECT_GE(contrast(uikit::UIColor::whiteColor(), drawn), 4.5) << "the white text on the box";
    }
}

TEST_F(ScreenControls, TheWheelPanelsStandOutFromTheDimmedScreenInLightAndDark) {
    // Over the black screen of the dark appearance a dimming darkens nothing: the panel must be lighter.
    struct Case {
        const char* name;
        std::function<uikit::UIViewControllerPtr()> make;
    };
    // Each entry makes its overlay without presenting it and without a delegate or handler that
    // does anything, because only colours are read.
    const std::vector<Case> cases{
        {"the range sheet", [] { return qmuiviewcontrollers::QMUIVCPickerViewController::pickerViewController({}); }},
        {"the date wheels",
         [] {
             return QMUIVCOptionsViewController::createWithDatePickerHandler(std::make_shared<DateHandler>(),
                                                                             std::nullopt, std::nullopt, std::nullopt);
         }},
        {"the choice wheels", [] { return QMUIVCOptionsViewController::createWithPickerHandler(nullptr); }},
    };
    for (const auto& c : cases) {
        auto overlay = c.make();
        ASSERT_TRUE(overlay) << c.name;
        auto root = overlay->view();
        // The panel: the root's subview that holds the wheels.
        uikit::UIViewPtr panel;
        // A named std::function, because the lambda calls itself through the captured reference.
        // The search goes to any depth and stops at the first wheels found.
        std::function<bool(const uikit::UIViewPtr&)> holdsWheels = [&](const uikit::UIViewPtr& view) {
            if (std::dynamic_pointer_cast<uikit::UIPickerView>(view) ||
                std::dynamic_pointer_cast<uikit::UIDatePicker>(view)) {
                return true;
            }
            for (const auto& sub : view->subviews()) {
                if (holdsWheels(sub)) return true;
            }
            return false;
        };
        for (const auto& sub : root->subviews()) {
            // The search starts at each direct child of the root, so the panel is the child whose
            // subtree holds the wheels, however deeply they are nested.
            if (holdsWheels(sub)) panel = sub;
        }
        ASSERT_TRUE(panel && panel->backgroundColor()) << c.name;
        for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
            const auto traits = traitsOf(style);
            const auto screen = uikit::UIColor::systemBackgroundColor().resolvedColor(traits);
            // The surroundings are computed from the screen's background and the overlay's other
            // colours. The panel is left out of them, or it would be compared partly with itself.
            auto dimmed = screen;
            for (const auto& sub : root->subviews()) {
                if (sub != panel && sub->backgroundColor())
                    dimmed = over(sub->backgroundColor()->resolvedColor(traits), dimmed);
            }
            if (root->backgroundColor()) dimmed = over(root->backgroundColor()->resolvedColor(traits), dimmed);
            const auto drawn = over(panel->backgroundColor()->resolvedColor(traits), dimmed);
            // Over pure black, 1.2 asks for a luminance of at least 0.01, as (0.01 + 0.05) / 0.05
            // = 1.2. A black panel gives a ratio of 1 there, however strong the dimming.
            EXPECT_GE(contrast(drawn, dimmed), 1.2)
                << c.name << (style == uikit::UIUserInterfaceStyle::dark ? " in the dark" : " in the light");
            EXPECT_GE(contrast(uikit::UIColor::labelColor().resolvedColor(traits), drawn), 4.5) << c.name;
        }
    }
}

TEST_F(ScreenControls, TheControlsLieWithinTheSafeAreaClearOfTheBars) {
    // Each function brings up a screen and returns the one view to measure, or null if it was not
    // found; the loop checks for null before measuring.
    struct Case {
        const char* name;
        std::function<uikit::UIViewPtr(ScreenHost&)> show;
    };
    const Case cases[] = {
        {"the location field",
         [](ScreenHost& host) -> uikit::UIViewPtr {
             auto screen = QMUIVCGeoAreaSuggestionViewController::instantiateWith(
                 std::make_shared<quelmodal::GeoAreaServiceObjc>(), std::nullopt, [](quelmodal::GeoAreas) {}, nullptr);
             // The host's window keeps the screen alive once the local pointer is gone, so the
             // returned field is still laid out in a window when it is measured.
             host.showInNavigation(screen);
             return screen->textField.lock();
         }},
        {"the calculator's instructions",
         [](ScreenHost& host) -> uikit::UIViewPtr { return host.showCalculator()->instructions.lock(); }},
        {"the calculator's reset button",
         [](ScreenHost& host) -> uikit::UIViewPtr { return host.showCalculator()->resetInputValuesButton.lock(); }},
        {"the calculator's calculate button",
         [](ScreenHost& host) -> uikit::UIViewPtr { return host.showCalculator()->calculateButton.lock(); }},
        {"the calculator's info button",
         [](ScreenHost& host) -> uikit::UIViewPtr { return host.showCalculator()->infoButton.lock(); }},
        {"the range sheet's wheels",
         [](ScreenHost& host) -> uikit::UIViewPtr {
             auto form = host.showForm("rentflat");
             auto rooms = host.cell<QMUIVCPickerControlCell>(*form, "search.rooms");
             if (!rooms) return nullptr;
             rooms->onItemValuePressed(nullptr);
             host.settle();
             // The cell presents the sheet itself, so the test gets hold of it through what the
             // window's root presents. If something else is up, the cast gives null and the case
             // fails.
             auto sheet = std::dynamic_pointer_cast<QMUIVCPickerViewController>(host.presented());
             return sheet ? sheet->pickerView.lock() : nullptr;
         }},
        {"the date picker's wheels",
         [](ScreenHost& host) -> uikit::UIViewPtr {
             auto form = host.showForm("ContactFormNormal");
             static auto handler = std::make_shared<DateHandler>();
             auto overlay = QMUIVCOptionsViewController::createWithDatePickerHandler(handler, std::nullopt,
                                                                                     std::nullopt, std::nullopt);
             host.present(form, overlay);
             // The picker is read after present has settled, when the overlay's view exists and
             // the opening animation has ended.
             return overlay->datePicker();
         }},
        {"the gallery's close button",
         [](ScreenHost& host) -> uikit::UIViewPtr {
             auto gallery = QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(
                 QMUIVCImageGalleryPresentationModeFullscreen, 0);
             gallery->imageURLs = {*foundation::URL::create("https://media.quelmo.test/l/3000000001/1.jpg")};
             // The style has to be set before presenting. Full screen, the gallery covers the
             // navigation bar, so its button must keep clear of the sensor housing by itself.
             gallery->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
             host.present(host.showForm("rentflat"), gallery);
             return gallery->closeButton.lock();
         }},
        {"the gallery's counter",
         [](ScreenHost& host) -> uikit::UIViewPtr {
             auto gallery = QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(
                 QMUIVCImageGalleryPresentationModeFullscreen, 0);
             gallery->imageURLs = {*foundation::URL::create("https://media.quelmo.test/l/3000000001/1.jpg")};
             gallery->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
             host.present(host.showForm("rentflat"), gallery);
             return gallery->currentImageIndexLabel.lock();
         }},
    };
    ScreenHost host(*clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = c.show(host);
        ASSERT_TRUE(view);
        ASSERT_TRUE(host.window);
        const auto insets = host.window->safeAreaInsets();
        // On a screen without insets the checks below would prove little, so the simulated phone
        // must have both a top and a bottom inset.
        ASSERT_GT(insets.top, 0);
        ASSERT_GT(insets.bottom, 0);
        uikit::CGFloat top = insets.top;
        // A view in the navigation controller must start below the navigation bar. When something
        // is presented over it, the bar is covered and only the window's inset counts.
        if (auto navigation =
                std::dynamic_pointer_cast<uikit::UINavigationController>(host.window->rootViewController());
            navigation && !navigation->presentedViewController()) {
            top = navigation->navigationBar()->convertRectToView(navigation->navigationBar()->bounds(), nullptr).maxY();
        }
        // Converted to window coordinates, the same space as the insets and the bar's lower edge,
        // so the values can be compared directly.
        const auto frame = view->convertRectToView(view->bounds(), nullptr);
        EXPECT_GE(frame.minY(), top) << c.name << " starts under the bars";
        // With a window 844 high and a bottom inset of 34, for example, the view must end at 810
        // or above.
        EXPECT_LE(frame.maxY(), host.window->bounds().height() - insets.bottom)
            << c.name << " reaches the home indicator";
        // A view that was never laid out could have no height and still lie between the limits, so
        // an empty frame is ruled out.
        EXPECT_GT(frame.size.height, 0);
    }
}

// MARK: the screen audit

class ScreenAudit : public ::testing::TestWithParam<uikit::UIUserInterfaceStyle> {
protected:
    void SetUp() override {
        formtest::prepareFormProcess("en");
        formtest::installBrandFonts();
        quelmo::test::PhoneScreen phone;
        phone.prepare();
        clock = &phone.clock();
        // Sets the appearance for the process before any screen is built, so the views are drawn
        // in it from the start. The contrast tests above only resolve colours; here the whole
        // screen changes.
        uikit::UITraitCollection::setSystemUserInterfaceStyle(GetParam());
    }
    void TearDown() override {
        // The setting is static and would carry over into later tests, so it goes back to light
        // even when the test has failed.
        uikit::UITraitCollection::setSystemUserInterfaceStyle(uikit::UIUserInterfaceStyle::light);
    }
    foundation::ManualClock* clock = nullptr;
};

TEST_P(ScreenAudit, FindsNothingOnAnyScreen) {
    ScreenHost host(*clock);
    for (const auto& screen : screenCases()) {
        SCOPED_TRACE(screen.name);
        screen.show(host);
        ASSERT_TRUE(host.window);
        // The audit looks at the window as it stands after the case has settled, with whatever is
        // presented over the form, and a failure prints its findings in words.
        auto findings = uikit::UIScreenDriver(host.window).audit();
        EXPECT_TRUE(findings.empty()) << screen.name << ":\n" << uikit::describeScreenAuditFindings(findings);
    }
}

// Without a name function the runs would be numbered; this one names them dark and light.
INSTANTIATE_TEST_SUITE_P(LightAndDark, ScreenAudit,
                         ::testing::Values(uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark),
                         [](const auto& info) {
                             return std::string(info.param == uikit::UIUserInterfaceStyle::dark ? "dark" : "light");
                         });
