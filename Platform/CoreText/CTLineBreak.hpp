#pragma once
// Where text may break, from ICU's line and character break rules.

#include <cstddef>
#include <string_view>
#include <vector>

namespace coretext {

struct CTBreakOpportunity {
    /// Byte offset in the UTF-8 text where a new line may begin.
    std::size_t offset;
    /// A hard break (after a newline): the line must end here.
    bool mandatory;
};

/// Line-break opportunities of UTF-8 text in order, the end of the text last.
std::vector<CTBreakOpportunity> lineBreakOpportunities(std::string_view utf8);
/// Byte offsets of the grapheme-cluster boundaries, 0 and the end included.
std::vector<std::size_t> graphemeBoundaries(std::string_view utf8);

}  // namespace coretext
