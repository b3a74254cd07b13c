#pragma once
// The insertion offer's body text: the offer in the regular weight with its
// key phrase in bold.

#include <optional>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"

namespace quelmoapp {

class InsertionOfferViewModel {
public:
    /// Built on each read from the localised "insertion.banner.ios.text": subheadline brand
    /// font in grey 90 throughout, the first occurrence of "insertion.banner.ios.text.bold"
    /// in the headline font; no bold part when the phrase does not occur.
    std::optional<foundation::NSAttributedString> bodyText() const;
    /// The same styling for any text and bold phrase.
    static foundation::NSAttributedString bodyText(const std::string& text, const std::string& boldPhrase);
};

}  // namespace quelmoapp
