#include "Platform/QuartzCore/CATransaction.hpp"

#include <memory>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace quartzcore {

namespace {

struct TransactionGroup {
    int pending = 0;
    bool committed = false;
    bool fired = false;
    foundation::UniqueFunction<void()> completion;
    foundation::TimeInterval duration = 0.25;
    std::optional<CAMediaTimingFunction> timing;
    bool disableActions = false;

    void fireIfDone() {
        if (!committed || pending > 0 || fired) return;
        fired = true;
        if (completion) foundation::DispatchQueue::main()->async(std::move(completion));
    }
};

std::vector<std::shared_ptr<TransactionGroup>>& openTransactions() {
    static auto* stack = new std::vector<std::shared_ptr<TransactionGroup>>();
    return *stack;
}

TransactionGroup* innermost() { return openTransactions().empty() ? nullptr : openTransactions().back().get(); }

}  // namespace

namespace detail {
struct TransactionMembership {
    std::vector<std::shared_ptr<TransactionGroup>> groups;
    bool left = false;
};

std::shared_ptr<TransactionMembership> joinOpenTransactions() {
    auto membership = std::make_shared<TransactionMembership>();
    membership->groups = openTransactions();
    for (auto& group : membership->groups) ++group->pending;
    return membership;
}

void leaveTransactions(const std::shared_ptr<TransactionMembership>& membership) {
    if (!membership || membership->left) return;
    membership->left = true;
    // Innermost first, so an inner completion runs before its outer one.
    for (auto it = membership->groups.rbegin(); it != membership->groups.rend(); ++it) {
        --(*it)->pending;
        (*it)->fireIfDone();
    }
}
}  // namespace detail

void CATransaction::begin() {
    foundation::dispatchPreconditionOnMain("CATransaction.begin");
    openTransactions().push_back(std::make_shared<TransactionGroup>());
}

void CATransaction::commit() {
    foundation::dispatchPreconditionOnMain("CATransaction.commit");
    auto& stack = openTransactions();
    if (stack.empty()) return;
    auto group = stack.back();
    stack.pop_back();
    group->committed = true;
    group->fireIfDone();
}

void CATransaction::setCompletionBlock(foundation::UniqueFunction<void()> block) {
    foundation::dispatchPreconditionOnMain("CATransaction.setCompletionBlock");
    if (auto* group = innermost()) group->completion = std::move(block);
}

foundation::TimeInterval CATransaction::animationDuration() {
    foundation::dispatchPreconditionOnMain("CATransaction.animationDuration");
    auto* group = innermost();
    return group ? group->duration : 0.25;
}

void CATransaction::setAnimationDuration(foundation::TimeInterval duration) {
    foundation::dispatchPreconditionOnMain("CATransaction.setAnimationDuration");
    if (auto* group = innermost()) group->duration = duration;
}

std::optional<CAMediaTimingFunction> CATransaction::animationTimingFunction() {
    foundation::dispatchPreconditionOnMain("CATransaction.animationTimingFunction");
    auto* group = innermost();
    return group ? group->timing : std::nullopt;
}

void CATransaction::setAnimationTimingFunction(std::optional<CAMediaTimingFunction> function) {
    foundation::dispatchPreconditionOnMain("CATransaction.setAnimationTimingFunction");
    if (auto* group = innermost()) group->timing = function;
}

bool CATransaction::disableActions() {
    foundation::dispatchPreconditionOnMain("CATransaction.disableActions");
    auto* group = innermost();
    return group && group->disableActions;
}

void CATransaction::setDisableActions(bool disable) {
    foundation::dispatchPreconditionOnMain("CATransaction.setDisableActions");
    if (auto* group = innermost()) group->disableActions = disable;
}

std::size_t CATransaction::depth() { return openTransactions().size(); }

}  // namespace quartzcore
