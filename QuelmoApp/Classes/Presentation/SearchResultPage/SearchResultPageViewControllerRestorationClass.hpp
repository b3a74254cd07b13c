#pragma once
// The archive work of the result page's state restoration: which search, the
// listings shown (by their ids, in table order), the count, the order and the
// scroll position; and the restoration class that makes the page again without
// asking the search service. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGGeometry.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"

namespace quelmodal {
class QMDEItem;
class QMDESearchParameter;
}  // namespace quelmodal

namespace quelmoapp {

class SearchResultPageViewControllerRestorationClass {
public:
    static constexpr std::string_view restorationIdentifier = "SearchResultPageViewController";

    /// A new result page without a search parameter, when the path names the page and the archive
    /// holds the search's URI; none otherwise.
    static uikit::UIViewControllerPtr viewController(const std::vector<std::string>& identifierPath,
                                                     foundation::NSKeyedUnarchiver& coder);

    void encodeRestorableState(const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam,
                               const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings,
                               std::int64_t resultCount, QMAResultSorting sortOption,
                               coregraphics::CGPoint contentOffset, foundation::NSKeyedArchiver& coder) const;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder);
    /// Finds the search and the stored listings of the ids, in archive order, skipping missing ones.
    void applicationFinishedRestoringState();

    std::int64_t restoredResultCount = 0;
    coregraphics::CGPoint restoredContentOffset{0, 0};
    QMAResultSorting restoredSortOption = QMAResultSorting::topOffers;
    std::shared_ptr<quelmodal::QMDESearchParameter> restoredSearchParam;
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> restoredListings;
    std::optional<foundation::URL> searchParamURIRepresantion;
    std::optional<std::vector<std::string>> advIDsToRestore;
};

}  // namespace quelmoapp
