/*
 * Turns a test program into a server that forks one process per requested test. serveForksIfAsked
 * recognises the server argument and hands over to serve, which listens on an abstract socket and
 * polls it together with a pidfd and a launcher connection for each running test. A request passes
 * the user check and readRequest before the fork; the child then takes on the launcher's
 * descriptors, folder and arguments in becomeTest and returns to main as if started that way. The
 * server itself does not return: it leaves through _exit, and reports each test's start and end to
 * its launcher.
 */
#include "TestSupport/ForkServer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/ForkProtocol.hpp"

namespace quelmo::test {

namespace {

// With no test running for this long the server ends; the next launcher
// starts another.
constexpr int idleMilliseconds = 10'000;

// One forked test, from its Started reply until its end has been collected.
struct Running {
    pid_t pid;
    int pidfd;
    int client;  // -1 once the launcher has gone
};

struct Request {
    int fds[3] = {-1, -1, -1};
    std::vector<std::string> texts;  // working folder, then argv
};

// Storage of the forked test process's argv; it lives as long as the process.
std::vector<std::string> requestTexts;
// Points into the strings of requestTexts, so it is filled after them and they must not change
// afterwards.
std::vector<char*> requestArgv;

// Counts the entries of /proc/self/task, one per thread. The -1 for a folder that cannot be opened
// also fails the caller's test for exactly one thread.
int threadCount() {
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return -1;
    int count = 0;
    while (auto* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    return count;
}

// The result is ignored: a launcher that has gone shows up in the poll loop, and MSG_NOSIGNAL
// keeps SIGPIPE from ending the server.
void send(int fd, forkserver::Reply reply, std::int32_t value) {
    forkserver::Message message{reply, value};
    (void)::send(fd, &message, sizeof message, MSG_NOSIGNAL);
}

void closeFds(Request& request) {
    for (int& fd : request.fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

// Reads one request; the launcher writes it at once, so a silent peer is dropped.
bool readRequest(int client, Request& request) {
    timeval limit{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::uint32_t length = 0;
    iovec io{&length, sizeof length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 3)];
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(client, &header, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (n < 0 && errno == EINTR);
    // Descriptors are taken over before the request is judged, so a refused one leaves them in
    // `request` for the caller to close. Those beyond the third are closed here.
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        auto* fds = reinterpret_cast<int*>(CMSG_DATA(c));
        for (std::size_t i = 0; i < count; ++i) {
            if (i < 3 && request.fds[i] < 0) {
                request.fds[i] = fds[i];
            } else {
                ::close(fds[i]);
            }
        }
    }
    // The slots fill in order, so a valid fds[2] means that all three arrived.
    if (n != static_cast<ssize_t>(sizeof length) || (header.msg_flags & MSG_CTRUNC) || request.fds[2] < 0 ||
        length == 0 || length > forkserver::requestLimit) {
        return false;
    }
    std::string payload(length, '\0');
    if (!forkserver::readExactly(client, payload.data(), length) || payload.back() != '\0') return false;
    // The payload is known to end in NUL, so each find succeeds. "/tmp\0prog\0\0" gives "/tmp",
    // "prog" and an empty argument, which is kept.
    std::string_view rest(payload);
    while (!rest.empty()) {
        auto end = rest.find('\0');
        request.texts.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    return request.texts.size() >= 2;
}

// Abstract socket names have no file permissions, so the kernel's record of the peer's user
// decides who may have tests run here.
bool peerIsOurUser(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// In the forked test process: the launcher's descriptors, folder and
// arguments become the process's own.
void becomeTest(Request& request, int& argc, char**& argv) {
    ::setpgid(0, 0);
    // dup2 leaves close-on-exec off on the copies, so programs the test starts inherit them,
    // unlike the received originals.
    for (int i = 0; i < 3; ++i) {
        if (::dup2(request.fds[i], i) < 0) ::_exit(127);
    }
    closeFds(request);
    if (::chdir(request.texts[0].c_str()) != 0) ::_exit(127);
    requestTexts.assign(request.texts.begin() + 1, request.texts.end());
    requestArgv.clear();
    for (auto& text : requestTexts) requestArgv.push_back(text.data());
    requestArgv.push_back(nullptr);
    argc = static_cast<int>(requestTexts.size());
    argv = requestArgv.data();
    foundation::ProcessInfo::processInfo().setArguments(requestTexts);
}

void serve(const std::string& name, int ready, int& argc, char**& argv) {
    // Forking is only sound while this is the process's one thread.
    if (threadCount() != 1) ::_exit(0);
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t size = forkserver::abstractAddress(name, address);
    if (listener < 0 || size == 0) ::_exit(0);
    // Another launcher's server may hold the name already; it serves then.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 64) != 0) ::_exit(0);
    // Sent only once listening, as the launcher connects right after it. If the server exits
    // earlier, the closing pipe wakes the launcher instead.
    char byte = 'R';
    (void)!::write(ready, &byte, 1);
    ::close(ready);

    std::vector<Running> running;
    for (;;) {
        // Slot 0 is the listener; test i has its pidfd at 1 + 2i and its launcher at 2 + 2i, so
        // test 1 uses 3 and 4. `running` must keep its order until these results have been read.
        std::vector<pollfd> polls{{listener, POLLIN, 0}};
        for (auto& r : running) {
            polls.push_back({r.pidfd, POLLIN, 0});
            polls.push_back({r.client, static_cast<short>(r.client >= 0 ? POLLRDHUP : 0), 0});
        }
        // The idle limit counts only while no test runs; a long test does not end the server.
        int n = ::poll(polls.data(), polls.size(), running.empty() ? idleMilliseconds : -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n == 0 && running.empty())) ::_exit(0);

        for (std::size_t i = 0; i < running.size(); ++i) {
            auto& r = running[i];
            // The launcher went (a time-out, an interrupt): its test goes too.
            if (r.client >= 0 && polls[2 + 2 * i].revents) {
                ::kill(-r.pid, SIGKILL);
                ::kill(r.pid, SIGKILL);
                ::close(r.client);
                r.client = -1;
            }
            if (polls[1 + 2 * i].revents & POLLIN) {
                siginfo_t info{};
                // waitid stands first in the condition so that a test whose launcher has left is
                // reaped as well. si_status is the exit code after a normal exit and otherwise the
                // signal number.
                if (::waitid(P_PIDFD, static_cast<id_t>(r.pidfd), &info, WEXITED) == 0 && r.client >= 0) {
                    if (info.si_code == CLD_EXITED) {
                        send(r.client, forkserver::Reply::Exited, info.si_status);
                    } else {
                        send(r.client, forkserver::Reply::Signalled, info.si_status);
                    }
                }
                ::close(r.pidfd);
                if (r.client >= 0) ::close(r.client);
                // Only marked here: erasing inside the loop would shift the later tests away from
                // their poll slots.
                r.pidfd = -1;
            }
        }
        std::erase_if(running, [](const Running& r) { return r.pidfd < 0; });

        if (!(polls[0].revents & POLLIN)) continue;
        int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Request request;
        if (!peerIsOurUser(client) || !readRequest(client, request)) {
            closeFds(request);
            ::close(client);
            continue;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(listener);
            ::close(client);
            // Copies left in the test would hold the other launchers' connections open after the
            // server closes its own.
            for (auto& r : running) {
                ::close(r.pidfd);
                if (r.client >= 0) ::close(r.client);
            }
            becomeTest(request, argc, argv);
            // Leads back through serveForksIfAsked into main, which goes on with the replaced argc
            // and argv.
            return;
        }
        // The test has its own copies. Kept here, they would hold the launcher's output pipe open
        // after the test has ended.
        closeFds(request);
        int pidfd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
        if (pidfd < 0) {
            // Without a way to watch it the test cannot be reported: end it
            // before it starts, and the launcher runs the program itself.
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            ::close(client);
            continue;
        }
        ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
        // A test that has already ended loses nothing: it stays unreaped, so its pidfd is readable
        // in the next round and Exited or Signalled still follows Started.
        send(client, forkserver::Reply::Started, pid);
        running.push_back({pid, pidfd, client});
    }
}

}  // namespace

void serveForksIfAsked(int& argc, char**& argv) {
    if (argc != 2 || std::strncmp(argv[1], forkserver::serverArgument, sizeof forkserver::serverArgument - 1) != 0)
        return;
    std::string_view value(argv[1] + sizeof forkserver::serverArgument - 1);
    // The last comma separates the two, so the name may contain commas: "a,b,5" gives the name
    // "a,b" and descriptor 5.
    auto comma = value.rfind(',');
    if (comma == std::string_view::npos) ::_exit(2);
    int ready = std::atoi(std::string(value.substr(comma + 1)).c_str());
    serve(std::string(value.substr(0, comma)), ready, argc, argv);
}

}  // namespace quelmo::test
