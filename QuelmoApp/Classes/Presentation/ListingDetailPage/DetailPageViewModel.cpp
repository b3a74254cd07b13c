/*
 * Stops the program on a mismatched view model and hides a cell's separator.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

#include <limits>

#include "Platform/Foundation/FatalError.hpp"

namespace quelmoapp {

void DetailPageTableViewCell::failIncorrectViewModelType() {
    foundation::fatalError("Incorrect detail page view model type");
}

void DetailPageTableViewCell::hideSeparator() {
    // The fourth inset is the right one; its size leaves the line no width.
    setSeparatorInset({0, 0, 0, std::numeric_limits<uikit::CGFloat>::max()});
}

}  // namespace quelmoapp
