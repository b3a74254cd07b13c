// The service pipeline: erasure, request and response conversion, the order
// of the steps, and errors that reach the caller as the same object.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/Servicing.hpp"
#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "TestSupport/Harness.hpp"

using namespace groundwork;
using foundation::Completion;
using foundation::ErrorPtr;
using foundation::Result;

namespace {

// "=" and the number, appended: GCC 12 at -O3 takes "literal" + std::string&& for an
// oversized copy (a false -Wstringop-overflow).
std::string resultText(int value) {
    std::string text = "=";
    text += std::to_string(value);
    return text;
}

// Records the order in which the steps ran.
struct Journal {
    // Needed because concurrent runs of one pipeline add their steps to the same journal from
    // several threads.
    std::mutex mutex;
    std::vector<std::string> steps;
    void add(std::string step) {
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
    }
};

// A value adopter: doubles the request on a background queue, or fails with `error`.
struct Doubler {
    using Request = int;
    using Response = int;
    std::shared_ptr<Journal> journal;
    ErrorPtr error;

    void execute(int request, std::stop_token, Completion<int> completion) const {
        // Recorded on the calling thread before the work is queued, so the entry precedes that of
        // the response converter.
        journal->add("service");
        // The block captures copies of the request and the error and takes over the completion, so
        // it does not depend on this Doubler still existing when it runs.
        foundation::DispatchQueue::global()->async(
            [request, error = error, completion = std::move(completion)]() mutable {
                // A null error means success; either way the completion is called exactly once.
                if (error)
                    completion(error);
                else
                    completion(request * 2);
            });
    }
};

// Turns the asynchronous call into a synchronous one: it runs the main run loop until the
// completion has stored an outcome, then returns a copy.
template <class T>
Result<T> run(const std::shared_ptr<Service<std::string, T>>& service, std::string request) {
    std::optional<Result<T>> outcome;
    std::mutex mutex;
    // The mutex is not held during this call. A service may complete before execute returns, and
    // the completion locks the same mutex, so holding it here would deadlock.
    service->execute(std::move(request), {}, [&](Result<T> result) {
        std::lock_guard lock(mutex);
        outcome.emplace(std::move(result));
    });
    foundation::RunLoop::main().runUntil([&] {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    });
    std::lock_guard lock(mutex);
    // If the run loop gives up without an outcome, the test sees an ordinary failure and not an
    // empty optional.
    if (!outcome) return SimpleError::make("no outcome");
    return *outcome;
}

// Builds text to int, doubling, and int to text, where each stage can be told to fail. A null
// error lets its stage succeed: "21" becomes 21, then 42, then "=42".
std::shared_ptr<Service<std::string, std::string>> pipeline(const std::shared_ptr<Journal>& journal,
                                                            ErrorPtr requestError, ErrorPtr serviceError,
                                                            ErrorPtr responseError) {
    auto mapped = mapRequest<std::string>(Doubler{journal, serviceError},
                                          [journal, requestError](std::string text) -> Result<int> {
                                              // The step is recorded before it can fail, so a
                                              // failing step still appears in the journal.
                                              journal->add("request");
                                              if (requestError) return requestError;
                                              // Throws for a text that does not start with a
                                              // number, so the tests pass only numeric requests to
                                              // this pipeline.
                                              return std::stoi(text);
                                          });
    return mapResponse(mapped, [journal, responseError](int value) -> Result<std::string> {
        journal->add("response");
        if (responseError) return responseError;
        return resultText(value);
    });
}

}  // namespace

TEST(ServicePipeline, RunsRequestConverterServiceAndResponseConverterInOrder) {
    auto journal = std::make_shared<Journal>();
    auto service = pipeline(journal, nullptr, nullptr, nullptr);
    EXPECT_EQ(run(service, "21").value(), "=42");
    EXPECT_EQ(journal->steps, (std::vector<std::string>{"request", "service", "response"}));
}

TEST(ServicePipeline, TheFirstFailingStepEndsTheRunWithItsOwnErrorObject) {
    // One error object serves all cases, so the comparison below can tell it from a new error with
    // the same message.
    ErrorPtr failure = SimpleError::make("failure");
    struct Case {
        const char* failing;
        std::vector<std::string> ran;
    };
    // Each list ends with the failing step, which shows that nothing after it ran.
    for (const auto& c : std::vector<Case>{{"request", {"request"}},
                                           {"service", {"request", "service"}},
                                           {"response", {"request", "service", "response"}}}) {
        auto journal = std::make_shared<Journal>();
        std::string failing = c.failing;
        auto service = pipeline(journal, failing == "request" ? failure : nullptr,
                                failing == "service" ? failure : nullptr, failing == "response" ? failure : nullptr);
        // A valid number, so that the injected error is the only possible cause of failure.
        auto result = run(service, "1");
        ASSERT_FALSE(result) << failing;
        EXPECT_EQ(result.error(), failure) << failing;
        EXPECT_EQ(journal->steps, c.ran) << failing;
    }
}

TEST(ServicePipeline, ErasingAServiceWrapsItOnceMoreWithTheSameResults) {
    auto journal = std::make_shared<Journal>();
    auto service = pipeline(journal, nullptr, nullptr, nullptr);
    auto erased = eraseToService(service);
    static_assert(std::is_same_v<decltype(erased), std::shared_ptr<Service<std::string, std::string>>>);
    // The static type is the same before and after, so only the address shows that a new wrapper
    // was made.
    EXPECT_NE(erased.get(), service.get());
    EXPECT_EQ(run(erased, "5").value(), "=10");
    // The original service must stay usable after it has been erased.
    EXPECT_EQ(run(service, "5").value(), "=10");
}

TEST(ServicePipeline, AServiceFromAFunctionPassesItsErrorUnchanged) {
    ErrorPtr failure = SimpleError::make("offline");
    // This service completes at once on the caller's thread, unlike the Doubler, which completes
    // from a background queue.
    auto service = std::make_shared<Service<std::string, int>>(
        [failure](std::string, std::stop_token, Completion<int> completion) { completion(failure); });
    EXPECT_EQ(run(service, "x").error(), failure);
}

TEST(ServicePipeline, ConcurrentExecutionsRunIndependently) {
    auto journal = std::make_shared<Journal>();
    auto service = pipeline(journal, nullptr, nullptr, nullptr);
    constexpr int count = 16;
    std::atomic<int> done{0};
    std::mutex mutex;
    // Sized in advance, so storing a result by index does not move the other elements.
    std::vector<std::string> results(count);
    for (int i = 0; i < count; ++i) {
        // The index is copied because the loop goes on changing it. Everything else is borrowed
        // and has to live until the wait below is over.
        foundation::DispatchQueue::global()->async([&, i] {
            service->execute(std::to_string(i), {}, [&, i](Result<std::string> result) {
                {
                    std::lock_guard lock(mutex);
                    results[i] = result.ok() ? result.value() : "error";
                }
                // Counted only after the result is stored, so once the count reaches 16 every slot
                // is filled and can be read without the lock.
                done.fetch_add(1);
            });
        });
    }
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done.load() == count; }));
    // Each request has its own expected answer, for example "=6" for index 3, so results swapped
    // between runs would show.
    for (int i = 0; i < count; ++i) EXPECT_EQ(results[i], resultText(2 * i));
}
