#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/MainMenuAccountPresenter.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"

namespace quelmoapp {

void MainMenuAccountPresenter::fetchAccountData() {
    foundation::dispatchPreconditionOnMain("MainMenuAccountPresenter::fetchAccountData");
    state_ = State::signedOut;
}

std::shared_ptr<uikit::UITableViewCell> MainMenuAccountPresenter::accountCell(uikit::UITableView& tableView,
                                                                              const uikit::IndexPath& indexPath) {
    auto cell = cellregistration::dequeueReusableCell<AccountSignInCell>(tableView, indexPath);
    if (!cell) return nullptr;
    auto delegate = delegate_;
    auto askToSignIn = [delegate] {
        if (auto target = delegate.lock()) target->accountPresenterShouldSignIn();
    };
    cell->onSignInAction = askToSignIn;
    cell->onSignUpAction = askToSignIn;
    return cell;
}

}  // namespace quelmoapp
