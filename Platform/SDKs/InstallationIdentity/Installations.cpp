#include "Platform/SDKs/InstallationIdentity/Installations.hpp"

#include <random>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace installationidentity {

using foundation::ErrorPtr;
using foundation::NSError;
using foundation::Value;

namespace {

std::string randomBase64URLText(std::size_t length) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::random_device entropy;
    std::string text;
    while (text.size() < length) {
        auto word = entropy();
        for (int k = 0; k < 5 && text.size() < length; ++k, word >>= 6) text.push_back(alphabet[word & 63]);
    }
    return text;
}

ErrorPtr installationStorageError(const std::string& why) {
    return NSError::withDescription(std::string(InstallationsErrorDomain),
                                    static_cast<long>(InstallationsErrorCode::storageFailure),
                                    "The installation state could not be kept: " + why);
}

foundation::Result<std::string> installationStatePath() {
    auto folder = sdksupport::sdkStateDirectory();
    if (!folder.ok()) return folder.error();
    return folder.value() + "/Installation.json";
}

}  // namespace

Installations& Installations::installations() {
    static auto* service = new Installations();
    return *service;
}

Installations::Installations() : sink_(sdksupport::EventSink::named("installations")) {}

foundation::Result<Installations::Stored> Installations::loadLocked() {
    if (cached_) return *cached_;
    auto path = installationStatePath();
    if (!path.ok()) return installationStorageError(path.error()->localizedDescription());
    auto& files = foundation::FileManager::defaultManager();
    Stored stored;
    if (files.fileExists(path.value())) {
        auto text = files.stringContentsOfFile(path.value());
        auto value = text.ok() ? foundation::JSONSerialization::jsonObject(text.value())
                               : foundation::Result<Value>(text.error());
        // A damaged file loses the old identity, as a wiped sandbox would; it is replaced below.
        if (value.ok() && value.value()["identifier"].isString()) {
            stored.identifier = value.value()["identifier"].stringOr("");
            auto expiry = value.value()["tokenExpiry"].asDouble();
            if (value.value()["token"].isString() && expiry) {
                stored.token = InstallationAuthTokenResult{value.value()["token"].stringOr(""),
                                                           foundation::Date::withTimeIntervalSince1970(*expiry)};
            }
        }
    }
    if (stored.identifier.empty()) {
        stored.identifier = randomBase64URLText(22);
        if (auto saved = saveLocked(stored); !saved.ok()) return saved.error();
    }
    cached_ = stored;
    return stored;
}

foundation::Result<void> Installations::saveLocked(const Stored& stored) {
    auto path = installationStatePath();
    if (!path.ok()) return installationStorageError(path.error()->localizedDescription());
    Value::Dictionary values{{"identifier", stored.identifier}};
    if (stored.token) {
        values.set("token", stored.token->authToken);
        values.set("tokenExpiry", stored.token->expirationDate.timeIntervalSince1970());
    }
    auto text = foundation::JSONSerialization::string(Value(std::move(values)));
    if (!text.ok()) return installationStorageError(text.error()->localizedDescription());
    auto written = foundation::writePrivateFile(path.value(), text.value());
    if (!written.ok()) return installationStorageError(written.error()->localizedDescription());
    cached_ = stored;
    return {};
}

void Installations::installationID(foundation::Completion<std::string> completion) {
    foundation::DispatchQueue::global()->async([this, completion = std::move(completion)]() mutable {
        foundation::Result<std::string> answer = installationStorageError("unknown");
        {
            std::lock_guard lock(mutex_);
            auto stored = loadLocked();
            answer = stored.ok() ? foundation::Result<std::string>(stored.value().identifier)
                                 : foundation::Result<std::string>(stored.error());
        }
        sink_->append({{"event", "installationID"}, {"ok", answer.ok()}});
        completion(std::move(answer));
    });
}

void Installations::authTokenForcingRefresh(bool forcingRefresh,
                                            foundation::Completion<InstallationAuthTokenResult> completion) {
    foundation::DispatchQueue::global()->async([this, forcingRefresh, completion = std::move(completion)]() mutable {
        foundation::Result<InstallationAuthTokenResult> answer = installationStorageError("unknown");
        bool refreshed = false;
        {
            std::lock_guard lock(mutex_);
            auto stored = loadLocked();
            if (!stored.ok()) {
                answer = stored.error();
            } else {
                Stored next = stored.value();
                const auto now = foundation::Clock::current().now();
                if (forcingRefresh || !next.token ||
                    next.token->expirationDate.timeIntervalSince1970() <= now.timeIntervalSince1970()) {
                    next.token = InstallationAuthTokenResult{
                        randomBase64URLText(43),
                        foundation::Date::withTimeIntervalSince1970(now.timeIntervalSince1970() + tokenLifetime)};
                    refreshed = true;
                }
                auto saved = refreshed ? saveLocked(next) : foundation::Result<void>();
                if (saved.ok()) {
                    answer = *next.token;
                } else {
                    answer = saved.error();
                }
            }
        }
        sink_->append({{"event", "authToken"},
                       {"forcingRefresh", forcingRefresh},
                       {"refreshed", refreshed},
                       {"ok", answer.ok()}});
        completion(std::move(answer));
    });
}

}  // namespace installationidentity
