#pragma once
// The legacy search page, the search tab's first page unless the new start
// screen is on. Until the search screen is built it is an empty page titled
// with its tab's title, in a navigation controller; it already takes a stored
// search handed to it and opens the rent or buy side for it.

#include <memory>
#include <optional>

#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMATabPlaceholderPage.hpp"

namespace quelmodal {
class QMDESearchParameter;
}

namespace quelmoapp {

class QMASearchViewController : public QMATabPlaceholderPage {
public:
    enum class SearchSide { rent, buy };

    /// A new navigation controller holding a new page.
    static uikit::UIViewControllerPtr instance();

    /// With a stored search as the parameters' data: replaces their action by one that, run
    /// while this page and the search still live and the search has a choice of type, opens
    /// the rent side when that choice contains "rent" and the buy side otherwise. The action
    /// holds both weakly. Other parameters change nothing.
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) override;

    void activateRentTabWithSearchParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    void activateBuyTabWithSearchParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);

    /// The side last opened for a stored search; none before.
    std::optional<SearchSide> activatedSide() const { return activatedSide_; }

private:
    std::optional<SearchSide> activatedSide_;
};

}  // namespace quelmoapp
