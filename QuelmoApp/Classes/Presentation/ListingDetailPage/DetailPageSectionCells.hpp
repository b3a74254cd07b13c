#pragma once
// The layouts and table registrations of the detail page's text, link and
// promotion sections (costs to the object reference).

#include "Platform/UIKit/UITableView.hpp"

namespace quelmoapp {

/// Registers the sections' cell layouts with the main bundle; once per process.
void registerDetailPageSectionCellNibs();
/// Registers the sections' cells with the page's table, in the page's registration order.
void registerDetailPageSectionCells(uikit::UITableView& table);

}  // namespace quelmoapp
