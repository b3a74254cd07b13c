#pragma once
// The promotion cards of the remote value "HomefeedSpotlightItems", read and
// decoded through the remote-JSON reader. Synchronous: the completion runs
// exactly once, on the calling thread, before fetchItems returns. Nothing is
// cached: every fetch reads the value again and gives items with new ids.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Error.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/FirebaseDataService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/Service/SpotlightItem.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

class SpotlightDataError final : public foundation::Error {
public:
    enum class Case {
        /// No remote value, or one that is not UTF-8.
        invalidJson,
        /// The text is not a JSON array of item objects (the empty text too).
        parsingError,
    };

    explicit SpotlightDataError(Case kind) : kind_(kind) {}
    static std::shared_ptr<const SpotlightDataError> make(Case kind);

    Case kind() const { return kind_; }
    /// "QuelmoApp.SpotlightDataError"; codes 0 and 1 in case order.
    std::string domain() const override;
    long code() const override { return static_cast<long>(kind_); }
    std::string localizedDescription() const override;

    friend bool operator==(const SpotlightDataError& a, const SpotlightDataError& b) { return a.kind_ == b.kind_; }

private:
    Case kind_;
};

/// The case of `error` when it is a SpotlightDataError.
std::optional<SpotlightDataError::Case> spotlightDataErrorCase(const foundation::ErrorPtr& error);

class SpotlightDataProvider {
public:
    virtual ~SpotlightDataProvider() = default;
    /// The items in the order of the JSON array, or a SpotlightDataError.
    virtual void fetchItems(foundation::Completion<std::vector<SpotlightItem>> completion) = 0;
};

class SpotlightDataService final : public SpotlightDataProvider {
public:
    explicit SpotlightDataService(std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore);

    const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& dataStore() const { return reader_.dataStore(); }
    void fetchItems(foundation::Completion<std::vector<SpotlightItem>> completion) override;

private:
    FirebaseDataService<std::vector<SpotlightItem>, std::vector<SpotlightItem>> reader_;
};

}  // namespace quelmoapp
