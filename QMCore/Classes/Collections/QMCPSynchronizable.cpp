/*
 * Builds the text label of an object's guard from the bundle identifier, five random characters
 * and a fixed suffix; it takes no lock itself.
 */
#include "QMCore/Classes/Collections/QMCPSynchronizable.hpp"

#include <random>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"

namespace qmcore {

std::string QMCPSynchronizable::queueName() {
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each thread has its own generator, so concurrent callers need no lock around its state.
    thread_local std::mt19937 generator{std::random_device{}()};
    // Both bounds are inclusive, hence the minus one: 62 characters give indexes 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);

    std::string name;
    if (auto bundle = foundation::Bundle::mainBundle()) name = bundle->bundleIdentifier().value_or("");
    // Without an identifier the label still names the queue, under the application's domain.
    if (name.empty()) name = "ch.quelmo";
    for (int i = 0; i < 5; ++i) name.push_back(kAlphabet[pick(generator)]);
    name += ".concurrentQueue";
    return name;
}

}  // namespace qmcore
