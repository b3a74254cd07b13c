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

#include <cstdint>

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

}  // namespace quelmo::test::forkserver
