#pragma once
// A position in a sectioned list: a section and a row (an item, for grids),
// ordered section first. A plain value, so that stores and lists can name
// positions without depending on a view library.

#include <compare>

namespace foundation {

struct IndexPath {
    long section = 0;
    long row = 0;
    long item() const { return row; }
    static IndexPath forRow(long row, long section) { return {section, row}; }
    static IndexPath forItem(long item, long section) { return {section, item}; }
    auto operator<=>(const IndexPath&) const = default;
};

}  // namespace foundation
