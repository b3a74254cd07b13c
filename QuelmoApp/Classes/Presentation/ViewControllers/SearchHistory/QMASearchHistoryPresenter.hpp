#pragma once
// The search history's fetch road: the interactor reads the stored history,
// the presenter turns each entry into the texts of its card and hands both to
// the screen. Ownership runs screen → interactor → presenter; the presenter
// refers back to the screen weakly.

#include <memory>
#include <string>
#include <vector>

#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"

namespace quelmodal {
class QMDESearchParameter;
}

namespace quelmoapp {

using QMASearchHistoryEntries = std::vector<std::shared_ptr<quelmodal::QMDESearchParameter>>;

/// The debug text of a row model: one "name: value" line per text, in the order of the fields.
std::string description(const QMASearchHistoryViewModel& model);

class QMASearchHistoryDisplayable {
public:
    virtual ~QMASearchHistoryDisplayable() = default;
    virtual void displayData(QMASearchHistoryEntries searchParams, std::vector<QMASearchHistoryViewModel> models) = 0;
};

class QMASearchHistoryPresenter {
public:
    virtual ~QMASearchHistoryPresenter() = default;
    virtual void presentFetchedData(const QMASearchHistoryEntries& entries) = 0;
};

class QMASearchHistoryInteractor {
public:
    virtual ~QMASearchHistoryInteractor() = default;
    virtual void fetchSearchHistoryData() = 0;
};

class QMASearchHistoryViewControllerPresenter : public QMASearchHistoryPresenter,
                                                public std::enable_shared_from_this<QMASearchHistoryViewControllerPresenter> {
public:
    explicit QMASearchHistoryViewControllerPresenter(std::weak_ptr<QMASearchHistoryDisplayable> controller)
        : controller_(std::move(controller)) {}

    /// The card texts of one entry, read from it once.
    static QMASearchHistoryViewModel rowModel(const quelmodal::QMDESearchParameter& entry);

    /// Builds the models, then hands them to the screen if it still exists (on the main queue
    /// when called from another thread).
    void presentFetchedData(const QMASearchHistoryEntries& entries) override;

private:
    std::weak_ptr<QMASearchHistoryDisplayable> controller_;
};

class QMASearchHistoryViewControllerInteractor : public QMASearchHistoryInteractor {
public:
    explicit QMASearchHistoryViewControllerInteractor(std::shared_ptr<QMASearchHistoryPresenter> presenter)
        : presenter_(std::move(presenter)) {}

    /// Every stored history entry, newest first; none without an object service.
    void fetchSearchHistoryData() override;

    const std::shared_ptr<QMASearchHistoryPresenter>& presenter() const { return presenter_; }

private:
    std::shared_ptr<QMASearchHistoryPresenter> presenter_;
};

}  // namespace quelmoapp
