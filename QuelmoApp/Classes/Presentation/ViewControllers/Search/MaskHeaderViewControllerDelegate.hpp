/*
 * Lets a search header report user actions and ask for data without knowing its receiver. Each
 * callback passes the header itself first, so one receiver can serve several headers. The tab,
 * option and request callbacks must be implemented, while the reset and latest buttons pair a
 * yes/no query with an empty handler.
 */
#pragma once
// The search header's events, sent to the search mask.

#include <memory>

#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmoapp {

class SearchMaskHeaderViewController;

/// The header's events, sent to the search mask.
class MaskHeaderViewControllerDelegate {
public:
    virtual ~MaskHeaderViewControllerDelegate() = default;
    virtual void maskHeaderViewControllerDidSelectTypeOption(SearchMaskHeaderViewController& header,
                                                             unsigned long option) = 0;
    virtual void maskHeaderViewControllerWillRequestAreaSuggestions(SearchMaskHeaderViewController& header) = 0;
    virtual void maskHeaderViewControllerWillRequestObjectTypeOptions(SearchMaskHeaderViewController& header) = 0;
    virtual void maskHeaderViewControllerWillRequestSearchResultPreviewWithArea(
        SearchMaskHeaderViewController& header, const std::shared_ptr<const quelmodal::QMDEGeoArea>& area) = 0;
    virtual void maskHeaderViewControllerDidSelectBuyTab(SearchMaskHeaderViewController& header) = 0;
    virtual void maskHeaderViewControllerDidSelectRentTab(SearchMaskHeaderViewController& header) = 0;
    // Optional: a mask without them ignores the two buttons.
    virtual bool respondsToDidPressReset() const { return false; }
    // Overriding this handler leaves respondsToDidPressReset at false, so a receiver that wants
    // the event overrides both.
    virtual void searchMaskHeaderViewControllerDidPressReset(SearchMaskHeaderViewController&) {}
    virtual bool respondsToDidPressLatest() const { return false; }
    // Paired with respondsToDidPressLatest in the same way as the reset handler.
    virtual void searchMaskHeaderViewControllerDidPressLatest(SearchMaskHeaderViewController&) {}
};

}  // namespace quelmoapp
