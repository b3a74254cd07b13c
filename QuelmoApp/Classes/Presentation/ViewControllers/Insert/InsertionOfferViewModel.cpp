#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertionOfferViewModel.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

std::optional<foundation::NSAttributedString> InsertionOfferViewModel::bodyText() const {
    return bodyText(foundation::NSLocalizedString("insertion.banner.ios.text"),
                    foundation::NSLocalizedString("insertion.banner.ios.text.bold"));
}

foundation::NSAttributedString InsertionOfferViewModel::bodyText(const std::string& text,
                                                                 const std::string& boldPhrase) {
    const ScaledFont brand("OpenSans");
    foundation::NSMutableAttributedString body(text);
    const foundation::NSRange whole{0, body.length()};
    body.addAttribute(std::string(uikit::NSFontAttributeName), brand.font(uikit::UIFontTextStyle::subheadline), whole);
    body.addAttribute(std::string(uikit::NSForegroundColorAttributeName), quelmoGrey90(), whole);
    const auto found = boldPhrase.empty() ? std::string::npos : text.find(boldPhrase);
    if (found != std::string::npos) {
        body.addAttribute(std::string(uikit::NSFontAttributeName), brand.font(uikit::UIFontTextStyle::headline),
                          {foundation::utf16Offset(text, found), foundation::utf16Length(boldPhrase)});
    }
    return foundation::NSAttributedString(body);
}

}  // namespace quelmoapp
