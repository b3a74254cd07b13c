#pragma once
// The description section: the listing's title and description as one styled
// text, and its on-device translation into the application language.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Combine/Cancellable.hpp"
#include "Platform/Combine/Publisher.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NSAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmoapp {

/// A part of the description that could not be translated; recorded as a non-fatal error.
class DetailPageDescriptionViewError final : public foundation::Error, public qmutils::QMError {
public:
    static std::shared_ptr<const DetailPageDescriptionViewError> translatingError(std::string message);
    explicit DetailPageDescriptionViewError(std::string message) : message_(std::move(message)) {}

    std::string category() const override { return "DetailPageDescriptionView"; }
    long code() const override { return -1002; }
    std::string message() const override { return message_; }
    std::string domain() const override { return category(); }
    std::string localizedDescription() const override { return message_; }

private:
    std::string message_;
};

class DetailPageDescriptionViewModel final : public DetailPageViewModel,
                                             public std::enable_shared_from_this<DetailPageDescriptionViewModel> {
public:
    /// None when both title and description are empty.
    static std::shared_ptr<DetailPageDescriptionViewModel> create(std::shared_ptr<quelmodal::QMDEItem> listing);
    explicit DetailPageDescriptionViewModel(std::shared_ptr<quelmodal::QMDEItem> listing) : listing_(std::move(listing)) {}

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    /// The description trimmed, with every "&amp;" removed.
    std::string descriptionText() const;
    /// The title, with a line break when a description follows.
    std::string titleText() const;
    foundation::NSAttributedString descriptionAttributedText() const;
    static foundation::NSAttributedString formatText(const std::string& title, const std::string& description);

    /// The description's language differs from the application's (an unknown language reads as English).
    bool isTranslationNeeded() const;
    /// Translates title and description concurrently; the completion gets the styled result on the
    /// main queue. A part that fails keeps its text and is recorded as a non-fatal error.
    void translate(foundation::UniqueFunction<void(foundation::NSAttributedString)> completion);
    const std::optional<foundation::NSAttributedString>& translatedDescriptionText() const {
        return translatedDescriptionText_;
    }

    /// One text's translation: the text itself when the languages are equal or translation fails.
    static combine::AnyPublisher<std::string, combine::Never> translate(
        const std::string& text, qmutils::QMLocale sourceLanguage, qmutils::QMLocale targetLanguage,
        std::shared_ptr<quelmodal::QMDTrackingServiceInterface> trackingService);

    /// The application language, read once for the process.
    static qmutils::QMLocale locale();
    static qmutils::QMLocale languageForText(const std::string& text);

private:
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    std::vector<combine::AnyCancellable> cancellables_;
    std::optional<foundation::NSAttributedString> translatedDescriptionText_;
};

}  // namespace quelmoapp
