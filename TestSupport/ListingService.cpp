#include "TestSupport/ListingService.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"

namespace quelmo::test {

namespace {

constexpr const char* errorDomain = "QuelmoTestListingService";
constexpr int startTimeoutMilliseconds = 60'000;
constexpr int stopTimeoutMilliseconds = 60'000;

foundation::ErrorPtr failure(const std::string& description) {
    return foundation::NSError::withDescription(errorDomain, 1, description);
}

std::string exitText(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Waits for the child's exit for at most `timeoutMilliseconds`; the wait
// status, or nothing on time-out.
std::optional<int> waitForExit(pid_t pid, int timeoutMilliseconds) {
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&entry, 1, timeoutMilliseconds);
        } while (ready < 0 && errno == EINTR);
        ::close(pidfd);
        if (ready == 0) return std::nullopt;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    return status;
}

// Reads the first line of the child's output, waiting at most until `deadline`.
std::optional<std::string> readLine(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string line;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char c;
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

foundation::Result<std::shared_ptr<ListingService>> ListingService::start(DataSet dataSet) {
    std::string program = binaryDirectory() + "/listing-service";
    if (::access(program.c_str(), X_OK) != 0) return failure("no listing service program at " + program);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return failure(std::string("pipe: ") + std::strerror(errno));
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls are allowed.
    std::vector<std::string> arguments{program,          "--port",     "0",
                                       "--parent-death", "--data-set", dataSet == DataSet::small ? "small" : "full"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return failure(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(pipe[1], STDOUT_FILENO);
        // The service takes its stop signals itself; nothing inherited may hide them.
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    auto line =
        readLine(pipe[0], std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMilliseconds));
    ::close(pipe[0]);

    constexpr std::string_view prefix = "listening on 127.0.0.1:";
    int port = 0;
    if (line && line->starts_with(prefix)) port = std::atoi(line->c_str() + prefix.size());
    if (port <= 0) {
        ::kill(pid, SIGKILL);
        auto status = waitForExit(pid, stopTimeoutMilliseconds);
        return failure("the listing service did not report its port (" +
                       (line ? "it printed \"" + *line + "\"" : std::string("no line")) + ", " +
                       (status ? exitText(*status) : std::string("still running")) + ")");
    }
    std::shared_ptr<ListingService> service(new ListingService(pid, port));
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("apiBaseUrl", service->baseURL());
    return service;
}

ListingService::~ListingService() {
    if (running_) (void)stop();
}

std::string ListingService::baseURL() const { return "http://localhost:" + std::to_string(port_); }

foundation::Result<void> ListingService::stop() {
    if (!running_) return {};
    running_ = false;
    auto& info = foundation::ProcessInfo::processInfo();
    if (info.environmentValue("apiBaseUrl") == baseURL()) info.removeEnvironmentOverride("apiBaseUrl");
    ::kill(pid_, SIGTERM);
    auto status = waitForExit(pid_, stopTimeoutMilliseconds);
    if (!status) {
        ::kill(pid_, SIGKILL);
        (void)waitForExit(pid_, stopTimeoutMilliseconds);
        return failure("the listing service did not stop on SIGTERM");
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return failure("the listing service ended with " + exitText(*status));
    }
    return {};
}

foundation::Result<void> ListingService::control(const std::string& method, const std::string& path,
                                                 const std::string& body) {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(120));
    auto answer = method == "GET" ? client.Get(path) : client.Post(path, body, "application/json");
    if (!answer) return failure("control request " + path + " failed: " + httplib::to_string(answer.error()));
    if (answer->status >= 300) {
        return failure("control request " + path + " answered " + std::to_string(answer->status) + ": " + answer->body);
    }
    return {};
}

foundation::Result<void> ListingService::setFault(const ListingServiceFault& fault) {
    nlohmann::json object{
        {"route", fault.route}, {"delayUntilReleased", fault.delayUntilReleased}, {"drop", fault.drop}};
    if (fault.status) object["status"] = *fault.status;
    if (fault.body) object["body"] = *fault.body;
    if (fault.times) object["times"] = *fault.times;
    if (fault.contentType) object["contentType"] = *fault.contentType;
    if (fault.skip > 0) object["skip"] = fault.skip;
    if (fault.matchBody) object["match"] = nlohmann::json{{"body", *fault.matchBody}};
    if (fault.label) object["label"] = *fault.label;
    return control("POST", "/_control/faults", object.dump());
}

foundation::Result<void> ListingService::release(const std::optional<std::string>& route) {
    return control("POST", "/_control/release", route ? nlohmann::json{{"route", *route}}.dump() : "");
}

foundation::Result<void> ListingService::waitUntilHeld(int count) {
    return control("GET", "/_control/held?count=" + std::to_string(count) + "&timeout=60", "");
}

foundation::Result<void> ListingService::reset() { return control("POST", "/_control/reset", ""); }

foundation::Result<std::string> ListingService::controlAnswer(const std::string& method, const std::string& path,
                                                              const std::string& body) {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(120));
    const std::string target = "/_control/" + path;
    auto answer = method == "GET"      ? client.Get(target)
                  : method == "DELETE" ? client.Delete(target)
                  : method == "PATCH"  ? client.Patch(target, body, "application/json")
                                       : client.Post(target, body, "application/json");
    if (!answer) return failure("control request " + target + " failed: " + httplib::to_string(answer.error()));
    if (answer->status >= 300) {
        return failure("control request " + target + " answered " + std::to_string(answer->status) + ": " +
                       answer->body);
    }
    return answer->body;
}

std::string gunzippedFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return {};
    std::string text;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(read));
    gzclose(file);
    return text;
}

std::vector<std::string> listingEntriesOfDataFile(const std::string& path, std::size_t count) {
    const auto text = gunzippedFile(path);
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < text.size() && entries.size() < count;) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const auto lastTab = line.rfind('\t');
        if (lastTab == std::string_view::npos) continue;
        std::string entry(line.substr(lastTab + 1));
        for (std::size_t at; (at = entry.find("{root}")) != std::string::npos;) {
            entry.replace(at, 6, "http://127.0.0.1:8080");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string listingsDocumentOfDataFile(const std::string& path, std::size_t count) {
    const auto entries = listingEntriesOfDataFile(path, count);
    if (entries.empty()) return {};
    std::string body = "{\"listings\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) body += (i ? "," : "") + entries[i];
    return body + "]}";
}

}  // namespace quelmo::test
