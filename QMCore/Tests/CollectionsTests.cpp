#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "QMCore/Classes/Collections/QMCLazyBox.hpp"
#include "QMCore/Classes/Collections/QMCTSCache.hpp"

TEST(QMCLazyBox, ComputesOnceUnderConcurrentFirstDemands) {
    std::atomic<int> computations{0};
    qmcore::QMCLazyBox<int, std::string> box([&computations](int input) {
        computations.fetch_add(1);
        return "computed from " + std::to_string(input);
    });
    constexpr int kThreads = 10;
    std::latch start(kThreads);
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[i] = box.value(i);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(computations.load(), 1);
    for (const auto& result : results) EXPECT_EQ(result, results.front());
    EXPECT_EQ(box.value(99), results.front()) << "a later input is ignored";
    EXPECT_EQ(computations.load(), 1);
}

TEST(QMCLazyBox, ReleasesTheComputationOnceItHasRun) {
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    qmcore::QMCLazyBox<int, int> box([captured = std::move(captured)](int input) { return *captured + input; });
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(box.value(1), 8);
    EXPECT_TRUE(watch.expired());
}

TEST(QMCTSCache, ReadsSeeEarlierWrites) {
    qmcore::QMCTSCache<std::string> cache;
    EXPECT_EQ(cache["never"], nullptr);
    auto object = std::make_shared<std::string>("alert 1");
    cache.set("a", object);
    EXPECT_EQ(cache["a"], object);
    cache.set("a", nullptr);
    EXPECT_EQ(cache["a"], nullptr);
}

TEST(QMCTSCache, ConcurrentWritersAndReadersKeepEveryEntry) {
    qmcore::QMCTSCache<int> cache;
    constexpr int kThreads = 8;
    constexpr int kKeys = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&cache, t] {
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = std::to_string(t) + "/" + std::to_string(k);
                cache.set(key, std::make_shared<int>(k));
                auto read = cache[key];
                ASSERT_TRUE(read);
                EXPECT_EQ(*read, k);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            // Appended: GCC 12 at -O3 takes a joined std::string&& pair for an oversized copy
            // (a false -Wstringop-overflow).
            std::string key = std::to_string(t);
            key += '/';
            key += std::to_string(k);
            ASSERT_TRUE(cache[key]);
        }
    }
}

TEST(QMCTSCache, CountLimitEvictsTheOldestEntries) {
    qmcore::QMCTSCache<int> cache;
    EXPECT_EQ(cache.countLimit(), 0);
    cache.setCountLimit(2);
    EXPECT_EQ(cache.countLimit(), 2);
    for (int i = 0; i < 3; ++i) cache.set(std::to_string(i), std::make_shared<int>(i));
    EXPECT_EQ(cache["0"], nullptr);
    EXPECT_TRUE(cache["1"]);
    EXPECT_TRUE(cache["2"]);
}

TEST(QMCTSCache, QueueLabelsAreRandomPerCache) {
    qmcore::QMCTSCache<int> first;
    qmcore::QMCTSCache<int> second;
    const std::string prefix = foundation::Bundle::mainBundle()->bundleIdentifier().value_or("ch.quelmo");
    for (const auto* cache : {&first, &second}) {
        const std::string& label = cache->queueLabel();
        EXPECT_TRUE(label.starts_with(prefix)) << label;
        EXPECT_TRUE(label.ends_with(".concurrentQueue")) << label;
        EXPECT_EQ(label.size(), prefix.size() + 5 + std::string(".concurrentQueue").size());
    }
    EXPECT_EQ(first.queueLabel(), first.queueLabel()) << "drawn once";
    EXPECT_NE(first.queueLabel(), second.queueLabel());
}
