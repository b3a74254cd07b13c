#pragma once
// The logic under the contact form: which form description the listings take,
// the advertiser lines, the user's personal-data file ("ContactFormData.plist"
// in Library, merged on every save), the validation of the required rows and
// the inquiry records built from the collected values. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/IndexPath.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTInterestedFormData.hpp"

namespace quelmoapp {

/// The name under which the form saves the personal data (the file adds ".plist").
inline constexpr std::string_view ContactFormDataName = "ContactFormData";

class ContactFormViewModel {
public:
    /// The items must not be empty and the chosen description must parse: either is a
    /// programming error.
    explicit ContactFormViewModel(std::vector<std::shared_ptr<quelmodal::QMDEItem>> items);

    /// "ContactFormAddress" for a largest contact-form type of 0, 3 or 4; "ContactFormNormal"
    /// for 1 or 2.
    static std::string_view formDescriptionName(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items);

    const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items() const { return items_; }
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& formConfiguration() const {
        return formConfiguration_;
    }
    /// The advertiser block's lines, computed on each read.
    std::vector<std::string> contactFormSectionContactData() const;

private:
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> items_;
    std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> formConfiguration_;
};

/// The personal-data file's path; none when there is no library folder.
std::optional<std::string> contactFormDataURL();
/// The personal-data file's dictionary; none when it is missing or no dictionary.
std::optional<foundation::Value::Dictionary> loadContactFormData();
/// The same for "<name>.plist" in the library folder.
std::optional<foundation::Value::Dictionary> loadFormData(std::string_view name);

/// Merges the form's values over `storedData` (new values win, other keys stay) and writes
/// "<name>.plist" in the library folder, atomically and readable by the owner only. An empty
/// result writes nothing; write errors are ignored. Values without a property-list form are
/// left out, so one such value never costs the user the rest.
void saveForm(const qmuiviewcontrollers::QMUIVCFormConfiguration& configuration, std::string_view name,
              const std::optional<foundation::Value::Dictionary>& storedData);

/// The first row named "message" among the normal-mode rows, section by section; none without.
std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow> contactFormMessageRow(
    const qmuiviewcontrollers::QMUIVCFormConfiguration& configuration);
/// Fills the rows from the personal-data file: with a file, every named row takes the file's
/// value (none when the file lacks its key) and an absent or empty message becomes the default
/// message text; without one, only the message row takes the default text.
void prefillContactForm(const qmuiviewcontrollers::QMUIVCFormConfiguration& configuration,
                        const std::optional<foundation::Value::Dictionary>& storedData);

/// Checks the required rows of the normal-mode rows; `completion` runs once, before the return,
/// with the index paths of the invalid rows (each at the first row of its name). True when
/// none is invalid; a form without sections is never valid.
bool validateForm(const qmuiviewcontrollers::QMUIVCFormConfiguration& configuration,
                  const std::function<void(const std::vector<foundation::IndexPath>&)>& completion);

/// The inquiry record for one listing; none when the listing id, first name, last name or
/// message is blank, or both the e-mail and the phone are.
std::shared_ptr<quelmodal::QMDTInterestedFormData> makeInterestedFormData(const foundation::Value::Dictionary& values,
                                                                          const std::optional<std::string>& advID,
                                                                          const std::optional<std::string>& sellerLead);

/// One record per item in order; none when any item's record cannot be built, so a batch never
/// leaves out a listing the user asked to contact.
std::optional<std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>>> makeInterestedForms(
    const foundation::Value::Dictionary& values, const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items,
    const std::optional<std::string>& sellerLead);

}  // namespace quelmoapp
