/*
 * Turns each request for a system sound into an entry of a process-wide list, appended under a
 * mutex. Readers get a copy or a count.
 */
#include "Platform/AudioToolbox/AudioServices.hpp"

#include <algorithm>

#include "Platform/Foundation/Clock.hpp"

namespace audiotoolbox {

SystemSoundRecorder& SystemSoundRecorder::shared() {
    static auto* recorder = new SystemSoundRecorder();  // never destroyed
    return *recorder;
}

void SystemSoundRecorder::record(SystemSoundID soundID) {
    // The clock is read before locking, so no clock code runs while the mutex is held.
    PlayedSystemSound sound{soundID, foundation::Clock::current().now()};
    std::lock_guard lock(mutex_);
    played_.push_back(sound);
}

std::vector<PlayedSystemSound> SystemSoundRecorder::playedSounds() const {
    std::lock_guard lock(mutex_);
    return played_;
}

std::size_t SystemSoundRecorder::playCount(SystemSoundID soundID) const {
    std::lock_guard lock(mutex_);
    // Scans the whole list, so the cost grows with the number of sounds played.
    return static_cast<std::size_t>(
        std::count_if(played_.begin(), played_.end(), [soundID](const auto& sound) { return sound.soundID == soundID; }));
}

void AudioServicesPlaySystemSound(SystemSoundID inSystemSoundID) { SystemSoundRecorder::shared().record(inSystemSoundID); }

}  // namespace audiotoolbox
