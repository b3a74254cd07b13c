#pragma once
// The information popup behind the contact form's seller-lead footer: how to
// revoke the consent, and where the privacy policy is.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UIKit/UITextView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace quelmoapp {

inline constexpr std::string_view MessagePopupStoryboardName = "MessagePopupStoryboard";

class MessagePopupViewController : public uikit::UIViewController {
public:
    explicit MessagePopupViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    std::weak_ptr<uikit::UITextView> revocationTextView;
    std::weak_ptr<uikit::UITextView> moreInformationTextView;

    void viewDidLoad() override;
    /// The localised text in the body style; with both keys, the link word links to the URL.
    void configure(uikit::UITextView& textView, std::string_view textStringId,
                   const std::optional<std::string>& linkStringId, const std::optional<std::string>& urlStringId);
    void closePopup();
};

void registerMessagePopupStoryboard();

}  // namespace quelmoapp
