#include "QuelmoDAL/Classes/Helpers/PageRuns.hpp"

#include <algorithm>

#include "Platform/Foundation/Dispatch.hpp"

namespace quelmodal {

void forEachPageRun(std::size_t count, const std::function<void(std::size_t begin, std::size_t end)>& run) {
    if (count == 0) return;
    const std::size_t runs = std::min(maximumPageRuns, (count + pageRunLength - 1) / pageRunLength);
    if (runs == 1) return run(0, count);
    foundation::DispatchQueue::concurrentPerform(
        runs, [&](std::size_t index) { run(index * count / runs, (index + 1) * count / runs); });
}

}  // namespace quelmodal
