/*
 * Turns the result a block completes with into a plain error pointer, and answers the preview
 * check with a constant.
 */
#include "Modules/Groundwork/Sources/Functions.hpp"

namespace groundwork {

void catchError(ThrowingBlock block, std::stop_token token,
                foundation::UniqueFunction<void(foundation::ErrorPtr)> completion) {
    // The wrapper owns the caller's completion, keeping it alive when the block finishes after
    // this call returns.
    block(std::move(token), foundation::Completion<void>(
                                [completion = std::move(completion)](foundation::Result<void> result) mutable {
                                    completion(result.ok() ? nullptr : result.error());
                                },
                                "catchError"));
}

bool runningInSwiftUIPreview() { return false; }

}  // namespace groundwork
