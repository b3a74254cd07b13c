/*
 * Checks the order, times and counts of recorded sounds, first on one thread and then under
 * concurrent calls.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/AudioToolbox/AudioServices.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using audiotoolbox::AudioServicesPlaySystemSound;
using audiotoolbox::SystemSoundRecorder;

TEST(SystemSounds, EachPlayIsRecordedInOrderWithTheClocksTime) {
    auto& clock = quelmo::test::useManualClock();
    AudioServicesPlaySystemSound(1157);
    // Moves only the manual clock, so the difference of 2 seconds below is exact and nothing
    // waits.
    clock.advance(2);
    AudioServicesPlaySystemSound(1104);
    AudioServicesPlaySystemSound(1157);

    auto played = SystemSoundRecorder::shared().playedSounds();
    // The recorder cannot be emptied, so this exact count needs a process in which nothing played
    // before.
    ASSERT_EQ(played.size(), 3U);
    EXPECT_EQ(played[0].soundID, 1157U);
    EXPECT_EQ(played[1].soundID, 1104U);
    EXPECT_DOUBLE_EQ(played[1].playedAt.timeIntervalSince(played[0].playedAt), 2);
    EXPECT_EQ(SystemSoundRecorder::shared().playCount(1157), 2U);
    EXPECT_EQ(SystemSoundRecorder::shared().playCount(1000), 0U);
}

TEST(SystemSounds, PlaysFromManyThreadsAreAllCounted) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) AudioServicesPlaySystemSound(1157);
        });
    }
    // All threads must end before counting: 4 threads with 250 sounds each give 1000.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(SystemSoundRecorder::shared().playCount(1157), 1000U);
}

}  // namespace
