#pragma once
// System sounds. Nothing plays sound on this machine: each sound asked for is
// recorded, with the clock's time, so the host can render it and tests can
// check which sound played and how often. Any thread.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace audiotoolbox {

using SystemSoundID = std::uint32_t;

/// Plays the system sound `inSystemSoundID` (recorded, never audible).
void AudioServicesPlaySystemSound(SystemSoundID inSystemSoundID);

struct PlayedSystemSound {
    SystemSoundID soundID = 0;
    foundation::Date playedAt;
};

/// The record of played sounds, oldest first.
class SystemSoundRecorder {
public:
    static SystemSoundRecorder& shared();

    std::vector<PlayedSystemSound> playedSounds() const;
    /// How often `soundID` played so far.
    std::size_t playCount(SystemSoundID soundID) const;

    SystemSoundRecorder(const SystemSoundRecorder&) = delete;
    SystemSoundRecorder& operator=(const SystemSoundRecorder&) = delete;

private:
    friend void AudioServicesPlaySystemSound(SystemSoundID);
    SystemSoundRecorder() = default;
    void record(SystemSoundID soundID);
    mutable std::mutex mutex_;
    std::vector<PlayedSystemSound> played_;
};

}  // namespace audiotoolbox
