#pragma once
// Failure as a value: the polymorphic error base, a concrete domain/code error,
// and Result<T>, which holds either a value or a shared error object so the
// same error travels through a pipeline and can be type-tested.

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace foundation {

using UserInfo = std::map<std::string, std::string>;

// User-info keys with the platform's meaning.
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

class Error {
public:
    virtual ~Error() = default;
    virtual std::string domain() const = 0;
    virtual long code() const = 0;
    virtual std::string localizedDescription() const = 0;
    virtual const UserInfo& userInfo() const;
    virtual std::shared_ptr<const Error> underlyingError() const { return nullptr; }
};

using ErrorPtr = std::shared_ptr<const Error>;

// The platform's general error shape: a domain, a code and user info.
class NSError : public Error {
public:
    NSError(std::string domain, long code, UserInfo userInfo = {}, ErrorPtr underlying = nullptr);
    static ErrorPtr make(std::string domain, long code, UserInfo userInfo = {}, ErrorPtr underlying = nullptr);
    /// Shorthand for an error whose description is `description`.
    static ErrorPtr withDescription(std::string domain, long code, std::string description);

    std::string domain() const override { return domain_; }
    long code() const override { return code_; }
    /// The NSLocalizedDescription entry, else "The operation couldn’t be completed. (<domain> error <code>.)".
    std::string localizedDescription() const override;
    const UserInfo& userInfo() const override { return userInfo_; }
    ErrorPtr underlyingError() const override { return underlying_; }

private:
    std::string domain_;
    long code_;
    UserInfo userInfo_;
    ErrorPtr underlying_;
};

[[noreturn]] void resultAccessFailure(const char* what);

template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_convertible_v<T, ErrorPtr>, "a Result's value cannot be an error pointer");

public:
    using value_type = T;

    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(implicit)
    Result(ErrorPtr error) : storage_(std::in_place_index<1>, std::move(error)) {  // NOLINT(implicit)
        if (!std::get<1>(storage_)) resultAccessFailure("Result constructed from a null error");
    }
    template <class E, class = std::enable_if_t<std::is_base_of_v<Error, E>>>
    Result(std::shared_ptr<E> error) : Result(ErrorPtr(std::move(error))) {}  // NOLINT(implicit)

    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(ErrorPtr error) { return Result(std::move(error)); }

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        if (!ok()) resultAccessFailure(("value() of a failed Result: " + error()->localizedDescription()).c_str());
        return std::get<0>(storage_);
    }
    const T& value() const& {
        if (!ok()) resultAccessFailure(("value() of a failed Result: " + error()->localizedDescription()).c_str());
        return std::get<0>(storage_);
    }
    T&& value() && {
        if (!ok()) resultAccessFailure(("value() of a failed Result: " + error()->localizedDescription()).c_str());
        return std::get<0>(std::move(storage_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const ErrorPtr& error() const {
        if (ok()) resultAccessFailure("error() of a successful Result");
        return std::get<1>(storage_);
    }
    /// The error as the given kind, or null when it is another kind or there is none.
    template <class E>
    const E* errorAs() const {
        return ok() ? nullptr : dynamic_cast<const E*>(std::get<1>(storage_).get());
    }

    template <class F>
    auto map(F&& f) const& -> Result<std::invoke_result_t<F, const T&>> {
        if (ok()) return std::forward<F>(f)(std::get<0>(storage_));
        return std::get<1>(storage_);
    }

private:
    std::variant<T, ErrorPtr> storage_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(ErrorPtr error) : error_(std::move(error)) {  // NOLINT(implicit)
        if (!error_) resultAccessFailure("Result constructed from a null error");
    }
    template <class E, class = std::enable_if_t<std::is_base_of_v<Error, E>>>
    Result(std::shared_ptr<E> error) : Result(ErrorPtr(std::move(error))) {}  // NOLINT(implicit)

    static Result success() { return Result(); }
    static Result failure(ErrorPtr error) { return Result(std::move(error)); }

    bool ok() const { return error_ == nullptr; }
    explicit operator bool() const { return ok(); }
    void value() const {
        if (!ok()) resultAccessFailure(("value() of a failed Result: " + error_->localizedDescription()).c_str());
    }
    const ErrorPtr& error() const {
        if (ok()) resultAccessFailure("error() of a successful Result");
        return error_;
    }
    template <class E>
    const E* errorAs() const {
        return dynamic_cast<const E*>(error_.get());
    }

private:
    ErrorPtr error_;
};

}  // namespace foundation
