#pragma once
// Dotted application versions ordered as their numbers read: runs of digits
// compare as numbers, so "10.12.0" comes after "10.9.0"; other characters
// compare one by one. The start classification and the migrations share it.

#include <compare>
#include <string_view>

namespace quelmoapp {

std::strong_ordering compareVersionsNumerically(std::string_view lhs, std::string_view rhs);

}  // namespace quelmoapp
