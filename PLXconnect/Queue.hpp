#pragma once
// The SDK's main dispatch queue, where its completions and log posts run, and
// the conversion of the log's colour texts.

#include <memory>
#include <string_view>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/UIKit/UIColor.hpp"

namespace plxconnect {

class Queue {
public:
    Queue() = delete;

    /// The main dispatch queue, taken once.
    static const std::shared_ptr<foundation::DispatchQueue>& main();

    /// Six hexadecimal digits as red, green and blue bytes, opaque; either case,
    /// with or without one leading "#", blanks around ignored. Any other length
    /// gives gray; digits after the first character that is no hexadecimal digit
    /// are ignored (so a wrong first character gives black).
    static uikit::UIColor colorFromHex(std::string_view hex);
};

}  // namespace plxconnect
