// A controller made from an interface file: its coder, the view of its
// storyboard scene or its nib, the scene's prototype cells and its segues.

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

UIViewController::UIViewController(UICoder& coder) : UIViewController() {
    storyboard_ = coder.storyboard();
    storyboardIdentifier_ = coder.identifier();
    if (coder.restorationIdentifier()) restorationIdentifier_ = coder.restorationIdentifier();
}

void UIViewController::loadView() {
    if (auto storyboard = storyboard_; storyboard && storyboardIdentifier_) {
        if (storyboard->loadViewOfController(*this, *storyboardIdentifier_)) return;
    }
    if (nibName_) {
        auto nib = UINib::nibWithName(*nibName_, nibBundle_);
        nib->instantiateWithOwner(sharedController());
        if (!view_) {
            foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                           "-[UIViewController _loadViewFromNibNamed:bundle:] loaded the \"" +
                                               *nibName_ + "\" nib but the view outlet was not set.");
        }
        return;
    }
    setView(UIView::create(UIScreen::mainScreen().bounds()));
}

void UIViewController::performSegue(const std::string& identifier,
                                    const std::shared_ptr<foundation::NSObject>& sender) {
    foundation::dispatchPreconditionOnMain("UIViewController.performSegue");
    auto storyboard = storyboard_;
    if (!storyboard || !storyboardIdentifier_ ||
        !storyboard->performSegue(*this, *storyboardIdentifier_, identifier, sender)) {
        foundation::NSException::raise(
            std::string(foundation::NSInvalidArgumentException),
            "Receiver (" + className() + ") has no segue with identifier '" + identifier + "'");
    }
}

void UIViewController::registerScenePrototypeCells() {
    if (auto storyboard = storyboard_; storyboard && storyboardIdentifier_) {
        storyboard->registerPrototypeCells(*this, *storyboardIdentifier_);
    }
}

}  // namespace uikit
