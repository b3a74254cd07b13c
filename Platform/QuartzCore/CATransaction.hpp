#pragma once
// Transactions group the animations added between begin and commit: the
// completion block runs on the main queue once every one of them has ended
// (finished or not), or on the next turn when there were none. Nested
// transactions each wait for their own animations; an outer one also waits
// for its inner ones'. Without an explicit begin, nothing waits. Main thread only.

#include <optional>

#include "Platform/Foundation/Function.hpp"
#include "Platform/QuartzCore/CAValue.hpp"

namespace quartzcore {

class CATransaction {
public:
    static void begin();
    /// Ends the innermost transaction; unbalanced commits are ignored.
    static void commit();
    static void flush() {}

    static void setCompletionBlock(foundation::UniqueFunction<void()> block);
    /// The innermost transaction's duration (0.25 outside any).
    static foundation::TimeInterval animationDuration();
    static void setAnimationDuration(foundation::TimeInterval duration);
    static std::optional<CAMediaTimingFunction> animationTimingFunction();
    static void setAnimationTimingFunction(std::optional<CAMediaTimingFunction> function);
    static bool disableActions();
    static void setDisableActions(bool disable);
    /// Open transactions.
    static std::size_t depth();
};

namespace detail {
/// Called by layers: an animation joins every open transaction; the token ends it there.
struct TransactionMembership;
std::shared_ptr<TransactionMembership> joinOpenTransactions();
void leaveTransactions(const std::shared_ptr<TransactionMembership>& membership);
}  // namespace detail

}  // namespace quartzcore
