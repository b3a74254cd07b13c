#include "Platform/Foundation/Locale.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <mutex>

#include "Platform/Foundation/ProcessInfo.hpp"

namespace foundation {

namespace {

struct LocaleSettings {
    std::mutex mutex;
    std::optional<Locale> current;
    std::optional<std::vector<std::string>> preferredLanguages;
};

LocaleSettings& localeSettings() {
    static auto* instance = new LocaleSettings();
    return *instance;
}

icu::Locale icuLocale(const std::string& identifier) { return icu::Locale(identifier.c_str()); }

std::string canonicalIdentifier(const std::string& identifier) {
    if (identifier.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = identifier.find('-') != std::string::npos ? icu::Locale::forLanguageTag(identifier, status)
                                                                   : icu::Locale(identifier.c_str());
    if (U_FAILURE(status) || locale.isBogus()) return {};
    return locale.getName();
}

// "de_CH.UTF-8@euro" -> "de_CH"; "C"/"POSIX" -> nullopt-equivalent handled by the caller.
std::string stripEncoding(const std::string& value) {
    auto cut = value.find_first_of(".@");
    return cut == std::string::npos ? value : value.substr(0, cut);
}

std::optional<std::string> environmentLocaleName() {
    auto& info = ProcessInfo::processInfo();
    for (const char* key : {"LC_ALL", "LANG"}) {
        auto value = info.environmentValue(key);
        if (value && !value->empty()) return stripEncoding(*value);
    }
    return std::nullopt;
}

bool isPosixName(const std::string& name) { return name == "C" || name == "POSIX"; }

std::string languageTag(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    auto tag = icuLocale(canonicalIdentifier(name)).toLanguageTag<std::string>(status);
    return U_FAILURE(status) ? std::string() : tag;
}

std::string symbol(const std::string& identifier, icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icuLocale(identifier), status);
    if (U_FAILURE(status)) return which == icu::DecimalFormatSymbols::kDecimalSeparatorSymbol ? "." : ",";
    std::string out;
    symbols.getConstSymbol(which).toUTF8String(out);
    return out;
}

std::optional<std::string> nonEmpty(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
}

}  // namespace

Locale::Locale(std::string identifier) : identifier_(canonicalIdentifier(identifier)) {}

Locale Locale::current() {
    {
        auto& s = localeSettings();
        std::lock_guard lock(s.mutex);
        if (s.current) return *s.current;
    }
    auto name = environmentLocaleName();
    if (!name || isPosixName(*name)) return posix();
    return Locale(*name);
}

void Locale::setCurrent(std::optional<Locale> locale) {
    auto& s = localeSettings();
    std::lock_guard lock(s.mutex);
    s.current = std::move(locale);
}

Locale Locale::posix() { return Locale("en_US_POSIX"); }

std::vector<std::string> Locale::preferredLanguages() {
    {
        auto& s = localeSettings();
        std::lock_guard lock(s.mutex);
        if (s.preferredLanguages) return *s.preferredLanguages;
    }
    std::vector<std::string> result;
    auto add = [&result](const std::string& name) {
        if (name.empty()) return;
        auto tag = isPosixName(name) ? std::string("en") : languageTag(name);
        if (tag.empty() || tag == "und") return;
        for (const auto& existing : result)
            if (existing == tag) return;
        result.push_back(tag);
    };
    auto& info = ProcessInfo::processInfo();
    if (auto list = info.environmentValue("LANGUAGE"); list && !list->empty()) {
        std::size_t start = 0;
        while (start <= list->size()) {
            auto end = list->find(':', start);
            if (end == std::string::npos) end = list->size();
            add(stripEncoding(list->substr(start, end - start)));
            start = end + 1;
        }
    }
    if (result.empty()) {
        if (auto name = environmentLocaleName()) add(*name);
    }
    return result;
}

void Locale::setPreferredLanguages(std::optional<std::vector<std::string>> languages) {
    auto& s = localeSettings();
    std::lock_guard lock(s.mutex);
    s.preferredLanguages = std::move(languages);
}

std::optional<std::string> Locale::languageCode() const { return nonEmpty(icuLocale(identifier_).getLanguage()); }

std::optional<std::string> Locale::regionCode() const { return nonEmpty(icuLocale(identifier_).getCountry()); }

std::optional<std::string> Locale::scriptCode() const { return nonEmpty(icuLocale(identifier_).getScript()); }

std::string Locale::decimalSeparator() const {
    return symbol(identifier_, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
}

std::string Locale::groupingSeparator() const {
    return symbol(identifier_, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}

}  // namespace foundation
