#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
struct EmptyStateContentRow {
    const char* symbol;
    const char* titleKey;
    const char* messageKey;
    const char* buttonKey;
};

EmptyStateContentRow emptyStateContent(TableViewEmptyStateViewModel::EmptyState state) {
    using S = TableViewEmptyStateViewModel::EmptyState;
    switch (state) {
        case S::alerts:
            return {"bell", "alerts.emptyState.title", "alerts.emptyState.message", "watchlist.emptyState.search"};
        case S::watchlist:
            return {"heart", "watchlist.emptyState.title", "watchlist.emptyState.message",
                    "watchlist.emptyState.search"};
        case S::homefeed:
            return {"bell", "object.noData.alert.title", "homefeed.subscription.emptycell.title",
                    "homefeed.emptycell.button.title"};
    }
    foundation::fatalError("TableViewEmptyStateViewModel: unknown state");
}
}  // namespace

std::optional<TableViewEmptyStateViewModel::EmptyState> TableViewEmptyStateViewModel::emptyStateFromRawValue(long raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<EmptyState>(raw);
}

TableViewEmptyStateViewModel::TableViewEmptyStateViewModel(EmptyState state) : state_(state) {
    const auto content = emptyStateContent(state);
    uikit::UIImageSymbolConfiguration configuration{10, uikit::UIImageSymbolWeight::light,
                                                    uikit::UIImageSymbolScale::large};
    iconImage_ = uikit::UIImage::systemName(content.symbol, configuration);
    if (!iconImage_) foundation::fatalError(std::string("Missing system symbol ") + content.symbol);
    titleMessageText_ = foundation::NSLocalizedString(content.titleKey);
    messageLabelText_ = foundation::NSLocalizedString(content.messageKey);
    searchButtonStringId_ = content.buttonKey;
}

void TableViewEmptyStateView::awakeFromNib() {
    UIView::awakeFromNib();
    auto button = searchButton_.lock();
    if (!button) foundation::fatalError("TableViewEmptyStateView: the nib has no search button");
    button->setTintColor(quelmoWhite());
}

void TableViewEmptyStateView::configureWith(const TableViewEmptyStateViewModel& model) {
    foundation::dispatchPreconditionOnMain("TableViewEmptyStateView::configureWith");
    auto icon = iconImageView_.lock();
    auto button = searchButton_.lock();
    auto title = titleMessageLabel_.lock();
    auto message = messageLabel_.lock();
    auto tip = bottomTipLabel_.lock();
    if (!icon || !button || !title || !message || !tip)
        foundation::fatalError("TableViewEmptyStateView: a nib connection is missing");
    icon->setImage(model.iconImage());
    icon->setTintColor(quelmoGrey90());
    qmuibase::setStringId(*button, model.searchButtonStringId());
    title->setText(model.titleMessageText());
    message->setText(model.messageLabelText());
    tip->setText(model.bottomTipText());
    tip->setHidden(!model.bottomTipText());
}

void TableViewEmptyStateView::searchButtonAction() {
    if (auto target = delegate.lock()) target->emptyStateViewDidCommitAction();
}

void TableViewErrorView::addRetryTarget(const std::shared_ptr<foundation::NSObject>& target,
                                        const uikit::Selector& action, unsigned long events) {
    if (auto button = retryButton_.lock()) button->addTarget(target, action, events);
}

struct TableViewEmptyStateNibBuilder {
    static std::vector<std::shared_ptr<foundation::NSObject>> emptyState(const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<TableViewEmptyStateView>(uikit::CGRect{0, 0, 375, 400});
        auto icon = std::make_shared<uikit::UIImageView>(uikit::CGRect{157, 40, 60, 60});
        auto title = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 120, 343, 30});
        auto message = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 160, 343, 60});
        message->setNumberOfLines(0);
        auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
        button->setFrame(uikit::CGRect{16, 240, 343, 48});
        auto tip = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 300, 343, 40});
        for (const uikit::UIViewPtr& sub : std::initializer_list<uikit::UIViewPtr>{icon, title, message, button, tip})
            view->addSubview(sub);
        view->iconImageView_ = icon;
        view->titleMessageLabel_ = title;
        view->messageLabel_ = message;
        view->searchButton_ = button;
        view->bottomTipLabel_ = tip;
        button->addTarget(view, uikit::selector<&TableViewEmptyStateView::searchButtonAction>("searchButtonAction"),
                          uikit::UIControlEventTouchUpInside);
        return {view};
    }

    static std::vector<std::shared_ptr<foundation::NSObject>> error(const std::shared_ptr<foundation::NSObject>&) {
        auto view = std::make_shared<TableViewErrorView>(uikit::CGRect{0, 0, 375, 300});
        uikit::UICoder coder(nullptr, std::nullopt, std::nullopt, uikit::CGRect{100, 200, 175, 44});
        auto retry = std::make_shared<QMButton>(coder);
        retry->setTitle(foundation::NSLocalizedString("button.retry"), uikit::UIControlStateNormal);
        view->addSubview(retry);
        view->retryButton_ = retry;
        return {view};
    }
};

void registerTableViewStateNibs() {
    const auto bundle = foundation::Bundle::mainBundle()->bundlePath();
    uikit::UINib::registerNib(bundle, "TableViewEmptyStateView", TableViewEmptyStateNibBuilder::emptyState);
    uikit::UINib::registerNib(bundle, "TableViewErrorView", TableViewEmptyStateNibBuilder::error);
}

}  // namespace quelmoapp
