// quelmo-test-launch PROGRAM ARGS...: runs one test command the way CTest
// asked for it, but through the program's fork server, so the program's
// libraries are loaded once per program instead of once per test case. The
// test process gets this process's working folder, arguments and standard
// descriptors; this process ends as the test ended. A server is started when
// none serves this program with this environment, and when none can serve
// (QUELMO_TEST_FORK=0 among them) the program runs here directly.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport/ForkProtocol.hpp"

extern char** environ;

namespace {

namespace forkserver = quelmo::test::forkserver;

// A server of a large sanitized program can take a while to load on a busy machine.
constexpr int serverStartMilliseconds = 120'000;

[[noreturn]] void runDirectly(char** argv) {
    ::execv(argv[0], argv);
    std::fprintf(stderr, "quelmo-test-launch: cannot run %s: %s\n", argv[0], std::strerror(errno));
    std::_Exit(127);
}

std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// One server per build of the program and environment, so a server never runs
// a test with another binary's code or another run's settings.
bool serverName(const char* program, std::string& name) {
    char resolved[PATH_MAX];
    struct stat info {};
    if (!::realpath(program, resolved) || ::stat(resolved, &info) != 0) return false;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    hash = fnv1a(hash, resolved, std::strlen(resolved) + 1);
    for (auto field : {static_cast<std::int64_t>(info.st_dev), static_cast<std::int64_t>(info.st_ino),
                       static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                       static_cast<std::int64_t>(info.st_mtim.tv_nsec)}) {
        hash = fnv1a(hash, &field, sizeof field);
    }
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    std::sort(entries.begin(), entries.end());
    for (auto& entry : entries) hash = fnv1a(hash, entry.c_str(), entry.size() + 1);
    char text[80];
    std::snprintf(text, sizeof text, "quelmo-test-fork-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    name = text;
    return true;
}

int connectTo(const std::string& name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address;
    const socklen_t size = forkserver::abstractAddress(name, address);
    // Abstract names are open to every user: only a server of our own gets the descriptors.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (size == 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the program as a server in a session of its own, so it outlives this
// launcher and no terminal signal of this run reaches it; waits until it
// listens or gives up.
void startServer(const char* program, const std::string& name) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) std::_Exit(0);
        int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        int keep = ::fcntl(ready[1], F_DUPFD, 3);
        std::string argument = std::string(forkserver::serverArgument) + name + "," + std::to_string(keep);
        char* args[] = {const_cast<char*>(program), argument.data(), nullptr};
        ::execv(program, args);
        std::_Exit(127);
    }
    ::close(ready[1]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    pollfd wait{ready[0], POLLIN, 0};
    while (::poll(&wait, 1, serverStartMilliseconds) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
}

bool sendRequest(int fd, char** argv) {
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder)) return false;
    std::string payload(folder);
    payload.push_back('\0');
    for (char** a = argv; *a; ++a) {
        payload += *a;
        payload.push_back('\0');
    }
    auto length = static_cast<std::uint32_t>(payload.size());
    iovec io{&length, sizeof length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 3)] = {};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * 3);
    int fds[3] = {0, 1, 2};
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    if (::sendmsg(fd, &header, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof length)) return false;
    const char* bytes = payload.data();
    std::size_t left = payload.size();
    while (left > 0) {
        ssize_t n = ::send(fd, bytes, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Ends this process as the test process ended, so CTest reports a crash as one.
[[noreturn]] void endAs(const forkserver::Message& message) {
    if (message.reply == forkserver::Reply::Signalled) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::signal(message.value, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, message.value);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(message.value);
        std::_Exit(128 + message.value);
    }
    std::_Exit(message.value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quelmo-test-launch PROGRAM [ARGS...]\n");
        return 2;
    }
    // A closed standard descriptor would be taken by the socket and handed on as one.
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd) return 2;
    }
    char** command = argv + 1;
    const char* setting = std::getenv("QUELMO_TEST_FORK");
    std::string name;
    if ((setting && std::strcmp(setting, "0") == 0) || !serverName(command[0], name)) runDirectly(command);
    // CTest lists every program's tests at its start; a server started for a
    // listing would mostly idle out before that program's tests come.
    for (char** a = command + 1; *a; ++a) {
        if (std::strcmp(*a, "--gtest_list_tests") == 0) runDirectly(command);
    }

    int fd = connectTo(name);
    if (fd < 0) {
        startServer(command[0], name);
        fd = connectTo(name);
    }
    if (fd < 0 || !sendRequest(fd, command)) runDirectly(command);
    forkserver::Message message{};
    // Nothing ran yet when the server refuses before the start: run it here.
    if (!forkserver::readExactly(fd, &message, sizeof message) || message.reply != forkserver::Reply::Started)
        runDirectly(command);
    if (!forkserver::readExactly(fd, &message, sizeof message) || message.reply == forkserver::Reply::Started) {
        std::fprintf(stderr, "quelmo-test-launch: the fork server of %s ended before the test did\n", command[0]);
        return 1;
    }
    endAs(message);
}
