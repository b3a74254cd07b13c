#pragma once
// What the test launcher and a test program's fork server say to each other
// over their local socket. The launcher sends one request, its standard
// descriptors passed along; the server answers once the test process exists,
// and once more when it ends.
//
//   request: uint32 length, then length bytes of NUL-ended texts:
//            the working folder, then every argument (argv[0] the program)
//   started: Started and the test process's id
//   ended:   Exited and the exit code, or Signalled and the signal

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quelmo::test::forkserver {

/// The argument that makes a test program its own fork server:
/// "--quelmo-fork-server=NAME,FD", NAME the abstract socket's name and FD a
/// descriptor the server writes one byte to once it listens.
inline constexpr char serverArgument[] = "--quelmo-fork-server=";

/// Longest request the server reads: a test's command line is far shorter.
inline constexpr std::uint32_t requestLimit = 1u << 20;

enum class Reply : std::int32_t { Started = 1, Exited = 2, Signalled = 3 };

struct Message {
    Reply reply;
    std::int32_t value;
};

/// Fills in the abstract socket address of `name`; its length, or 0 when the name does not fit.
inline socklen_t abstractAddress(std::string_view name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof address.sun_path) return 0;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

/// Reads exactly `size` bytes; false when the peer ends or fails first.
inline bool readExactly(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quelmo::test::forkserver
