#include "Platform/UIKitHost/UIHostSession.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URLSessionCurlTransport.hpp"
#include "Platform/UIKit/UIButton.hpp"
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
constexpr double kHostNetworkSeconds = 5;
/// How long `wait-for` looks for its text, and how often.
constexpr double kHostWaitForSeconds = 10;
constexpr double kHostWaitForStep = 0.1;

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

std::optional<std::size_t> hostParseNumber(std::string_view word) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<double> hostParseDecimal(std::string_view word) {
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

foundation::ManualClock* hostManualClock() {
    return dynamic_cast<foundation::ManualClock*>(&foundation::Clock::current());
}

/// The same element in a fresh snapshot (it may have moved since the tree was printed).
std::optional<uikit::UIScreenElement> hostFreshElement(const uikit::UIScreenElement& old) {
    for (auto& e : uikit::UIScreenDriver().snapshot()) {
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
    return std::clamp(static_cast<int>(std::lround(seconds * kHostGestureStepsPerSecond)), 2, 600);
}

/// A point of the element, given in its own coordinates, in the window's.
uikit::CGPoint hostPointInElement(const uikit::UIScreenElement& element, uikit::CGPoint point) {
    if (!element.part) return element.view->convertPointToView(point, nullptr);
    return {element.frame.minX() + point.x, element.frame.minY() + point.y};
}

bool hostScrollsVertically(const uikit::UIScrollView& scroll) {
    auto insets = scroll.adjustedContentInset();
    return scroll.isScrollEnabled() &&
           scroll.contentSize().height + insets.top + insets.bottom > scroll.bounds().height() + 0.5;
}

/// The list an element scrolls: the nearest scroll view around it that moves up and down.
std::shared_ptr<uikit::UIScrollView> hostVerticalScroller(const uikit::UIViewPtr& view) {
    for (auto v = view; v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<uikit::UIScrollView>(v);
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
    uikit::CGRect content{frame.minX(), frame.minY() + insets.top, frame.width(),
                          frame.height() - insets.top - insets.bottom};
    auto viewport = content.intersection(UIHostScreen::unobscuredFrame(frame, window));
    if (viewport.height() < 20 || viewport.width() <= 0) return std::nullopt;
    const uikit::CGFloat overlap = std::min<uikit::CGFloat>(44, viewport.height() / 8);
    const bool down = direction == uikit::UIScreenDirection::down;
    const auto offset = scroll.contentOffset().y;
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
    for (long turns = 0; turns <= rows && picker.selectedRowInComponent(component) != wanted; ++turns) {
        const auto selected = picker.selectedRowInComponent(component);
        // The rows that show on the wheel, in its content's coordinates.
        auto shown = wheel->bounds();
        auto firstShown = static_cast<long>(std::ceil(shown.minY() / rowHeight));
        auto lastShown = static_cast<long>(std::floor(shown.maxY() / rowHeight)) - 1;
        auto next = std::clamp(wanted, std::max(firstShown, 0L), std::min(lastShown, rows - 1));
        if (next == selected) break;
        uikit::CGPoint centre{shown.midX(), (static_cast<uikit::CGFloat>(next) + 0.5) * rowHeight};
        auto point = wheel->convertPointToView(centre, nullptr);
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

UIHostSession::UIHostSession(UIHostOptions options, std::shared_ptr<uikit::UIApplication> application,
                             std::ostream& out)
    : options_(std::move(options)), application_(std::move(application)), out_(out) {}

std::string_view UIHostSession::helpText() {
    return "commands (N is a number of the screen; X and Y are points in element N):\n"
           "  tap N                 tap element N (a button, a row, a link)\n"
           "  type N TEXT           type TEXT into field N, a character at a time\n"
           "  paste N TEXT          paste TEXT into field N\n"
           "  clear N               delete the text of field N\n"
           "  return                press the return key\n"
           "  back                  tap the back button\n"
           "  tab K                 choose tab K (from 1)\n"
           "  scroll N down|up      scroll list N (or the list of row or element N) by a page\n"
           "  swipe N left|right    swipe across element N (on pages, turn the page)\n"
           "  select N              choose row, segment or tab N\n"
           "  select N VALUE        turn wheel N to the row VALUE\n"
           "  drag N X1 Y1 X2 Y2 [S]  drag a finger across element N in S seconds (0.3)\n"
           "  drag N path X,Y X,Y ...  drag a finger along the points\n"
           "  pinch N in|out        pinch element N with two fingers\n"
           "  wait S                let S seconds pass\n"
           "  wait-for TEXT         wait until TEXT shows (10 seconds at most)\n"
           "  expect TEXT           check that TEXT shows\n"
           "  audit                 list what the screen audit finds on the screen\n"
           "  screenshot [FILE]     write a PNG of the screen\n"
           "  push FILE.json        deliver a push payload\n"
           "  open URL              hand a deep link to the application\n"
           "  link URL              continue a universal link (a web-browsing activity)\n"
           "  rotate                turn the device\n"
           "  background            send the application to the background\n"
           "  foreground            bring it back\n"
           "  location LAT LON      report a location fix\n"
           "  help                  this list\n"
           "  quit                  end the session\n";
}

void UIHostSession::start() {
    settleHost();
    printTree();
}

void UIHostSession::finish() {
    uikit::UIApplicationDriver(application_).terminate();
    settleHost();
}

void UIHostSession::settleHost() {
    // Network exchanges in flight get a few seconds of real time in all: their
    // answers arrive on queues and may start UI work (or more exchanges) in turn.
    const auto& network = foundation::URLSessionCurlTransport::shared();
    const auto networkDeadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHostNetworkSeconds);
    for (;;) {
        uikit::settle(kHostSettleSeconds);
        auto left = std::chrono::duration<double>(networkDeadline - std::chrono::steady_clock::now()).count();
        if (network->activeExchangeCount() > 0 && left > 0)
            foundation::RunLoop::main().runUntil([&] { return network->activeExchangeCount() == 0; }, left);
        foundation::detail::serveMainUntilIdle(kHostQueueIdleSeconds);
        uikit::settle(kHostSettleSeconds);
        if (network->activeExchangeCount() == 0 || std::chrono::steady_clock::now() >= networkDeadline) return;
    }
}

void UIHostSession::printTree() {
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
    return UIHostScreen::capture().text().find(text) != std::string::npos;
}

void UIHostSession::passTime(double seconds) {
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

const UIHostTarget* UIHostSession::targetNamed(std::string_view word, UIHostTarget& refreshed) {
    auto number = hostParseNumber(word);
    const UIHostTarget* target = number ? screen_.target(*number) : nullptr;
    if (!target) {
        fail(word.empty() ? std::string("a number from the screen is missing")
                          : "no element " + std::string(word) + " on the screen");
        return nullptr;
    }
    refreshed = *target;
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
    if (!trimmed.empty() && trimmed.front() == '#') return UIHostCommandStatus::ok;
    if (echoesCommands_) out_ << "> " << trimmed << "\n";
    auto [command, rest] = hostFirstWord(trimmed);
    auto status = run(command, rest);
    switch (status) {
        case UIHostCommandStatus::unknownCommand:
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

UIHostCommandStatus UIHostSession::run(std::string_view command, std::string_view rest) {
    using Status = UIHostCommandStatus;
    UIHostTarget refreshed;
    uikit::UIScreenDriver screen;
    uikit::UIKeyboardDriver keyboard;
    uikit::UIApplicationDriver driver(application_);
    auto [first, remainder] = hostFirstWord(rest);
    auto done = [&] {
        settleHost();
        printTree();
        return Status::ok;
    };

    if (command.empty()) return done();
    if (command == "help") {
        out_ << helpText() << std::flush;
        return Status::ok;
    }
    if (command == "quit") return Status::quit;

    if (command == "tap" || command == "select") {
        auto* target = targetNamed(first, refreshed);
        if (!target) return Status::failed;
        auto picker = std::dynamic_pointer_cast<uikit::UIPickerView>(target->element.view);
        if (command == "select" && picker && target->element.part) {
            if (remainder.empty()) return fail("select N VALUE turns wheel N to the row VALUE");
            if (auto kept = hostTurnWheel(*picker, static_cast<long>(*target->element.part), remainder))
                return fail("wheel " + std::string(first) + " " + *kept);
            return done();
        }
        if (!remainder.empty()) return fail("only a wheel takes a value: select N VALUE");
        if (command == "select") {
            bool choosable = target->kind == UIHostTarget::Kind::row || target->kind == UIHostTarget::Kind::tab ||
                             target->element.part.has_value();
            if (!choosable) return fail("element " + std::string(first) + " is not a row, segment or tab");
        }
        if (!hostTapElement(target->element)) return fail("element " + std::string(first) + " is disabled or covered");
        return done();
    }
    if (command == "type" || command == "paste" || command == "clear") {
        auto* target = targetNamed(first, refreshed);
        if (!target) return Status::failed;
        if (command != "clear" && remainder.empty()) return fail(std::string(command) + " needs a text");
        // Only a field is tapped: tapping a row or a button to type into it would act on it.
        if (!target->isTextInput) return fail("element " + std::string(first) + " is not a field");
        if (!hostTapElement(target->element)) return fail("element " + std::string(first) + " is disabled or covered");
        uikit::settle(kHostSettleSeconds);
        auto* input = uikit::UIKeyboardDriver::textInput();
        if (!input) return fail("element " + std::string(first) + " takes no text");
        if (command == "type") {
            keyboard.type(remainder);
        } else if (command == "paste") {
            keyboard.paste(remainder);
        } else {
            // Deletes as the user would, so delegates see each change; bounded in case one refuses.
            for (int i = 0; i < 10000 && input->hasText(); ++i) keyboard.deleteBackward();
        }
        return done();
    }
    if (command == "return") {
        if (!keyboard.pressReturn()) return fail("nothing takes the return key");
        return done();
    }
    if (command == "back") {
        for (const auto& e : screen.snapshot()) {
            auto bar = std::dynamic_pointer_cast<uikit::UINavigationBar>(e.view->superview());
            for (auto v = e.view->superview(); v && !bar; v = v->superview())
                bar = std::dynamic_pointer_cast<uikit::UINavigationBar>(v);
            if (bar && bar->backButton() == e.view) {
                hostTapElement(e);
                return done();
            }
        }
        return fail("there is no back button");
    }
    if (command == "tab") {
        auto index = hostParseNumber(first);
        std::vector<const UIHostTarget*> tabs;
        for (std::size_t n = 1; n <= screen_.targetCount(); ++n) {
            if (screen_.target(n)->kind == UIHostTarget::Kind::tab) tabs.push_back(screen_.target(n));
        }
        if (tabs.empty()) return fail("there is no tab bar");
        if (!index || *index == 0 || *index > tabs.size())
            return fail("tab is a number from 1 to " + std::to_string(tabs.size()));
        auto fresh = hostFreshElement(tabs[*index - 1]->element);
        if (!fresh) return fail("the tab bar is no longer on the screen");
        if (!hostTapElement(*fresh)) return fail("tab " + std::string(first) + " is disabled");
        return done();
    }
    if (command == "scroll" || command == "swipe") {
        auto direction = hostDirection(remainder);
        bool vertical = direction == uikit::UIScreenDirection::up || direction == uikit::UIScreenDirection::down;
        if (!direction || (command == "scroll") != vertical)
            return fail(command == "scroll" ? "scroll N down|up" : "swipe N left|right");
        auto* target = targetNamed(first, refreshed);
        if (!target) return Status::failed;
        auto element = target->element;
        if (command == "scroll") {
            // A row or an element of a list scrolls its list.
            auto list = hostVerticalScroller(element.view);
            if (!list) return fail("element " + std::string(first) + " is in no list that scrolls");
            if (!hostScrollByPage(*list, *direction))
                return fail("list " + std::string(first) + " cannot scroll further " + std::string(remainder));
            return done();
        }
        // On pages, a swipe anywhere turns the page.
        if (auto pages = hostPagingView(element.view); pages && pages->window()) {
            element.view = pages;
            element.part.reset();
            element.frame =
                UIHostScreen::unobscuredFrame(pages->convertRectToView(pages->bounds(), nullptr), pages->window());
        }
        if (!screen.swipe(element, *direction)) return fail("element " + std::string(first) + " cannot be moved");
        return done();
    }
    if (command == "drag" || command == "pinch") {
        auto* target = targetNamed(first, refreshed);
        if (!target) return Status::failed;
        auto window = uikit::UIWindow::keyWindow();
        if (!window) return fail("there is no window");
        const auto& element = target->element;
        uikit::UIEventDriver touches(window);
        if (command == "pinch") {
            if (remainder != "in" && remainder != "out") return fail("pinch N in|out");
            auto frame = UIHostScreen::unobscuredFrame(element.frame, window);
            auto span = std::min(frame.width(), frame.height());
            if (span < 10) return fail("element " + std::string(first) + " is too small to pinch");
            auto near = span * 0.2, far = span * 0.8;
            touches.pinch({frame.midX(), frame.midY()}, remainder == "in" ? far : near, remainder == "in" ? near : far);
            return done();
        }
        std::vector<std::string_view> words;
        for (auto left = remainder; !left.empty();) {
            auto [word, next] = hostFirstWord(left);
            words.push_back(word);
            left = next;
        }
        std::vector<uikit::CGPoint> points;
        double seconds = 0.3;
        if (!words.empty() && words.front() == "path") {
            for (std::size_t i = 1; i < words.size(); ++i) {
                auto point = hostParsePoint(words[i]);
                if (!point) return fail("drag N path X,Y X,Y ... takes points like 10,20");
                points.push_back(*point);
            }
            if (points.size() < 2) return fail("drag N path X,Y X,Y ... takes two points or more");
        } else {
            std::vector<double> numbers;
            for (auto word : words) {
                auto number = hostParseDecimal(word);
                if (!number) return fail("drag N X1 Y1 X2 Y2 [S] takes numbers");
                numbers.push_back(*number);
            }
            if (numbers.size() != 4 && numbers.size() != 5) return fail("drag N X1 Y1 X2 Y2 [S]");
            if (numbers.size() == 5) {
                if (numbers[4] <= 0 || numbers[4] > 60) return fail("drag takes from 0 to 60 seconds");
                seconds = numbers[4];
            }
            points = {{numbers[0], numbers[1]}, {numbers[2], numbers[3]}};
        }
        for (auto& point : points) point = hostPointInElement(element, point);
        // The same pace along every stretch of the path.
        const int steps = hostGestureSteps(seconds) / static_cast<int>(points.size() - 1) + 1;
        const double stepSeconds = seconds / (steps * static_cast<double>(points.size() - 1));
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
        return done();
    }
    if (command == "audit") {
        if (!rest.empty()) return fail("audit takes nothing");
        settleHost();
        printAudit(true);
        return Status::ok;
    }
    if (command == "wait") {
        auto seconds = hostParseDecimal(first);
        if (!seconds || *seconds < 0 || !remainder.empty()) return fail("wait takes seconds, e.g. wait 1.5");
        passTime(*seconds);
        return done();
    }
    if (command == "wait-for" || command == "expect") {
        if (rest.empty()) return fail(std::string(command) + " needs a text");
        settleHost();
        bool shows = screenShows(rest);
        for (double waited = 0; command == "wait-for" && !shows && waited < kHostWaitForSeconds;
             waited += kHostWaitForStep) {
            passTime(kHostWaitForStep);
            uikit::settle(kHostSettleSeconds);
            shows = screenShows(rest);
        }
        if (!shows) {
            out_ << "error: expected \"" << rest << "\" is not on the screen\n";
            printTree();
            return Status::expectationFailed;
        }
        if (command == "wait-for") printTree();
        return Status::ok;
    }
    if (command == "screenshot") {
        std::filesystem::path path = std::string(rest);
        if (rest.empty()) path = "screenshot-" + std::to_string(++screenshots_) + ".png";
        if (options_.screenshotsDirectory && path.is_relative()) {
            path = *options_.screenshotsDirectory / path;
            // The folder of --screenshots is made on first use; a failure shows when writing.
            std::error_code ignored;
            std::filesystem::create_directories(*options_.screenshotsDirectory, ignored);
        }
        settleHost();
        auto shot = writeHostScreenshot(nullptr, path.string());
        if (!shot) return fail(shot.error()->localizedDescription());
        for (const auto& lost : shot->emptyFramedViews) out_ << "warning: " << lost << "\n";
        out_ << "screenshot " << path.string() << " (" << shot->image->width() << "\u00d7" << shot->image->height()
             << ")\n"
             << std::flush;
        return Status::ok;
    }
    if (command == "push") {
        if (rest.empty()) return fail("push needs a payload file");
        auto delivered = usernotifications::UNPushSource::deliverFile(std::string(rest));
        if (!delivered) return fail(delivered.error()->localizedDescription());
        out_ << "delivered " << delivered.value() << (delivered.value() == 1 ? " notification\n" : " notifications\n");
        return done();
    }
    if (command == "open") {
        auto url = foundation::URL::create(rest);
        if (rest.empty() || !url) return fail("open needs a URL");
        auto delegate = application_->delegate();
        bool opened = delegate && delegate->applicationOpenURL(*application_, *url, {});
        out_ << (opened ? "opened " : "the application declined ") << rest << "\n";
        return done();
    }
    if (command == "link") {
        auto url = foundation::URL::create(rest);
        if (rest.empty() || !url) return fail("link needs a URL");
        auto activity = foundation::NSUserActivity::create(std::string(foundation::NSUserActivityTypeBrowsingWeb));
        activity->setWebpageURL(*url);
        bool continued = driver.continueUserActivity(activity);
        out_ << (continued ? "continued " : "the application declined ") << rest << "\n";
        return done();
    }
    if (command == "rotate") {
        auto to = landscape_ ? uikit::UIInterfaceOrientation::portrait : uikit::UIInterfaceOrientation::landscapeRight;
        if (!driver.rotateToInterfaceOrientation(static_cast<long>(to)))
            return fail("the interface does not turn that way");
        landscape_ = !landscape_;
        return done();
    }
    if (command == "background") {
        if (!driver.enterBackground()) return fail("the application is already in the background");
        return done();
    }
    if (command == "foreground") {
        if (!driver.enterForeground()) return fail("the application is already in the foreground");
        return done();
    }
    if (command == "location") {
        auto [second, extra] = hostFirstWord(remainder);
        auto latitude = hostParseDecimal(first);
        auto longitude = hostParseDecimal(second);
        if (!latitude || !longitude || !extra.empty() || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
            return fail("location takes a latitude and a longitude in degrees, e.g. location 47.37 8.54");
        corelocation::CLLocationSource::shared().deliverLocations({corelocation::CLLocation(*latitude, *longitude)});
        return done();
    }
    return Status::unknownCommand;
}

}  // namespace uikithost
