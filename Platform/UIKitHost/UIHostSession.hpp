#pragma once
// The terminal front end: one command at a time, as a person types it. After
// each command the session settles (the UI idle, with a few seconds of real
// time for network work) and prints the visible interface (UIHostScreen);
// numbers in commands refer to the last printed tree. A bad command gets a
// one-line error and the session goes on. With auditing on, every printed
// tree is followed by the screen audit's findings, one "audit: …" line each,
// and any finding counts against the session. Gestures act as a finger
// would, through the event driver, in the element's own coordinates. An
// element is named by its number or by its exact label in quotes
// (`tap "Save"`). Each outside address the application asks the system to
// open prints before the next tree, as "opened URL" (web, mail, phone and
// settings addresses open on the device) or "cannot open URL".
// Main thread only.

#include <cstddef>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKitHost/UIHostOptions.hpp"
#include "Platform/UIKitHost/UIHostScreen.hpp"

namespace uikithost {

enum class UIHostCommandStatus {
    ok,
    /// The command was understood but could not be done (a wrong number, nothing to go back to).
    failed,
    /// An `expect` or `wait-for` whose text is not on screen.
    expectationFailed,
    unknownCommand,
    quit,
};

/// What a command's handler works with: the session, the words typed after the command, and the
/// session's ways to answer (defined beside the handlers).
class UIHostCommandCall;

/// One row of the session's commands. `help` prints one line per row, so a command written two
/// ways (`select N`, `select N VALUE`) has a row for each, with the same handler.
struct UIHostCommand {
    std::string_view name;
    /// What follows the name, as `help` shows it ("N TEXT"); empty when the command takes nothing.
    std::string_view arguments;
    std::string_view help;
    UIHostCommandStatus (*handler)(UIHostCommandCall& call);
};

/// What the host's device opens for the application: web, mail, phone and settings addresses, and
/// the schemes the main bundle declares under "LSApplicationQueriesSchemes" (those applications are
/// installed here).
bool hostDeviceOpensURL(const foundation::URL& url);

class UIHostSession {
public:
    /// Gives the application the device's URL policy (hostDeviceOpensURL).
    UIHostSession(UIHostOptions options, std::shared_ptr<uikit::UIApplication> application, std::ostream& out);

    /// Settles and prints the first tree.
    void start();
    /// Runs one line; blank lines print the tree again and `#` starts a comment.
    UIHostCommandStatus execute(std::string_view line);
    /// Terminates the application and settles.
    void finish();

    /// Whether an expectation failed or a command was unknown (a script then exits non-zero).
    bool hasFailures() const { return failures_ > 0; }
    /// Whether the audit of a printed screen found anything.
    bool hasAuditFindings() const { return auditFindings_ > 0; }

    /// Whether each command is printed ("> command") before what it does.
    void setEchoesCommands(bool echoes) { echoesCommands_ = echoes; }

    /// Every command the session understands, in the order `help` lists them.
    static std::span<const UIHostCommand> commands();
    /// The answer to `help`, made from the commands.
    static std::string_view helpText();

private:
    friend class UIHostCommandCall;

    UIHostCommandStatus run(std::string_view command, std::string_view rest);
    UIHostCommandStatus fail(const std::string& message);
    /// The target numbered by `word` in the last tree, with a fresh frame; null (and an error printed) otherwise.
    const UIHostTarget* targetNamed(std::string_view word, UIHostTarget& refreshed);
    void settleHost();
    /// Prints the screen, then its audit's findings when auditing is on.
    void printTree();
    /// Prints the outside addresses the application asked to open since the last call.
    void printOpenedAddresses();
    /// Prints the key window's findings, as the answer to `audit` when `asked` (with "no
    /// findings" for none), else as "audit: …" lines; their count.
    std::size_t printAudit(bool asked);
    /// Moves time by `seconds`: the manual clock deadline by deadline, or the run loop in real time.
    void passTime(double seconds);
    bool screenShows(std::string_view text);

    UIHostOptions options_;
    std::shared_ptr<uikit::UIApplication> application_;
    std::ostream& out_;
    UIHostScreen screen_;
    std::size_t failures_ = 0;
    std::size_t screenshots_ = 0;
    std::size_t auditFindings_ = 0;
    std::size_t openRequestsShown_ = 0;
    bool echoesCommands_ = false;
    bool landscape_ = false;
};

}  // namespace uikithost
