#pragma once
// The request values of the asynchronous API.

#include <string>

#include "Platform/Foundation/Coder.hpp"

namespace qmservices {

/// A namespace of request types.
struct Requests {
    Requests() = delete;

    /// Only encoded, never decoded: "lang" first, then "name", both as text.
    struct Locations {
        /// The text of a QMLocale: the language of the answer.
        std::string lang;
        /// The search text as the user typed it.
        std::string name;

        void encode(foundation::Encoder& encoder) const {
            auto container = encoder.container();
            container.encode(lang, "lang");
            container.encode(name, "name");
        }
    };
};

}  // namespace qmservices
