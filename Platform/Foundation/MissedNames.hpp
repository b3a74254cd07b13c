#pragma once
// A bounded, thread-safe record of names a look-up found nothing for (images,
// fonts), each kept once in the order first missed, until someone takes them
// (the screen audit does, after each drawing).

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace foundation {

template <class Name>
class MissedNames {
public:
    explicit MissedNames(std::size_t capacity) : capacity_(capacity) {}

    /// Keeps `name` unless it is kept already or the record is full.
    void record(Name name) {
        std::lock_guard lock(mutex_);
        if (names_.size() >= capacity_) return;
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(std::move(name));
    }
    /// The names kept since the last take, emptying the record.
    std::vector<Name> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(names_, {});
    }

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::vector<Name> names_;
};

}  // namespace foundation
