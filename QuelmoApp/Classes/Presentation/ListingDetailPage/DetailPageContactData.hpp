#pragma once
// The two numbers under which a listing's advertiser can be called from the
// detail page: the contact person's and the one for viewings. It decides
// whether the user must choose between them (the call sheet), dials the chosen
// one through the system and tracks the call. A value: each call works on its
// own copy, so the sheet's actions keep the numbers they were built with.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

struct DetailPageContactData {
    /// Run once a number was handed to the system, whether or not the user confirms the call.
    using Completion = std::function<void()>;

    /// The two numbers; the shared application dials, and there is no delegate yet.
    DetailPageContactData(std::optional<std::string> contactPersonPhoneNumber,
                          std::optional<std::string> viewingContactPersonPhoneNumber);
    DetailPageContactData(std::optional<std::string> contactPersonPhoneNumber,
                          std::optional<std::string> viewingContactPersonPhoneNumber,
                          std::shared_ptr<URLOpener> callHandler);

    std::optional<std::string> contactPersonPhoneNumber;
    std::optional<std::string> viewingContactPersonPhoneNumber;
    std::shared_ptr<URLOpener> callHandler;
    /// Presents the call sheet; set by the page before a call.
    std::weak_ptr<DetailPageTableViewCellDelegate> delegate;

    /// At least one number is there (an empty one counts).
    bool canBeCalled() const;
    /// Both numbers are there and differ as written.
    bool shouldShowPhonePicker() const;

    /// The call sheet when there are two numbers, else the one non-empty number dialled at once
    /// and tracked as a call from the contact bar.
    void callListingWithPhoneSelectionIfNeeded(const uikit::UIViewPtr& phoneButton,
                                               const std::shared_ptr<quelmodal::QMDEItem>& listing,
                                               Completion completion) const;
    void dialContactPhoneNumber(Completion completion) const;
    void dialViewingPhoneNumber(Completion completion) const;

private:
    void dial(const std::optional<std::string>& number, const Completion& completion) const;
};

/// The call sheet: the contact number, then the viewing number (each with its prefix when both
/// are there), then cancel; choosing a number dials it and tracks the call.
std::shared_ptr<uikit::UIAlertController> phoneNumberCallSheet(const DetailPageContactData& contactData,
                                                               const std::shared_ptr<quelmodal::QMDEItem>& listing,
                                                               DetailPageContactData::Completion completion);
/// Adds an action of the default style.
void addDefaultAction(uikit::UIAlertController& alert, const std::string& title, uikit::UIAlertAction::Handler handler);

}  // namespace quelmoapp
