/*
 * Runs a text session with an application: a command line is acted out as touches, keys, time or
 * system events and answered with the screen as text. A line goes through execute to run, which
 * looks up its first word in kHostCommands and calls the handler with a UIHostCommandCall, the
 * handlers' way into the session. Most handlers end in done(), which settles the application,
 * captures the screen anew and prints it. Numbers in the next command refer to that printed
 * screen, held in screen_, so targetNamed finds the element there and renews its position before a
 * touch goes out.
 */
#include "Platform/UIKitHost/UIHostSession.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <span>
#include <tuple>
#include <vector>

#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URLSessionCurlTransport.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIKeyboardDriver.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKitHost/UIHostScreenshot.hpp"
#include "Platform/UserNotifications/UNPushSource.hpp"

namespace uikithost {

namespace {

/// Clock time a settle may take for UI work, and real time for queued (network) work.
constexpr double kHostSettleSeconds = 5;
constexpr double kHostQueueIdleSeconds = 3;
// Shared by all rounds of one settleHost, whereas the two limits above start anew at each call
// they are passed to.
constexpr double kHostNetworkSeconds = 5;
/// How long `wait-for` looks for its text, and how often.
constexpr double kHostWaitForSeconds = 10;
constexpr double kHostWaitForStep = 0.1;

// Returns a view into the given text, as do the splitters below, so the line must outlive the
// words taken from it. A text of blanks alone gives an empty view.
std::string_view hostTrimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/// Splits off the first word.
std::pair<std::string_view, std::string_view> hostFirstWord(std::string_view text) {
    text = hostTrimmed(text);
    auto space = text.find_first_of(" \t");
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), hostTrimmed(text.substr(space + 1))};
}

/// Splits off the first word; a word that opens with a quote runs to the closing quote, blanks included.
std::pair<std::string_view, std::string_view> hostFirstWordOrQuote(std::string_view text) {
    text = hostTrimmed(text);
    if (text.size() > 1 && text.front() == '"') {
        // The quotes stay on the word: they tell targetNamed that a label is meant, so "12" is a
        // label and 12 a number. From "Add item" milk the word is "Add item" and the rest is milk.
        // Without a closing quote the text splits at the first blank.
        if (auto close = text.find('"', 1); close != std::string_view::npos)
            return {text.substr(0, close + 1), hostTrimmed(text.substr(close + 1))};
    }
    return hostFirstWord(text);
}

