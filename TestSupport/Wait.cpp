#include "TestSupport/Wait.hpp"

#include <string>
#include <thread>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace quelmo::test {

bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool runMainUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    return foundation::RunLoop::main().runUntil(predicate, std::chrono::duration<double>(limit).count());
}

foundation::URL url(std::string_view text) {
    auto made = foundation::URL::create(text);
    if (!made) foundation::fatalError("test URL literal does not parse: " + std::string(text));
    return *made;
}

}  // namespace quelmo::test
