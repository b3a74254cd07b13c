#pragma once
// The in-SDK log: every entry is coloured, time-stamped styled text, posted
// once on the default notification centre under "appNotification" (the
// entry's LogViewModel as sender, no user info) and kept nowhere. Any thread
// may log; the entry is built on the calling thread and posted on the main
// queue, so observers hear entries on the main thread in logging order.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PLXconnect/RequestError.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "Platform/UIKit/UIColor.hpp"

namespace plxconnect {

/// The kind of an entry; its raw value is the colour of the entry's text.
enum class LogType { info, request, error, keywords };

/// "#FCD12A", "#578018", "#FF0000", "2832c2".
std::string_view rawValue(LogType type);
/// Exactly one of the four raw values (compared case-sensitively), else none.
std::optional<LogType> logTypeFromRawValue(std::string_view raw);
/// The colour of an entry of `type`.
uikit::UIColor color(LogType type);

/// One log entry.
class LogViewModel {
public:
    LogViewModel(foundation::NSAttributedString text, foundation::NSAttributedString timestamp)
        : text_(std::move(text)), timestamp_(std::move(timestamp)) {}
    /// An entry logged at `when` in `zone` and `locale`, its time stamp written when first read.
    LogViewModel(foundation::NSAttributedString text, foundation::Date when, foundation::TimeZone zone,
                 foundation::Locale locale);

    /// The message; every piece carries the entry's colour.
    const foundation::NSAttributedString& text() const { return text_; }
    /// "dd.MM.yyyy HH:mm:ss" and a line feed, in the device's locale and zone; no attributes.
    const foundation::NSAttributedString& timestamp() const;

private:
    struct Logged {
        foundation::Date when;
        foundation::TimeZone zone;
        foundation::Locale locale;
    };

    foundation::NSAttributedString text_;
    // Formatting a date costs more than the rest of an entry and most entries are never shown:
    // the time stamp is written on first reading, in the zone and locale of the moment logged.
    std::optional<Logged> logged_;
    mutable std::once_flag written_;
    mutable foundation::NSAttributedString timestamp_;
};

class Logger {
public:
    static constexpr std::string_view notificationName = "appNotification";

    static const std::shared_ptr<Logger>& shared();
    virtual ~Logger() = default;

    /// `info` unchanged, in the colour of `type`.
    virtual void logInfo(LogType type, std::string_view info);
    /// One HTTP exchange: the additional text, the last path component of the
    /// request's URL, the error's description and the HTTP status code.
    virtual void logRequest(const foundation::URLRequest& request,
                            const std::shared_ptr<const foundation::URLResponse>& response,
                            const foundation::ErrorPtr& error, const std::optional<std::string>& additionalText);
    /// The endpoint, the body when present and the code.
    virtual void logError(const RequestError& error);
    /// "KEYWORDS", then the keywords one per line, or "EMPTY" for none.
    virtual void logKeywords(const std::optional<std::vector<std::string>>& keywords);

protected:
    Logger() = default;

private:
    void post(LogType type, const std::vector<std::string>& pieces);
};

}  // namespace plxconnect
