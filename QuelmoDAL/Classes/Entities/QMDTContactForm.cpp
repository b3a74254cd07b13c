#include "QuelmoDAL/Classes/Entities/QMDTContactForm.hpp"

#include <array>

#include "QuelmoDAL/Classes/Helpers/KeyedDecodingContainer+Additions.hpp"

namespace quelmodal {

namespace {

constexpr std::array<std::string_view, 5> contactFormTypeTexts{"NORMAL", "NORMAL_JSON", "REM", "FLOWFACT",
                                                               "COURTIERS_PARTENAIRES"};
constexpr std::array<std::string_view, 5> contactFormSizeTexts{"FLOWFACT", "MINI", "NO_ADDRESS", "WITH_ADDRESS",
                                                               "MAXI"};

template <class E>
std::optional<E> caseOfContactFormText(const std::array<std::string_view, 5>& texts, std::string_view text) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(ContactFormType type) { return contactFormTypeTexts[static_cast<std::size_t>(type)]; }
std::optional<ContactFormType> contactFormTypeFromRawValue(std::string_view text) {
    return caseOfContactFormText<ContactFormType>(contactFormTypeTexts, text);
}

std::string_view rawValue(ContactFormSize size) { return contactFormSizeTexts[static_cast<std::size_t>(size)]; }
std::optional<ContactFormSize> contactFormSizeFromRawValue(std::string_view text) {
    return caseOfContactFormText<ContactFormSize>(contactFormSizeTexts, text);
}

foundation::Result<QMDTContactForm> QMDTContactForm::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTContactForm form;
    std::optional<ContactFormType> deliveryFormat;
    if (auto r = decodeIfPresent(container, deliveryFormat, "deliveryFormat"); !r) return r.error();
    if (deliveryFormat) form.deliveryFormat = *deliveryFormat;
    std::optional<ContactFormSize> size;
    if (auto r = decodeIfPresent(container, size, "size"); !r) return r.error();
    if (size) form.size = *size;
    return form;
}

}  // namespace quelmodal
