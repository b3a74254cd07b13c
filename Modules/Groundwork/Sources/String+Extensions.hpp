#pragma once
// Joining URL path texts.

#include <string>
#include <string_view>

namespace groundwork {

/// Appends `part` to `text` with exactly one "/" at the seam when one side has
/// it: a trailing "/" of `text` and a leading "/" of `part` become one; with
/// neither, "/" is put between. Only one slash is taken off, so "a/" and "//b"
/// give "a//b"; an empty `text` has no trailing slash ("" and "a" give "/a").
void appendPath(std::string& text, std::string_view part);

}  // namespace groundwork
