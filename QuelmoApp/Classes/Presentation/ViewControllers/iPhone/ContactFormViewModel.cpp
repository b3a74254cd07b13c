/*
 * Carries a contact form from its layout to the records that are sent. The constructor picks and
 * loads a row description from the bundle, and treats failure there as fatal. The free functions
 * then work on that configuration: stored values are loaded and prefilled, required rows are
 * validated, entries are saved back, and one record is built per listing. Saved values live in a
 * property list in the library directory, and load and save must build the same path for the same
 * name. Storage problems stay quiet, showing up merely as absent data or an unwritten file.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/ContactFormViewModel.hpp"

#include <algorithm>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"

namespace quelmoapp {

namespace {

using foundation::Value;
using qmuiviewcontrollers::QMUIVCFormConfiguration;

bool isPresentText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Replaces the two characters backslash and n, not real line breaks. The search resumes 3
// characters on, just past the inserted text: in A\nB the match is at 1, the result is "A - B" and
// the search goes on at 4.
std::string replacingEscapedLineBreaks(std::string text) {
    for (auto at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 3)) text.replace(at, 2, " - ");
    return text;
}

// A row value as the text a record field takes; numbers (a phone typed as digits) count too.
std::optional<std::string> formText(const Value::Dictionary& values, std::string_view key) {
    const auto* value = values.find(key);
    if (!value) return std::nullopt;
    if (const auto* text = value->asString()) return *text;
    // Values that are neither text nor integer fall through and count as missing.
    if (value->isInteger()) return value->description();
    return std::nullopt;
}

std::uint64_t formUnsigned(const Value::Dictionary& values, std::string_view key) {
    const auto* value = values.find(key);
    if (!value) return 0;
    if (auto number = value->asUInt64()) return *number;
    // The signed reading is used only above zero, so a negative number cannot wrap into a huge
    // unsigned one. A missing key gives 0 too, which makes the two cases indistinguishable to
    // callers.
    if (auto number = value->asInt64(); number && *number > 0) return static_cast<std::uint64_t>(*number);
    return 0;
}

// Hands the utility a view into the caller's string, which is valid for the length of the call; no
// value stays no value.
bool isBlank(const std::optional<std::string>& text) {
    return qmcore::QMCUtilities::isNilOrEmpty(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

}  // namespace

ContactFormViewModel::ContactFormViewModel(std::vector<std::shared_ptr<quelmodal::QMDEItem>> items)
    : items_(std::move(items)) {
    if (items_.empty()) foundation::fatalError("A contact form needs at least one listing");
    // Reads the member, because the parameter has already been moved from.
    const auto name = formDescriptionName(items_);
    std::optional<Value> description;
    if (auto path = foundation::Bundle::mainBundle()->pathForResource(name, "plist")) {
        auto read = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
        if (read.ok()) description = read.value();
    }
    // A missing file, an unreadable one and one whose root is not a dictionary all skip this step
    // and end in the fatal error below.
    if (description && description->asDictionary())
        formConfiguration_ = QMUIVCFormConfiguration::initWithConfigurationData(description->asDictionary());
    if (!formConfiguration_) foundation::fatalError("Creating form configuration failed");
}

std::string_view ContactFormViewModel::formDescriptionName(
    const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items) {
    // The largest type among the listings decides for the whole form. Types 1 and 2 give 2 and the
    // normal form, 1 and 3 give 3 and the address form; a largest value of 0 also gives the
    // address form.
    std::int64_t largest = 0;
    for (const auto& item : items) largest = std::max(largest, static_cast<std::int64_t>(item->contactFormType()));
    return largest == 1 || largest == 2 ? "ContactFormNormal" : "ContactFormAddress";
}

std::vector<std::string> ContactFormViewModel::contactFormSectionContactData() const {
    // Several listings share one general line, since no single lister's details would fit them
    // all.
    if (items_.size() > 1) return {foundation::NSLocalizedString("contact.form.multiple.listers")};
    if (items_.empty()) return {};
    const auto& item = *items_.front();
    std::vector<std::string> lines;
    if (auto name = item.agencyName(); isPresentText(name)) lines.push_back(replacingEscapedLineBreaks(*name));
    // The order of this list is the order on screen, and absent or empty texts leave no gap.
    for (const auto& text : {item.contactPerson(), item.agencyCityname(), item.agencyZip()})
        if (isPresentText(text)) lines.push_back(*text);
    const auto phone = item.agencyPhoneDay();
    const auto mobile = item.agencyMobile();
    if (isPresentText(phone)) lines.push_back(foundation::NSLocalizedString("detail.phone") + ": " + *phone);
    // The same number is not listed twice. A mobile number without a day phone still appears,
    // because the two optionals then differ.
    if (isPresentText(mobile) && mobile != phone)
        lines.push_back(foundation::NSLocalizedString("detail.mobile") + ": " + *mobile);
    return lines;
}

// Only builds the path; the file itself need not exist. No value means that there is no library
// directory.
std::optional<std::string> contactFormDataURL() {
    const auto library = foundation::Sandbox::libraryDirectory();
    if (library.empty()) return std::nullopt;
    return library + "/" + std::string(ContactFormDataName) + ".plist";
}

// Every failure gives no value, whether the directory, the file or a dictionary root is missing,
// and prefillContactForm takes that as nothing stored.
std::optional<Value::Dictionary> loadFormData(std::string_view name) {
    const auto library = foundation::Sandbox::libraryDirectory();
    if (library.empty()) return std::nullopt;
    const auto path = library + "/" + std::string(name) + ".plist";
    if (!foundation::FileManager::defaultManager().fileExists(path)) return std::nullopt;
    auto read = foundation::PropertyListSerialization::propertyListWithContentsOfFile(path);
    if (!read.ok() || !read.value().asDictionary()) return std::nullopt;
    return *read.value().asDictionary();
}

std::optional<Value::Dictionary> loadContactFormData() { return loadFormData(ContactFormDataName); }

// Merges instead of replacing: stored values come first and the form's entries overwrite them.
// Stored phone 1 and city X with a form holding only phone 2 gives phone 2 and city X, so fields
// of another form layout survive.
void saveForm(const QMUIVCFormConfiguration& configuration, std::string_view name,
              const std::optional<Value::Dictionary>& storedData) {
    auto merged = storedData.value_or(Value::Dictionary{});
    // A value that a property list cannot hold is left out, so it does not spoil the serialisation
    // of the rest, and an older stored value under that key stays.
    for (const auto& entry : configuration.collectFormData())
        if (foundation::PropertyListSerialization::isValidPropertyList(entry.value)) merged.set(entry.key, entry.value);
    // With nothing to store, an existing file is left untouched rather than overwritten with an
    // empty one.
    if (merged.empty()) return;
    const auto library = foundation::Sandbox::libraryDirectory();
    if (library.empty()) return;
    auto bytes =
        foundation::PropertyListSerialization::data(Value(std::move(merged)), foundation::PropertyListFormat::xml);
    if (!bytes.ok()) return;
    // A failed write leaves the previous file whole; the form carries on either way.
    (void)foundation::writePrivateFile(library + "/" + std::string(name) + ".plist", bytes.value().toString());
}

// Returns the first match in section order, or null if the layout has no such row; callers must
// test it.
std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow> contactFormMessageRow(
    const QMUIVCFormConfiguration& configuration) {
    for (const auto& section : configuration.sections())
        for (const auto& row : section->rows())
            if (row->name() == "message") return row;
    return nullptr;
}

void prefillContactForm(const QMUIVCFormConfiguration& configuration,
                        const std::optional<Value::Dictionary>& storedData) {
    const auto defaultMessage = foundation::NSLocalizedString("contactform.section.comment.placeholder.text.default",
                                                              "Message Field Placeholder");
    // Without stored data only the message row is touched, and the other rows keep what the
    // configuration gave them.
    if (!storedData) {
        if (auto message = contactFormMessageRow(configuration)) message->setRowValue(defaultMessage);
        return;
    }
    for (const auto& section : configuration.sections()) {
        for (const auto& row : section->rows()) {
            if (!row->name()) continue;
            const auto* stored = storedData->find(*row->name());
            // A named row without a stored entry is reset to null, so with stored data present
            // this overwrites values already in the form.
            row->setRowValue(stored ? *stored : Value());
            if (*row->name() != "message") continue;
            const auto* text = row->rowValue().asString();
            // Tested after the stored value went in, so a missing message and one saved as empty
            // text both end up with the default.
            if (row->rowValue().isNull() || (text && text->empty())) row->setRowValue(defaultMessage);
        }
    }
}

// Checks the required rows, marks rows as edited along the way and calls the completion once,
// before returning, even when nothing is invalid.
bool validateForm(const QMUIVCFormConfiguration& configuration,
                  const std::function<void(const std::vector<foundation::IndexPath>&)>& completion) {
    const auto& sections = configuration.sections();
    // A form without sections is not valid although its list of invalid rows is empty, so callers
    // must go by the return value and not by the list.
    if (sections.empty()) {
        completion({});
        return false;
    }
    auto isOneOf = [](const std::string& name, std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Finds a row by name and gives the first hit, so row names should be unique: two rows sharing
    // one would both be reported at the first position.
    auto firstIndexPathNamed =
        [&sections](const std::optional<std::string>& name) -> std::optional<foundation::IndexPath> {
        for (std::size_t s = 0; s < sections.size(); ++s) {
            const auto& rows = sections[s]->rows();
            for (std::size_t r = 0; r < rows.size(); ++r)
                if (rows[r]->name() == name)
                    return foundation::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s));
        }
        return std::nullopt;
    };
    std::vector<foundation::IndexPath> invalid;
    for (const auto& section : sections) {
        for (const auto& row : section->rows()) {
            // Rows that are optional or have no name are neither checked nor marked.
            if (!row->required() || !row->name()) continue;
            const auto& name = *row->name();
            // Stays true for a required row whose name is in neither group below, so a new kind of
            // required row needs its name added there to be checked.
            bool valid = true;
            if (isOneOf(name, {"firstname", "lastname", "message"})) {
                const auto* text = row->rowValue().asString();
                valid = text && !text->empty();
                // These rows are marked only on failure, whereas the group below is marked in
                // either case, and before its own validity check runs.
                if (!valid) row->setEdited(true);
            } else if (isOneOf(name, {"email", "phone", "street", "zip", "city", "country"})) {
                row->setEdited(true);
                valid = row->isValid();
            }
            if (valid) continue;
            if (auto indexPath = firstIndexPathNamed(row->name())) invalid.push_back(*indexPath);
        }
    }
    completion(invalid);
    return invalid.empty();
}

std::shared_ptr<quelmodal::QMDTInterestedFormData> makeInterestedFormData(
    const Value::Dictionary& values, const std::optional<std::string>& advID,
    const std::optional<std::string>& sellerLead) {
    // Only a missing key gives the placeholder. A layout without a first name row passes with
    // "n.a.", but a row present and left empty stays blank and is refused below.
    const auto firstName = values.contains("firstname") ? formText(values, "firstname") : std::string("n.a.");
    const auto lastName = values.contains("lastname") ? formText(values, "lastname") : std::string("n.a.");
    const auto message = formText(values, "message");
    const auto email = formText(values, "email");
    const auto phone = formText(values, "phone");
    if (isBlank(advID) || isBlank(firstName) || isBlank(lastName) || isBlank(message)) return nullptr;
    // One way to reply is enough: an email alone or a phone number alone passes.
    if (isBlank(email) && isBlank(phone)) return nullptr;
    auto record =
        std::make_shared<quelmodal::QMDTInterestedFormData>(advID, firstName, lastName, message, email, phone);
    record->setStreet(formText(values, "street"));
    record->setZIP(formText(values, "zip"));
    record->setCity(formText(values, "city"));
    record->setCountry(formText(values, "country"));
    if (const auto* birthdate = values.find("birthdate")) record->setBirthDate(birthdate->asDate());
    record->setNationality(formText(values, "nationality"));
    record->setOccupation(formText(values, "occupation"));
    record->setEmployer(formText(values, "employer"));
    record->setIncome(formText(values, "income"));
    // An absent or negative entry arrives as 0 here and in the number of people.
    record->setCivilStatus(static_cast<std::int32_t>(formUnsigned(values, "civilstatus")));
    record->setNumberOfPeople(formUnsigned(values, "numberpeople"));
    record->setSendCopy(true);
    record->setSellerLead(sellerLead);
    return record;
}

// All or nothing: one listing without an id discards the records already built and gives no value.
// The form values are the same for each record, and only the listing id differs. An empty list of
// listings gives an empty list of records, not a missing one.
std::optional<std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>>> makeInterestedForms(
    const Value::Dictionary& values, const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items,
    const std::optional<std::string>& sellerLead) {
    std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>> records;
    for (const auto& item : items) {
        auto record = makeInterestedFormData(values, item->advID(), sellerLead);
        if (!record) return std::nullopt;
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace quelmoapp
