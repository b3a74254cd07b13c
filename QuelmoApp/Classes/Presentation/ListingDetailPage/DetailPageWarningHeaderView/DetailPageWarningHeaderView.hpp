#pragma once
// The notice above the sections of a listing that is no longer online.

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"

namespace quelmoapp {

class DetailPageWarningHeaderView final : public uikit::UITableViewHeaderFooterView,
                                          public cellregistration::NibReusable {
public:
    using uikit::UITableViewHeaderFooterView::UITableViewHeaderFooterView;
    /// The background follows the system's, light or dark.
    void awakeFromNib() override;
};

void registerDetailPageWarningHeaderViewNib();

}  // namespace quelmoapp
