#pragma once
// The main menu's account section. Until the account subsystem lands the
// presenter knows one state, signed out: its cell offers sign-in and sign-up,
// and fetching the account data asks no service. Main thread only.

#include <memory>

#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"

namespace quelmoapp {

class MainMenuAccountPresenterDelegate {
public:
    virtual ~MainMenuAccountPresenterDelegate() = default;
    virtual void accountPresenterShouldSignIn() = 0;
    virtual void accountPresenterShouldEditProfile() = 0;
};

class MainMenuAccountPresenter {
public:
    enum class State { unknown, signedOut };

    State state() const { return state_; }
    std::shared_ptr<MainMenuAccountPresenterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MainMenuAccountPresenterDelegate> delegate) { delegate_ = std::move(delegate); }

    /// Brings the state up to date: signed out, as no account can be signed in yet.
    void fetchAccountData();
    /// The sign-in cell, registered by the menu, whose buttons ask the delegate to sign in.
    std::shared_ptr<uikit::UITableViewCell> accountCell(uikit::UITableView& tableView,
                                                        const uikit::IndexPath& indexPath);

private:
    State state_ = State::unknown;
    std::weak_ptr<MainMenuAccountPresenterDelegate> delegate_;
};

}  // namespace quelmoapp
