#pragma once
// The position of a row or an item: its section and its place in that section.

#include <compare>

namespace uikit {

/// A section and a row (an item, for collections); ordered section first.
struct IndexPath {
    long section = 0;
    long row = 0;
    long item() const { return row; }
    static IndexPath forRow(long row, long section) { return {section, row}; }
    static IndexPath forItem(long item, long section) { return {section, item}; }
    auto operator<=>(const IndexPath&) const = default;
};

}  // namespace uikit