// The whole word must be digits: 3x stops before its end, and a sign or an empty word does not
// parse, so these give nothing rather than a part of the number.
std::optional<std::size_t> hostParseNumber(std::string_view word) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<double> hostParseDecimal(std::string_view word) {
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also reads inf and nan, which would pass into times and coordinates; isfinite
    // turns them away. A leading plus sign is refused as well.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

foundation::ManualClock* hostManualClock() {
    return dynamic_cast<foundation::ManualClock*>(&foundation::Clock::current());
}

/// The same element in a fresh snapshot (it may have moved since the tree was printed).
std::optional<uikit::UIScreenElement> hostFreshElement(const uikit::UIScreenElement& old) {
    for (auto& e : uikit::UIScreenDriver().snapshot()) {
        // The view alone does not settle it: the wheels of one picker share a view and differ by
        // part.
        if (e.view == old.view && e.part == old.part) return e;
    }
    return std::nullopt;
}

std::optional<uikit::UIScreenDirection> hostDirection(std::string_view word) {
    if (word == "up") return uikit::UIScreenDirection::up;
    if (word == "down") return uikit::UIScreenDirection::down;
    if (word == "left") return uikit::UIScreenDirection::left;
    if (word == "right") return uikit::UIScreenDirection::right;
    return std::nullopt;
}

/// Taps where a touch reaches the element; false when it is disabled or covered.
bool hostTapElement(const uikit::UIScreenElement& element) {
    auto window = uikit::UIWindow::keyWindow();
    if (!window || !element.isEnabled()) return false;
    auto point = UIHostScreen::reachablePoint(element, window);
    if (!point) return false;
    uikit::UIEventDriver(window).tapAtPoint(*point);
    return true;
}

/// How long a finger rests before it lifts at the end of a scroll, so the content stops with it.
constexpr double kHostRestBeforeLifting = 0.15;
/// A gesture's moves per second of its duration.
constexpr double kHostGestureStepsPerSecond = 33;

int hostGestureSteps(double seconds) {
    // 0.3 seconds give 9.9, rounded to 10 moves. Short gestures still get 2, and from about 18.2
    // seconds on the count stays at 600, so a 60-second drag moves about 10 times a second.
    return std::clamp(static_cast<int>(std::lround(seconds * kHostGestureStepsPerSecond)), 2, 600);
}

/// A point of the element, given in its own coordinates, in the window's.
uikit::CGPoint hostPointInElement(const uikit::UIScreenElement& element, uikit::CGPoint point) {
    // An element without a part is a view of its own, so the view converts the point. For a part
    // the point is an offset from the corner of its frame in the window: 10,5 in a frame at 20,100
    // is 30,105.
    if (!element.part) return element.view->convertPointToView(point, nullptr);
    return {element.frame.minX() + point.x, element.frame.minY() + point.y};
}

bool hostScrollsVertically(const uikit::UIScrollView& scroll) {
    auto insets = scroll.adjustedContentInset();
    // Insets count as content: 700 points of rows with insets of 88 and 34 make 822 and scroll in
    // a list 800 high, though the rows alone would fit. The half point keeps rounding from making
    // a fitting list look scrollable.
    return scroll.isScrollEnabled() &&
           scroll.contentSize().height + insets.top + insets.bottom > scroll.bounds().height() + 0.5;
}

/// The list an element scrolls: the nearest scroll view around it that moves up and down.
std::shared_ptr<uikit::UIScrollView> hostVerticalScroller(const uikit::UIViewPtr& view) {
    for (auto v = view; v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<uikit::UIScrollView>(v);
        // A picker's wheels are scroll views too, lying directly in the picker; they are passed
        // over so that a wheel inside a list leads to the list.
        if (scroll && hostScrollsVertically(*scroll) && !std::dynamic_pointer_cast<uikit::UIPickerView>(v->superview()))
            return scroll;
    }
    return nullptr;
}

/// The paging view that turns the page an element lies on.
std::shared_ptr<uikit::UIScrollView> hostPagingView(const uikit::UIViewPtr& view) {
    for (auto v = view; v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<uikit::UIScrollView>(v);
        if (scroll && scroll->isPagingEnabled() && scroll->contentSize().width > scroll->bounds().width() + 0.5)
            return scroll;
    }
    return nullptr;
}

/// Moves a list by a page of what shows of it (less a little that stays in sight), as a finger
/// would: a steady drag that comes to rest before it lifts, so the list does not glide on.
/// Empty when the list cannot move that way; otherwise the distance moved.
std::optional<uikit::CGFloat> hostScrollByPage(uikit::UIScrollView& scroll, uikit::UIScreenDirection direction) {
    auto window = scroll.window();
    if (!window) return std::nullopt;
    auto frame = scroll.convertRectToView(scroll.bounds(), nullptr);
    auto insets = scroll.adjustedContentInset();
    // What shows of the list is its frame less the insets, where bars lie over it, cut below to
    // the part of the window above the keyboard. Under 20 points there is no room for a drag.
    uikit::CGRect content{frame.minX(), frame.minY() + insets.top, frame.width(),
                          frame.height() - insets.top - insets.bottom};
    auto viewport = content.intersection(UIHostScreen::unobscuredFrame(frame, window));
    if (viewport.height() < 20 || viewport.width() <= 0) return std::nullopt;
    // Part of the old page stays in sight: 44 points, or an eighth of a low viewport. With 600
    // points showing the list moves 556 at most; with 200 it moves 175.
    const uikit::CGFloat overlap = std::min<uikit::CGFloat>(44, viewport.height() / 8);
    const bool down = direction == uikit::UIScreenDirection::down;
    const auto offset = scroll.contentOffset().y;
    // The distance left to the end in that direction. The top rests at an offset of minus the top
    // inset, hence the plus: an offset of 112 under an inset of 88 leaves 200 to go up.
    const auto room =
        down ? scroll.contentSize().height + insets.bottom - scroll.bounds().height() - offset : offset + insets.top;
    const auto distance = std::min(viewport.height() - overlap, room);
    if (distance < 1) return std::nullopt;
    // The finger moves against the content, through the middle of what shows.
    const auto margin = (viewport.height() - distance) / 2;
    uikit::CGPoint top{viewport.midX(), viewport.minY() + margin}, bottom{viewport.midX(), viewport.maxY() - margin};
    auto from = down ? bottom : top, to = down ? top : bottom;
    uikit::UIEventDriver touches(window);
    constexpr int steps = 12;
    touches.touchDown({from});
    for (int i = 1; i <= steps; ++i) {
        uikit::UIEventDriver::wait(0.4 / steps);
        auto t = static_cast<uikit::CGFloat>(i) / steps;
        touches.touchMove({{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
    }
    uikit::UIEventDriver::wait(kHostRestBeforeLifting);
    // A last move to the same point after the rest shows the scroll view a finger that stands
    // still, so lifting carries no speed into a glide.
    touches.touchMove({to});
    touches.touchUp();
    uikit::settle();
    return distance;
}

/// Turns a wheel to the row titled `title` as a person would, tapping the row nearest to it on
/// the wheel until it is chosen; what kept it from that row, if anything.
std::optional<std::string> hostTurnWheel(uikit::UIPickerView& picker, long component, std::string_view title) {
    long rows = picker.numberOfRowsInComponent(component);
    long wanted = -1;
    for (long row = 0; row < rows && wanted < 0; ++row) {
        if (picker.accessibilityTitleForRow(row, component) == std::optional<std::string>(std::string(title)))
            wanted = row;
    }
    if (wanted < 0) return "has no row \"" + std::string(title) + "\"";
    auto wheel = picker.wheelForComponent(component);
    auto window = picker.window();
    const auto rowHeight = picker.rowSizeForComponent(component).height;
    if (!wheel || !window || rowHeight <= 0) return std::string("is not on the screen");
    // A far row takes several turns, as a tap reaches just the rows in sight. The bound of rows +
    // 1 turns ends the loop on a wheel that keeps moving without arriving.
    for (long turns = 0; turns <= rows && picker.selectedRowInComponent(component) != wanted; ++turns) {
        const auto selected = picker.selectedRowInComponent(component);
        // The rows that show on the wheel, in its content's coordinates.
        auto shown = wheel->bounds();
        // Rows wholly in sight: with rows 32 high and bounds from 64 to 280, the first is 2 and
        // the last is floor(8.75) - 1 = 7, as row 8 would end at 288.
        auto firstShown = static_cast<long>(std::ceil(shown.minY() / rowHeight));
        auto lastShown = static_cast<long>(std::floor(shown.maxY() / rowHeight)) - 1;
        // The wanted row if it shows, else the edge row on its side: for row 20 with 2 to 7 in
        // sight, row 7 is tapped first. If that row is already the selected one, another tap would
        // change nothing and the loop ends.
        auto next = std::clamp(wanted, std::max(firstShown, 0L), std::min(lastShown, rows - 1));
        if (next == selected) break;
        uikit::CGPoint centre{shown.midX(), (static_cast<uikit::CGFloat>(next) + 0.5) * rowHeight};
        auto point = wheel->convertPointToView(centre, nullptr);
        // The wheel may lie partly under the keyboard or outside the window; a tap there would
        // reach something else.
        if (!UIHostScreen::unobscuredFrame(window->bounds(), window).contains(point))
            return std::string("cannot be reached there");
        uikit::UIEventDriver(window).tapAtPoint(point);
        uikit::settle();
    }
    if (picker.selectedRowInComponent(component) != wanted) return std::string("does not turn");
    return std::nullopt;
}

/// "X,Y" as a point.
std::optional<uikit::CGPoint> hostParsePoint(std::string_view word) {
    auto comma = word.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto x = hostParseDecimal(word.substr(0, comma));
    auto y = hostParseDecimal(word.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return uikit::CGPoint{*x, *y};
}

}  // namespace

// The stream is kept by reference and must outlive the session; the application must not be null,
// as it is used at once. The policy decides which addresses the application can open, so it is in
// place before start().
UIHostSession::UIHostSession(UIHostOptions options, std::shared_ptr<uikit::UIApplication> application,
                             std::ostream& out)
    : options_(std::move(options)), application_(std::move(application)), out_(out) {
    application_->setURLPolicy(hostDeviceOpensURL);
}

namespace {
// ASCII letters alone are folded, whatever the locale, since schemes are case-insensitive ASCII:
// HTTPS becomes https.
std::string hostLowercasedScheme(std::string scheme) {
    for (auto& c : scheme) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return scheme;
}
}  // namespace

// Decides what the device played here can open: web, mail and phone links and the settings
// address, plus the schemes listed in the main bundle's Info.plist. An address without a scheme is
// refused, and so is an unknown scheme when there is no bundle or no list.
bool hostDeviceOpensURL(const foundation::URL& url) {
    const auto scheme = hostLowercasedScheme(url.scheme().value_or(""));
    if (scheme.empty()) return false;
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel" ||
        scheme + ":" == uikit::UIApplicationOpenSettingsURLString)
        return true;
    // The applications whose schemes the application declares it asks about are installed here.
    const auto bundle = foundation::Bundle::mainBundle();
    const auto* declared =
        bundle ? bundle->objectForInfoDictionaryKey("LSApplicationQueriesSchemes").asArray() : nullptr;
    if (!declared) return false;
    return std::any_of(declared->begin(), declared->end(), [&](const foundation::Value& entry) {
        return entry.isString() && hostLowercasedScheme(entry.stringOr("")) == scheme;
    });
}

void UIHostSession::start() {
    settleHost();
    printTree();
}

// Settling after the termination lets work the application starts on its way out finish, within
// the usual limits.
void UIHostSession::finish() {
    uikit::UIApplicationDriver(application_).terminate();
    settleHost();
}

void UIHostSession::settleHost() {
    // Network exchanges in flight get a few seconds of real time in all: their
    // answers arrive on queues and may start UI work (or more exchanges) in turn.
    const auto& network = foundation::URLSessionCurlTransport::shared();
    const auto networkDeadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHostNetworkSeconds);
    // A round settles the interface, lets exchanges finish, serves the main queue until idle and
    // settles again. An answer may start another exchange, so rounds repeat until none is active
    // or the deadline has passed.
    for (;;) {
        uikit::settle(kHostSettleSeconds);
        auto left = std::chrono::duration<double>(networkDeadline - std::chrono::steady_clock::now()).count();
        // The wait gets what is left of the 5 seconds, not 5 seconds anew: after 2 seconds spent,
        // 3 remain.
        if (network->activeExchangeCount() > 0 && left > 0)
            network->runMainUntilNoExchanges(left);
        foundation::detail::serveMainUntilIdle(kHostQueueIdleSeconds);
        uikit::settle(kHostSettleSeconds);
        // Checked after the last settle, because UI work done there may have started a new
        // exchange. The deadline runs on real time, so a manual clock that stands still cannot
        // keep the loop going.
        if (network->activeExchangeCount() == 0 || std::chrono::steady_clock::now() >= networkDeadline) return;
    }
}

void UIHostSession::printOpenedAddresses() {
    const auto requests = application_->openRequests();
    // openRequestsShown_ marks how far earlier trees have told, so an address is not printed again
    // with the next tree.
    for (auto i = openRequestsShown_; i < requests.size(); ++i)
        out_ << (requests[i].opened ? "opened " : "cannot open ") << requests[i].url.absoluteString() << "\n";
    openRequestsShown_ = std::max(openRequestsShown_, requests.size());
}

void UIHostSession::printTree() {
    printOpenedAddresses();
    // From here on the numbers typed refer to this capture. Whatever prints a tree must pass
    // through here, or the numbers on the display and those in screen_ would differ.
    screen_ = UIHostScreen::capture();
    out_ << screen_.text() << std::flush;
    if (options_.audit) auditFindings_ += printAudit(false);
}

std::size_t UIHostSession::printAudit(bool asked) {
    auto findings = uikit::auditScreen(uikit::UIWindow::keyWindow());
    // Asked for, the findings are the answer; after a tree, each is marked as the audit's.
    for (const auto& finding : findings) out_ << (asked ? "" : "audit: ") << finding.description() << "\n";
    if (findings.empty() && asked) out_ << "no findings\n";
    out_ << std::flush;
    return findings.size();
}

bool UIHostSession::screenShows(std::string_view text) {
    // A capture of its own that does not replace screen_: a passing expect prints no tree, so the
    // numbers last printed must keep their meaning.
    return UIHostScreen::capture().text().find(text) != std::string::npos;
}

void UIHostSession::passTime(double seconds) {
    // A manual clock stands still by itself, so it is moved on and no real waiting is needed.
    // Otherwise the main run loop runs for the whole span, as its end condition is never true.
    if (auto* manual = hostManualClock()) {
        manual->advance(seconds);
        return;
    }
    foundation::RunLoop::main().runUntil([] { return false; }, seconds);
}

UIHostCommandStatus UIHostSession::fail(const std::string& message) {
    out_ << "error: " << message << "\n" << std::flush;
    return UIHostCommandStatus::failed;
}

// Fills refreshed and returns its address, or prints an error and returns null, so callers just
// return failed. The copy belongs to the caller and outlives a new capture, which replaces the
// targets in screen_.
const UIHostTarget* UIHostSession::targetNamed(std::string_view word, UIHostTarget& refreshed) {
    auto number = hostParseNumber(word);
    // "LABEL" names the element by its exact label, so a script survives a screen whose order changed.
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        const auto label = word.substr(1, word.size() - 2);
        const auto numbers = screen_.targetsLabelled(label);
        if (numbers.empty()) {
            fail("no element on the screen is labelled " + std::string(word));
            return nullptr;
        }
        if (numbers.size() > 1) {
            std::string list;
            // The numbers are listed so that the next command can choose one, as in: 2 elements
            // are labelled "Edit" (4, 9): use a number.
            for (auto n : numbers) list += (list.empty() ? "" : ", ") + std::to_string(n);
            fail(std::to_string(numbers.size()) + " elements are labelled " + std::string(word) + " (" + list +
                 "): use a number");
            return nullptr;
        }
        number = numbers.front();
    }
    const UIHostTarget* target = number ? screen_.target(*number) : nullptr;
    if (!target) {
        fail(word.empty() ? std::string("a number from the screen is missing")
                          : "no element " + std::string(word) + " on the screen");
        return nullptr;
    }
    refreshed = *target;
    // These kinds are looked up in a new snapshot, by view and part. Rows, lists and pages instead
    // have their frame worked out from the view itself, cut to the window's bounds, once the view
    // is known to be in a window still.
    if (target->kind == UIHostTarget::Kind::element || target->kind == UIHostTarget::Kind::tab) {
        auto fresh = hostFreshElement(target->element);
        if (!fresh) {
            fail("element " + std::string(word) + " is no longer on the screen");
            return nullptr;
        }
        refreshed.element = *fresh;
    } else {
        const auto& view = target->element.view;
        auto window = view->window();
        if (!window) {
            fail("element " + std::string(word) + " is no longer on the screen");
            return nullptr;
        }
        refreshed.element.frame = view->convertRectToView(view->bounds(), nullptr).intersection(window->bounds());
    }
    return &refreshed;
}

UIHostCommandStatus UIHostSession::execute(std::string_view line) {
    foundation::dispatchPreconditionOnMain("UIHostSession.execute");
    auto trimmed = hostTrimmed(line);
    // Script comments are dropped before the echo, so they leave no trace in the output.
    if (!trimmed.empty() && trimmed.front() == '#') return UIHostCommandStatus::ok;
    if (echoesCommands_) out_ << "> " << trimmed << "\n";
    auto [command, rest] = hostFirstWord(trimmed);
    auto status = run(command, rest);
    switch (status) {
        case UIHostCommandStatus::unknownCommand:
            // run prints nothing for a name it does not find, so the message is written here.
            out_ << "error: unknown command \"" << command << "\" (help lists the commands)\n" << std::flush;
            ++failures_;
            break;
        case UIHostCommandStatus::expectationFailed:
            ++failures_;
            break;
        default:
            break;
    }
    return status;
}

/// What a handler works with. It reaches the session's private parts for the handlers, which
/// live in this file beside the table that names them.
class UIHostCommandCall {
public:
    // The first word is split off with quotes respected, since it is often an element's name;
    // handlers that take a whole text or path read rest instead. The views point into the command
    // line and last as long as it does.
    UIHostCommandCall(UIHostSession& session, std::string_view command, std::string_view rest)
        : command(command), rest(rest), session_(session) {
        std::tie(first, remainder) = hostFirstWordOrQuote(rest);
    }

    /// The command as typed, everything after it, its first word, and what follows that word.
    std::string_view command, rest, first, remainder;

    /// Settles and prints the screen: the answer of a command that acted on it.
    UIHostCommandStatus done() {
        // Settling comes first, or the tree would show the screen in mid-change and its numbers
        // could be out of date at once.
        session_.settleHost();
        session_.printTree();
        return UIHostCommandStatus::ok;
    }
    UIHostCommandStatus fail(const std::string& message) { return session_.fail(message); }
    /// The target numbered by the first word, with a fresh frame; null (and an error printed) otherwise.
    const UIHostTarget* target() { return session_.targetNamed(first, refreshed_); }

    std::ostream& out() { return session_.out_; }
    const UIHostScreen& lastScreen() const { return session_.screen_; }
    const UIHostOptions& options() const { return session_.options_; }
    uikit::UIApplication& application() { return *session_.application_; }
    uikit::UIApplicationDriver applicationDriver() { return uikit::UIApplicationDriver(session_.application_); }
    std::size_t nextScreenshotNumber() { return ++session_.screenshots_; }
    bool& landscape() { return session_.landscape_; }

    void settle() { session_.settleHost(); }
    void printTree() { session_.printTree(); }
    void printAudit() { session_.printAudit(true); }
    void passTime(double seconds) { session_.passTime(seconds); }
    bool screenShows(std::string_view text) { return session_.screenShows(text); }

private:
    UIHostSession& session_;
    UIHostTarget refreshed_;
};

namespace {

UIHostCommandStatus hostRedrawCommand(UIHostCommandCall& call) { return call.done(); }

UIHostCommandStatus hostHelpCommand(UIHostCommandCall& call) {
    call.out() << UIHostSession::helpText() << std::flush;
    return UIHostCommandStatus::ok;
}

UIHostCommandStatus hostQuitCommand(UIHostCommandCall&) { return UIHostCommandStatus::quit; }

/// `tap N`, and `select N` that also turns a wheel to a row.
UIHostCommandStatus hostTapCommand(UIHostCommandCall& call) {
    const bool selects = call.command == "select";
    auto* target = call.target();
    if (!target) return UIHostCommandStatus::failed;
    auto picker = std::dynamic_pointer_cast<uikit::UIPickerView>(target->element.view);
    // A wheel is an element of the picker view whose part is its component. The value is the rest
    // of the line, so select 4 New York looks for the row New York, blanks included; quotes around
    // it would not be removed.
    if (selects && picker && target->element.part) {
        if (call.remainder.empty()) return call.fail("select N VALUE turns wheel N to the row VALUE");
        if (auto kept = hostTurnWheel(*picker, static_cast<long>(*target->element.part), call.remainder))
            return call.fail("wheel " + std::string(call.first) + " " + *kept);
        return call.done();
    }
    if (!call.remainder.empty()) return call.fail("only a wheel takes a value: select N VALUE");
    if (selects) {
        // select is stricter than tap: a plain button is refused here, so a script that means to
        // choose something does not press it by mistake.
        bool choosable = target->kind == UIHostTarget::Kind::row || target->kind == UIHostTarget::Kind::tab ||
                         target->element.part.has_value();
        if (!choosable) return call.fail("element " + std::string(call.first) + " is not a row, segment or tab");
    }
    if (!hostTapElement(target->element))
        return call.fail("element " + std::string(call.first) + " is disabled or covered");
    return call.done();
}

/// `type`, `paste` and `clear`: the field is tapped first, as a person would, then the keyboard acts.
UIHostCommandStatus hostTextCommand(UIHostCommandCall& call) {
    auto* target = call.target();
    if (!target) return UIHostCommandStatus::failed;
    if (call.command != "clear" && call.remainder.empty())
        return call.fail(std::string(call.command) + " needs a text");
    // Only a field is tapped: tapping a row or a button to type into it would act on it.
    if (!target->isTextInput) return call.fail("element " + std::string(call.first) + " is not a field");
    if (!hostTapElement(target->element))
        return call.fail("element " + std::string(call.first) + " is disabled or covered");
    // The keyboard's input is asked for once the tap has had its effect on the field, so UI work
    // settles first. A tap that brings up no input ends in the error below.
    uikit::settle(kHostSettleSeconds);
    auto* input = uikit::UIKeyboardDriver::textInput();
    if (!input) return call.fail("element " + std::string(call.first) + " takes no text");
    uikit::UIKeyboardDriver keyboard;
    if (call.command == "type") {
        keyboard.type(call.remainder);
    } else if (call.command == "paste") {
        keyboard.paste(call.remainder);
    } else {
        // Deletes as the user would, so delegates see each change; bounded in case one refuses.
        for (int i = 0; i < 10000 && input->hasText(); ++i) keyboard.deleteBackward();
    }
    return call.done();
}

UIHostCommandStatus hostReturnCommand(UIHostCommandCall& call) {
    if (!uikit::UIKeyboardDriver().pressReturn()) return call.fail("nothing takes the return key");
    return call.done();
}

UIHostCommandStatus hostBackCommand(UIHostCommandCall& call) {
    for (const auto& e : uikit::UIScreenDriver().snapshot()) {
        // The back button is known by its navigation bar: the ancestors of an element are climbed
        // to the nearest bar, and the bar's back button is compared with the element's view. Other
        // buttons in the bar do not match, and without a match the command fails.
        auto bar = std::dynamic_pointer_cast<uikit::UINavigationBar>(e.view->superview());
        for (auto v = e.view->superview(); v && !bar; v = v->superview())
            bar = std::dynamic_pointer_cast<uikit::UINavigationBar>(v);
        if (bar && bar->backButton() == e.view) {
            hostTapElement(e);
            return call.done();
        }
    }
    return call.fail("there is no back button");
}

UIHostCommandStatus hostTabCommand(UIHostCommandCall& call) {
    // K counts along the tab bar and is not a number of the tree: tab 2 is the second tab even if
    // the tree numbers it 14. The tabs are gathered from the last printed screen, in its order.
    auto index = hostParseNumber(call.first);
    const auto& screen = call.lastScreen();
    std::vector<const UIHostTarget*> tabs;
    for (std::size_t n = 1; n <= screen.targetCount(); ++n) {
        if (screen.target(n)->kind == UIHostTarget::Kind::tab) tabs.push_back(screen.target(n));
    }
    if (tabs.empty()) return call.fail("there is no tab bar");
    if (!index || *index == 0 || *index > tabs.size())
        return call.fail("tab is a number from 1 to " + std::to_string(tabs.size()));
    auto fresh = hostFreshElement(tabs[*index - 1]->element);
    if (!fresh) return call.fail("the tab bar is no longer on the screen");
    if (!hostTapElement(*fresh)) return call.fail("tab " + std::string(call.first) + " is disabled");
    return call.done();
}

UIHostCommandStatus hostScrollCommand(UIHostCommandCall& call) {
    auto direction = hostDirection(call.remainder);
    // An empty direction differs from both values, so a missing or unknown word gets the usage
    // line just as left and right do.
    if (direction != uikit::UIScreenDirection::up && direction != uikit::UIScreenDirection::down)
        return call.fail("scroll N down|up");
    auto* target = call.target();
    if (!target) return UIHostCommandStatus::failed;
    // A row or an element of a list scrolls its list.
    auto list = hostVerticalScroller(target->element.view);
    if (!list) return call.fail("element " + std::string(call.first) + " is in no list that scrolls");
    if (!hostScrollByPage(*list, *direction))
        return call.fail("list " + std::string(call.first) + " cannot scroll further " + std::string(call.remainder));
    return call.done();
}

UIHostCommandStatus hostSwipeCommand(UIHostCommandCall& call) {
    auto direction = hostDirection(call.remainder);
    if (direction != uikit::UIScreenDirection::left && direction != uikit::UIScreenDirection::right)
        return call.fail("swipe N left|right");
    auto* target = call.target();
    if (!target) return UIHostCommandStatus::failed;
    // A copy, because the swipe may be aimed at the paging view instead of the element named. Its
    // part is then cleared, as the whole view is meant, and its frame cut to what shows, so the
    // finger does not start under the keyboard.
    auto element = target->element;
    // On pages, a swipe anywhere turns the page.
    if (auto pages = hostPagingView(element.view); pages && pages->window()) {
        element.view = pages;
        element.part.reset();
        element.frame =
            UIHostScreen::unobscuredFrame(pages->convertRectToView(pages->bounds(), nullptr), pages->window());
    }
    if (!uikit::UIScreenDriver().swipe(element, *direction))
        return call.fail("element " + std::string(call.first) + " cannot be moved");
    return call.done();
}

UIHostCommandStatus hostPinchCommand(UIHostCommandCall& call) {
    auto* target = call.target();
    if (!target) return UIHostCommandStatus::failed;
    auto window = uikit::UIWindow::keyWindow();
    if (!window) return call.fail("there is no window");
    if (call.remainder != "in" && call.remainder != "out") return call.fail("pinch N in|out");
    auto frame = UIHostScreen::unobscuredFrame(target->element.frame, window);
    // The distance between the fingers runs between a fifth and four fifths of the shorter side:
    // on 200 points, pinch out goes from 40 to 160 and pinch in the other way. Under 10 points the
    // fingers would all but meet.
    auto span = std::min(frame.width(), frame.height());
    if (span < 10) return call.fail("element " + std::string(call.first) + " is too small to pinch");
    auto near = span * 0.2, far = span * 0.8;
    const bool in = call.remainder == "in";
    uikit::UIEventDriver(window).pinch({frame.midX(), frame.midY()}, in ? far : near, in ? near : far);
    return call.done();
}

/// `drag N X1 Y1 X2 Y2 [S]` and `drag N path X,Y X,Y ...`.
UIHostCommandStatus hostDragCommand(UIHostCommandCall& call) {
    auto* target = call.target();
    if (!target) return UIHostCommandStatus::failed;
    auto window = uikit::UIWindow::keyWindow();
    if (!window) return call.fail("there is no window");
    std::vector<std::string_view> words;
    for (auto left = call.remainder; !left.empty();) {
        auto [word, next] = hostFirstWord(left);
        words.push_back(word);
        left = next;
    }
    std::vector<uikit::CGPoint> points;
    double seconds = 0.3;
    // The word path chooses the second form. The first has four numbers and maybe a duration: 0 0
    // 100 50 0.5 goes from 0,0 to 100,50 in half a second; left out, the duration is 0.3.
    if (!words.empty() && words.front() == "path") {
        for (std::size_t i = 1; i < words.size(); ++i) {
            auto point = hostParsePoint(words[i]);
            if (!point) return call.fail("drag N path X,Y X,Y ... takes points like 10,20");
            points.push_back(*point);
        }
        if (points.size() < 2) return call.fail("drag N path X,Y X,Y ... takes two points or more");
    } else {
        std::vector<double> numbers;
        for (auto word : words) {
            auto number = hostParseDecimal(word);
            if (!number) return call.fail("drag N X1 Y1 X2 Y2 [S] takes numbers");
            numbers.push_back(*number);
        }
        if (numbers.size() != 4 && numbers.size() != 5) return call.fail("drag N X1 Y1 X2 Y2 [S]");
        if (numbers.size() == 5) {
            if (numbers[4] <= 0 || numbers[4] > 60) return call.fail("drag takes from 0 to 60 seconds");
            seconds = numbers[4];
        }
        points = {{numbers[0], numbers[1]}, {numbers[2], numbers[3]}};
    }
    // Done for the whole path before the touch goes down, so a view that moves with the finger
    // does not bend the rest of the path.
    for (auto& point : points) point = hostPointInElement(target->element, point);
    // The same pace along every stretch of the path.
    const int steps = hostGestureSteps(seconds) / static_cast<int>(points.size() - 1) + 1;
    // Moves are shared out among the stretches, plus one so that a path with many points still has
    // a move on each. In 0.3 seconds two points give 11 moves; four points give 10 / 3 + 1 = 4 on
    // each of 3 stretches, 12 moves of 0.025 seconds.
    const double stepSeconds = seconds / (steps * static_cast<double>(points.size() - 1));
    uikit::UIEventDriver touches(window);
    touches.touchDown({points.front()});
    for (std::size_t leg = 1; leg < points.size(); ++leg) {
        auto from = points[leg - 1], to = points[leg];
        for (int i = 1; i <= steps; ++i) {
            uikit::UIEventDriver::wait(stepSeconds);
            auto t = static_cast<uikit::CGFloat>(i) / static_cast<uikit::CGFloat>(steps);
            touches.touchMove({{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
        }
    }
    touches.touchUp();
    return call.done();
}

UIHostCommandStatus hostAuditCommand(UIHostCommandCall& call) {
    if (!call.rest.empty()) return call.fail("audit takes nothing");
    // Settled first so the audit judges a screen at rest; the tree is not printed again, so its
    // numbers stay as they were.
    call.settle();
    call.printAudit();
    return UIHostCommandStatus::ok;
}

/// The top-most visible view that holds an assistive reader's focus: a popover's or sheet's container.
uikit::UIViewPtr hostTopModalOverlay(const uikit::UIViewPtr& view) {
    if (view->isHidden() || view->alpha() < 0.01) return nullptr;
    // The view itself is the answer until something in front of it is found: a later child lies
    // over earlier ones and a deeper one over its parent, so the last find wins. A hidden view
    // ends the search of its branch.
    uikit::UIViewPtr found = view->accessibilityViewIsModal() ? view : nullptr;
    for (const auto& child : view->subviews()) {
        if (auto inner = hostTopModalOverlay(child)) found = inner;
    }
    return found;
}

/// `tap-outside` taps where the overlay's backdrop takes the touch (a view the size of the whole
/// overlay), not its content: a person's way to dismiss a popover.
UIHostCommandStatus hostTapOutsideCommand(UIHostCommandCall& call) {
    if (!call.rest.empty()) return call.fail("tap-outside takes nothing more");
    auto window = uikit::UIWindow::keyWindow();
    auto overlay = window ? hostTopModalOverlay(window) : nullptr;
    if (!overlay) return call.fail("nothing shows over the screen");
    const auto area = overlay->convertRectToView(overlay->bounds(), nullptr);
    // Near the middles of the edges first, then the corners, a little inside the overlay.
    constexpr std::array<std::pair<double, double>, 8> places{
        {{0.5, 0.06}, {0.5, 0.94}, {0.06, 0.5}, {0.94, 0.5}, {0.06, 0.06}, {0.94, 0.06}, {0.06, 0.94}, {0.94, 0.94}}};
    // In an overlay of 400 by 800 at the origin the first try is 200,48. The first place where the
    // backdrop takes the touch is tapped and ends the command.
    for (const auto& [across, down] : places) {
        const uikit::CGPoint point{area.minX() + across * area.width(), area.minY() + down * area.height()};
        auto hit = window->hitTest(point);
        if (!hit || !hit->isDescendantOfView(*overlay)) continue;
        const auto hitArea = hit->convertRectToView(hit->bounds(), nullptr);
        // Smaller than the overlay means content, such as a button or the popover's box, which
        // must not be pressed.
        if (hitArea.width() < area.width() || hitArea.height() < area.height()) continue;
        uikit::UIEventDriver(window).tapAtPoint(point);
        return call.done();
    }
    return call.fail("nothing beside what shows takes a touch");
}

UIHostCommandStatus hostWaitCommand(UIHostCommandCall& call) {
    auto seconds = hostParseDecimal(call.first);
    if (!seconds || *seconds < 0 || !call.remainder.empty()) return call.fail("wait takes seconds, e.g. wait 1.5");
    call.passTime(*seconds);
    return call.done();
}

/// `expect TEXT` looks once; `wait-for TEXT` lets time pass until the text shows.
UIHostCommandStatus hostExpectCommand(UIHostCommandCall& call) {
    const bool waits = call.command == "wait-for";
    // The whole rest of the line is the text, quotes included, and it may match anywhere in the
    // tree, numbers and brackets too; case counts.
    if (call.rest.empty()) return call.fail(std::string(call.command) + " needs a text");
    call.settle();
    bool shows = call.screenShows(call.rest);
    // Waited time is summed from the steps, about 100 of them at most, so what settling takes is
    // not counted. expect skips the loop, as waits is false.
    for (double waited = 0; waits && !shows && waited < kHostWaitForSeconds; waited += kHostWaitForStep) {
        call.passTime(kHostWaitForStep);
        uikit::settle(kHostSettleSeconds);
        shows = call.screenShows(call.rest);
    }
    if (!shows) {
        call.out() << "error: expected \"" << call.rest << "\" is not on the screen\n";
        call.printTree();
        return UIHostCommandStatus::expectationFailed;
    }
    if (waits) call.printTree();
    return UIHostCommandStatus::ok;
}

UIHostCommandStatus hostScreenshotCommand(UIHostCommandCall& call) {
    std::filesystem::path path = std::string(call.rest);
    // Only a shot without a name uses up a number: the first is screenshot-1.png. A folder set in
    // the options is put before relative paths, and an absolute path is used as given.
    if (call.rest.empty()) path = "screenshot-" + std::to_string(call.nextScreenshotNumber()) + ".png";
    const auto& folder = call.options().screenshotsDirectory;
    if (folder && path.is_relative()) {
        path = *folder / path;
        // The folder of --screenshots is made on first use; a failure shows when writing.
        std::error_code ignored;
        std::filesystem::create_directories(*folder, ignored);
    }
    call.settle();
    auto shot = writeHostScreenshot(nullptr, path.string());
    if (!shot) return call.fail(shot.error()->localizedDescription());
    for (const auto& lost : shot->emptyFramedViews) call.out() << "warning: " << lost << "\n";
    call.out() << "screenshot " << path.string() << " (" << shot->image->width() << "\u00d7" << shot->image->height()
               << ")\n"
               << std::flush;
    return UIHostCommandStatus::ok;
}

UIHostCommandStatus hostPushCommand(UIHostCommandCall& call) {
    if (call.rest.empty()) return call.fail("push needs a payload file");
    auto delivered = usernotifications::UNPushSource::deliverFile(std::string(call.rest));
    if (!delivered) return call.fail(delivered.error()->localizedDescription());
    call.out() << "delivered " << delivered.value()
               << (delivered.value() == 1 ? " notification\n" : " notifications\n");
    return call.done();
}

/// A link from another application arrives as the system delivers it: the other application comes to
/// the front (this one resigns and goes to the background), the link is handed over, and this one comes
/// back to the front and becomes active; so it works from any state.
template <class Deliver>
bool hostDeliverFromAnotherApplication(uikit::UIApplicationDriver driver, Deliver&& deliver) {
    // Read once, before the steps change it. An active application resigns and then goes to the
    // background, an inactive one goes straight there, and one in the background stays. deliver
    // runs in between, and the return to the front follows even when the link is declined.
    const auto state = driver.application()->applicationState();
    if (state == uikit::UIApplicationState::active) (void)driver.resignActive();
    if (state != uikit::UIApplicationState::background) (void)driver.enterBackground();
    const bool taken = deliver();
    (void)driver.enterForeground();
    return taken;
}

UIHostCommandStatus hostOpenCommand(UIHostCommandCall& call) {
    auto url = foundation::URL::create(call.rest);
    if (call.rest.empty() || !url) return call.fail("open needs a URL");
    auto& application = call.application();
    const bool opened = hostDeliverFromAnotherApplication(call.applicationDriver(), [&] {
        // Without a delegate there is no one to take the link, so it counts as declined. That is
        // an answer and not an error: the screen is printed either way.
        auto delegate = application.delegate();
        return delegate && delegate->applicationOpenURL(application, *url, {});
    });
    call.out() << (opened ? "opened " : "the application declined ") << call.rest << "\n";
    return call.done();
}

UIHostCommandStatus hostLinkCommand(UIHostCommandCall& call) {
    auto url = foundation::URL::create(call.rest);
    if (call.rest.empty() || !url) return call.fail("link needs a URL");
    auto activity = foundation::NSUserActivity::create(std::string(foundation::NSUserActivityTypeBrowsingWeb));
    // The address travels in a web-browsing activity through continueUserActivity, whereas open
    // hands it to the delegate's open-URL method.
    activity->setWebpageURL(*url);
    auto driver = call.applicationDriver();
    const bool continued =
        hostDeliverFromAnotherApplication(driver, [&] { return driver.continueUserActivity(activity); });
    call.out() << (continued ? "continued " : "the application declined ") << call.rest << "\n";
    return call.done();
}

/// The quick action's answer may come after some delay of the application's; a person waits this long for it.
constexpr double kHostShortcutAnswerSeconds = 2;

UIHostCommandStatus hostShortcutCommand(UIHostCommandCall& call) {
    if (call.first.empty() || !call.remainder.empty()) return call.fail("shortcut needs a quick-action type");
    uikit::UIApplicationShortcutItem item;
    item.type = std::string(call.first);
    // Shared with the handler, because the application may answer after this command has given up
    // and returned. The empty optional means not answered yet, as opposed to an answer of false.
    auto answer = std::make_shared<std::optional<bool>>();
    auto driver = call.applicationDriver();
    if (!driver.performActionForShortcutItem(item, [answer](bool handled) { *answer = handled; }))
        return call.fail("the application is not running");
    call.settle();
    // About 20 steps of 0.1 seconds at most, with a settle after each, ending at the first answer.
    // Under a manual clock this is also what moves the application's delay on.
    for (double waited = 0; !*answer && waited < kHostShortcutAnswerSeconds; waited += kHostWaitForStep) {
        call.passTime(kHostWaitForStep);
        call.settle();
    }
    if (!*answer) {
        call.out() << "the application has not answered quick action " << item.type << "\n";
    } else {
        call.out() << (**answer ? "performed quick action " : "the application did not handle quick action ")
                   << item.type << "\n";
    }
    return call.done();
}

UIHostCommandStatus hostRotateCommand(UIHostCommandCall& call) {
    auto& landscape = call.landscape();
    auto to = landscape ? uikit::UIInterfaceOrientation::portrait : uikit::UIInterfaceOrientation::landscapeRight;
    // The device turns first, so what the interface does while turning reads the new orientation;
    // a turn the interface refuses is not made.
    auto& device = uikit::UIDevice::currentDevice();
    // Kept so the device can be put back if the interface refuses. landscape refers to the
    // session's own flag and is turned over after success alone, so it keeps in step with the
    // interface.
    const auto held = device.orientation();
    device.setOrientation(uikit::deviceOrientationShowingInterfaceOrientation(static_cast<long>(to)));
    if (!call.applicationDriver().rotateToInterfaceOrientation(static_cast<long>(to))) {
        device.setOrientation(held);
        return call.fail("the interface does not turn that way");
    }
    landscape = !landscape;
    return call.done();
}

UIHostCommandStatus hostBackgroundCommand(UIHostCommandCall& call) {
    if (!call.applicationDriver().enterBackground()) return call.fail("the application is already in the background");
    return call.done();
}

UIHostCommandStatus hostForegroundCommand(UIHostCommandCall& call) {
    if (!call.applicationDriver().enterForeground()) return call.fail("the application is already in the foreground");
    return call.done();
}

UIHostCommandStatus hostLocationCommand(UIHostCommandCall& call) {
    auto [second, extra] = hostFirstWord(call.remainder);
    auto latitude = hostParseDecimal(call.first);
    auto longitude = hostParseDecimal(second);
    // The parse results are tested first, as the range tests read their values. The limits
    // themselves are allowed, so 90 and -180 pass, and a third word is refused.
    if (!latitude || !longitude || !extra.empty() || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return call.fail("location takes a latitude and a longitude in degrees, e.g. location 47.37 8.54");
    corelocation::CLLocationSource::shared().deliverLocations({corelocation::CLLocation(*latitude, *longitude)});
    return call.done();
}

// The commands in the order `help` lists them; a new command is a row here and its handler above.
constexpr UIHostCommand kHostCommands[] = {
    {"tap", "N", "tap element N (a button, a row, a link); N may be \"LABEL\", its exact label", hostTapCommand},
    {"type", "N TEXT", "type TEXT into field N, a character at a time", hostTextCommand},
    {"paste", "N TEXT", "paste TEXT into field N", hostTextCommand},
    {"clear", "N", "delete the text of field N", hostTextCommand},
    {"return", "", "press the return key", hostReturnCommand},
    {"tap-outside", "", "tap beside the popover or sheet that shows", hostTapOutsideCommand},
    {"back", "", "tap the back button", hostBackCommand},
    {"tab", "K", "choose tab K (from 1)", hostTabCommand},
    {"scroll", "N down|up", "scroll list N (or the list of row or element N) by a page", hostScrollCommand},
    {"swipe", "N left|right", "swipe across element N (on pages, turn the page)", hostSwipeCommand},
    {"select", "N", "choose row, segment or tab N", hostTapCommand},
    {"select", "N VALUE", "turn wheel N to the row VALUE", hostTapCommand},
    {"drag", "N X1 Y1 X2 Y2 [S]", "drag a finger across element N in S seconds (0.3)", hostDragCommand},
    {"drag", "N path X,Y X,Y ...", "drag a finger along the points", hostDragCommand},
    {"pinch", "N in|out", "pinch element N with two fingers", hostPinchCommand},
    {"wait", "S", "let S seconds pass", hostWaitCommand},
    {"wait-for", "TEXT", "wait until TEXT shows (10 seconds at most)", hostExpectCommand},
    {"expect", "TEXT", "check that TEXT shows", hostExpectCommand},
    {"audit", "", "list what the screen audit finds on the screen", hostAuditCommand},
    {"screenshot", "[FILE]", "write a PNG of the screen", hostScreenshotCommand},
    {"push", "FILE.json", "deliver a push payload", hostPushCommand},
    {"open", "URL", "open a deep link from another application", hostOpenCommand},
    {"link", "URL", "follow a universal link from another application (a web-browsing activity)", hostLinkCommand},
    {"shortcut", "TYPE", "choose the quick action TYPE on the icon", hostShortcutCommand},
    {"rotate", "", "turn the device", hostRotateCommand},
    {"background", "", "send the application to the background", hostBackgroundCommand},
    {"foreground", "", "bring it back", hostForegroundCommand},
    {"location", "LAT LON", "report a location fix", hostLocationCommand},
    {"help", "", "this list", hostHelpCommand},
    {"quit", "", "end the session", hostQuitCommand},
};

/// Where a command's help starts, after its name and arguments (longer ones push it on).
constexpr std::size_t kHostHelpColumn = 20;

std::string hostHelpText() {
    std::string text = "commands (N is a number of the screen; X and Y are points in element N):\n";
    for (const auto& command : kHostCommands) {
        std::string usage(command.name);
        if (!command.arguments.empty()) usage.append(" ").append(command.arguments);
        text.append("  ").append(usage);
        // Pads to a column, with two blanks at least: tap N has 5 characters and gets 17 blanks,
        // while drag N X1 Y1 X2 Y2 [S] has 22 and gets 2. Taking the larger size first keeps the
        // unsigned subtraction from going below zero.
        text.append(std::max(kHostHelpColumn, usage.size()) - usage.size() + 2, ' ');
        text.append(command.help).append("\n");
    }
    return text;
}

}  // namespace

std::span<const UIHostCommand> UIHostSession::commands() { return kHostCommands; }

std::string_view UIHostSession::helpText() {
    // Built on the first call and kept to the end of the program, so the returned view stays
    // valid, even while other statics are being destroyed.
    static const auto* text = new std::string(hostHelpText());
    return *text;
}

UIHostCommandStatus UIHostSession::run(std::string_view command, std::string_view rest) {
    UIHostCommandCall call(*this, command, rest);
    if (command.empty()) return hostRedrawCommand(call);
    for (const auto& row : kHostCommands) {
        // Names must match exactly, case included. select and drag have two rows for their two
        // forms, but both rows name the same handler, so the first match will do; a second row for
        // another command must keep to that.
        if (row.name == command) return row.handler(call);
    }
    return UIHostCommandStatus::unknownCommand;
}

}  // namespace uikithost
