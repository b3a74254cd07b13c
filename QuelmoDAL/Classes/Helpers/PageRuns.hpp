#pragma once
// A page of hits worked through in a few runs at once. Reading a hit or writing its
// record touches nothing another hit's does, so a long page is split into runs of
// neighbouring hits on the pool's threads; a short one stays on the calling thread,
// where starting helpers would cost more than it saves.

#include <cstddef>
#include <functional>

namespace quelmodal {

/// Calls `run(begin, end)` for consecutive ranges that together cover [0, count), and
/// returns when all have run: one range below `pageRunLength` hits, else up to
/// `maximumPageRuns` ranges of about equal size, run at once.
void forEachPageRun(std::size_t count, const std::function<void(std::size_t begin, std::size_t end)>& run);

inline constexpr std::size_t pageRunLength = 25;
inline constexpr std::size_t maximumPageRuns = 4;

}  // namespace quelmodal
