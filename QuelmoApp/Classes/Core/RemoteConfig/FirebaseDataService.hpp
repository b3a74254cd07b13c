#pragma once
// Remote-configuration values that hold JSON documents (spotlight items, the
// privacy notice, the menu's company title): one reader decodes the text of a
// value into a document type and maps it for its caller. Synchronous: the
// completion runs exactly once, on the calling thread, before fetchItems returns.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

class FirebaseDataError final : public foundation::Error {
public:
    enum class Case {
        /// No text, or a text that is not UTF-8.
        invalidJson,
        /// The text did not decode into the document type (the empty text of a missing key too).
        parsingError,
    };

    explicit FirebaseDataError(Case kind, foundation::ErrorPtr underlying = nullptr)
        : kind_(kind), underlying_(std::move(underlying)) {}
    static std::shared_ptr<const FirebaseDataError> invalidJson();
    /// Carries the decoder's error as its underlying error.
    static std::shared_ptr<const FirebaseDataError> parsingError(foundation::ErrorPtr decodingError = nullptr);

    Case kind() const { return kind_; }
    /// "QuelmoApp.FirebaseDataError"; codes 0 and 1 in case order.
    std::string domain() const override;
    long code() const override { return static_cast<long>(kind_); }
    std::string localizedDescription() const override;
    foundation::ErrorPtr underlyingError() const override { return underlying_; }

private:
    Case kind_;
    foundation::ErrorPtr underlying_;
};

/// The case of `error` when it is a FirebaseDataError.
std::optional<FirebaseDataError::Case> firebaseDataErrorCase(const foundation::ErrorPtr& error);

/// Which text value of the remote configuration to read.
using FirebaseDataKeyPath = std::optional<std::string> (quelmodal::QMDFirebaseServiceInterface::*)() const;

template <class Item, class ResultValue>
class FirebaseDataProvider {
public:
    using ItemType = Item;
    using ResultType = ResultValue;
    virtual ~FirebaseDataProvider() = default;
    virtual void fetchItems(foundation::Completion<ResultType> completion) = 0;
};

namespace detail {
/// The UTF-8 data of the value at `keyPath`; invalidJson when there is no store, no text or no UTF-8.
foundation::Result<foundation::Data> firebaseDataJSON(const quelmodal::QMDFirebaseServiceInterface* dataStore,
                                                      FirebaseDataKeyPath keyPath);
}  // namespace detail

template <class Input, class Output>
class FirebaseDataService final : public FirebaseDataProvider<Input, Output> {
public:
    using Processor = foundation::UniqueFunction<Output(Input)>;

    FirebaseDataService(std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore,
                        FirebaseDataKeyPath dataKeyPath, Processor dataProcessor)
        : dataStore_(std::move(dataStore)), dataKeyPath_(dataKeyPath), processor_(std::move(dataProcessor)) {}

    const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& dataStore() const { return dataStore_; }
    FirebaseDataKeyPath dataKeyPath() const { return dataKeyPath_; }

    void fetchItems(foundation::Completion<Output> completion) override {
        auto data = detail::firebaseDataJSON(dataStore_.get(), dataKeyPath_);
        if (!data) return completion(data.error());
        auto decoded = foundation::JSONDecoder().decode<Input>(data.value());
        if (!decoded) return completion(FirebaseDataError::parsingError(decoded.error()));
        completion(processor_(std::move(decoded).value()));
    }

private:
    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore_;
    FirebaseDataKeyPath dataKeyPath_;
    Processor processor_;
};

}  // namespace quelmoapp
