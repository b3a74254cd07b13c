#pragma once
// What the search mask's tests share: a delegate that records the counts the mask reports.

#include <cstdint>
#include <vector>

#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"

namespace quelmoapptest {

class CountRecorder final : public quelmoapp::SearchMaskViewControllerDelegate {
public:
    void searchMaskViewController(quelmoapp::SearchMaskViewController&, std::int64_t count) override {
        counts.push_back(count);
    }
    void searchMaskViewControllerWillResetResultsButton(quelmoapp::SearchMaskViewController&) override {}
    void searchMaskViewControllerDidStartPreviewSearch(quelmoapp::SearchMaskViewController&) override {}
    void searchMaskViewControllerDidFinishPreviewSearch(quelmoapp::SearchMaskViewController&) override {}
    std::vector<std::int64_t> counts;
};

}  // namespace quelmoapptest
