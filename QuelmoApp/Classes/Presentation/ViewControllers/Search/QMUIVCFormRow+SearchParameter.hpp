#pragma once
// The vocabulary between the search forms and a stored search parameter: each
// named form row writes its value into a parameter by its own rule, and a
// stored parameter fills the form of its choose type again (a saved search or
// a history entry opened anew). The form files are named by the choose-type
// codes, which are also the parameter's `choosetype`. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmodal {
class QMDESearchParameter;
}

namespace quelmoapp {

/// The codes of the search forms, rent forms first; each names its form file.
const std::vector<std::string_view>& searchFormChooseTypes();
/// The code of the option list of the object-type choice.
inline constexpr std::string_view chooseTypeOptionListCode = "choosetypes";

/// Writes the row's current value into a parameter by the rule of its name; a row of any other
/// name writes nothing, and a field whose condition fails keeps what it held. Holds the row.
std::function<void(quelmodal::QMDESearchParameter&)> selectAction(
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow>& row);

/// The areas, "rent" or "sale" as the offer type, and the form's code as the choose type.
void updateWith(quelmodal::QMDESearchParameter& parameter, const std::optional<std::string>& chooseType,
                const std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>& geoAreas, bool isRental);

/// The form of the parameter's choose type filled from its fields. Only a search-form code opens
/// a file: any other text, a missing file or one that does not read gives a form without
/// sections. The object type always keeps its default.
std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> formConfiguration(
    const quelmodal::QMDESearchParameter& parameter);

/// Whether a filled row makes the form open extended: it is shown only there.
bool extendedViewMode(const qmuiviewcontrollers::QMUIVCFormRow& row);

/// The form of an option's code; none for another code or a missing or unreadable file.
std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> formConfigurationWithOption(std::string_view code);

/// Pushes the older geo-area screen on the presenter's navigation controller (nothing without
/// one), preselecting the areas only when there are two or more. A choice runs `completion`,
/// posts "QMANotificationSearchLocationFilled" (or "…Empty" for none) with the presenter as
/// object and pops; back pops to the root. Both hold the presenter weakly.
void presentGeoAreaSuggestionScreen(const std::shared_ptr<uikit::UIViewController>& presenter,
                                    const std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>& geoAreas,
                                    std::function<void(const std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>&)> completion);

/// The file of a code as a dictionary. Stops the program for an unknown code, a missing file or
/// one that is no dictionary: only a build without its resources gets there.
foundation::Value::Dictionary plistResource(std::string_view code);

}  // namespace quelmoapp
