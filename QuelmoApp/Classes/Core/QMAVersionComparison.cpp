#include "QuelmoApp/Classes/Core/QMAVersionComparison.hpp"

#include <cstddef>

namespace quelmoapp {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The digit run at `i` with its leading zeros skipped; `i` moves past the run.
std::string_view digitRun(std::string_view text, std::size_t& i) {
    std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    std::string_view run = text.substr(start, i - start);
    while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
    return run;
}

}  // namespace

std::strong_ordering compareVersionsNumerically(std::string_view lhs, std::string_view rhs) {
    std::size_t i = 0, j = 0;
    while (i < lhs.size() && j < rhs.size()) {
        if (isDigit(lhs[i]) && isDigit(rhs[j])) {
            // Arbitrarily long runs compare by length first, then digit by digit: no overflow.
            const auto a = digitRun(lhs, i);
            const auto b = digitRun(rhs, j);
            if (a.size() != b.size()) return a.size() <=> b.size();
            if (auto order = a.compare(b); order != 0) return order <=> 0;
            continue;
        }
        if (lhs[i] != rhs[j]) return static_cast<unsigned char>(lhs[i]) <=> static_cast<unsigned char>(rhs[j]);
        ++i;
        ++j;
    }
    return (lhs.size() - i) <=> (rhs.size() - j);
}

}  // namespace quelmoapp
