/*
 * Builds the view trees of the search screens in code and registers them as storyboards, so that a
 * controller can be made from a scene name. A scene's build function creates the views, ties them
 * together with constraints or frames, connects controls to the controller's actions where it has
 * some, and stores the views in the controller. Scenes nest by embedding: the tab embeds the
 * search container, which embeds the mask, while the header embeds the configuration block.
 * Registration happens once per process, and the two lookup functions at the end run it before
 * they ask for a storyboard.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchStoryboards.hpp"

#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/MaskConfigurationViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskHeaderViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAShadowViews.hpp"

namespace quelmoapp {

namespace {

using uikit::NSLayoutConstraint;

// Sizes are in points. The button bar is centred in its container, so 72 less 48 leaves 12 above
// and 12 below it.
constexpr uikit::CGFloat sideMargin = 16;
constexpr uikit::CGFloat buttonBarHeight = 72;
constexpr uikit::CGFloat buttonHeight = 48;
constexpr uikit::CGFloat mapButtonWidth = 112;
constexpr uikit::CGFloat controlHeight = 44;

// Adds a view that is to be laid out by constraints alone. With the autoresizing translation left
// on, its frame would turn into constraints that fight the ones the caller adds. The caller must
// therefore fix the view's position and size itself, and only after this call, because a
// constraint between two views needs a common ancestor when it is activated.
void addPinned(const uikit::UIViewPtr& view, const uikit::UIViewPtr& parent) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
}

// ---- the tab ----

void buildSearchTab(QMASearchViewController& tab, uikit::UIStoryboardSceneBuilder& builder) {
    auto root = uikit::UIView::create({0, 0, 375, 667});
    auto scroll = std::make_shared<uikit::UIScrollView>(uikit::CGRect{0, 0, 375, 667});
    scroll->setAlwaysBounceVertical(false);
    scroll->setShowsVerticalScrollIndicator(false);
    root->addSubview(scroll);
    auto container = uikit::UIView::create();
    addPinned(container, scroll);
    // The container is exactly as high as the visible part of the scroll view, 667 for a scroll
    // view 667 high, so at first there is nothing to scroll. The constraint is also stored in the
    // tab, which can then change or replace it.
    auto height = NSLayoutConstraint::constraintWithItem(container, uikit::NSLayoutAttribute::height,
                                                         uikit::NSLayoutRelation::equal, scroll,
                                                         uikit::NSLayoutAttribute::height, 1, 0);
    // The content's end: below the required height, so it only tells where the content stops.
    auto bottom = NSLayoutConstraint::constraintWithItem(container, uikit::NSLayoutAttribute::bottom,
                                                         uikit::NSLayoutRelation::equal, scroll,
                                                         uikit::NSLayoutAttribute::bottom, 1, 0);
    bottom->setPriority(uikit::UILayoutPriorityDefaultLow);
    // The bottom constraint is left out of this list on purpose: it stays inactive here, and an
    // inactive constraint belongs to no view. That is why it is handed to the tab separately
    // below, before the local pointer goes out of scope.
    NSLayoutConstraint::activateConstraints({
        container->topAnchor().constraintEqualTo(scroll->topAnchor()),
        container->leadingAnchor().constraintEqualTo(scroll->leadingAnchor()),
        container->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
        height,
    });
    tab.holdContainerBottomConstraint(bottom);
    // The embedded scene is named, not built here. In this file, a scene that is embedded is
    // registered in the same storyboard as the scene that embeds it, so moving one of them means
    // moving both.
    builder.embed(container, std::string(searchContainerScene));
    tab.setView(root);
    tab.tabScrollView = scroll;
    tab.containerView = container;
    tab.containerHeightConstraint = height;
    tab.containerBottomConstraint = bottom;
}

// ---- the container ----

std::shared_ptr<uikit::UIButton> makeBarButton(const uikit::UIColor& background, const uikit::UIColor& title) {
    // A custom button draws just the colours given to it, without the tinting of the system type.
    auto button = std::make_shared<uikit::UIButton>(uikit::UIButtonType::custom);
    button->titleLabel()->setFont(qmuibase::quelmoFontBold(16));
    // A title too long for its button shrinks to three quarters of its size at most, from 16 to 12
    // points, before it is cut off. This matters for the map button, which is just 112 wide.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(0.75);
    button->setBackgroundColor(background);
    button->setTitleColor(title, uikit::UIControlStateNormal);
    return button;
}

// Lays the screen out as the embedded mask above a fixed bar at the bottom. The mask's container
// ends where the bar's container starts, so a root 667 high gives the mask 595, the height with
// which the mask's table is created. Neither button gets a title here, and only the list button
// gets an action.
void buildSearchContainer(QMASearchContainerViewController& screen, uikit::UIStoryboardSceneBuilder& builder) {
    auto root = uikit::UIView::create({0, 0, 375, 667});
    root->setBackgroundColor(quelmoWhite());
    auto container = uikit::UIView::create();
    auto barContainer = uikit::UIView::create();
    barContainer->setBackgroundColor(quelmoWhite());
    addPinned(container, root);
    addPinned(barContainer, root);
    auto bar = uikit::UIView::create();
    bar->layer()->setCornerRadius(4);
    addPinned(bar, barContainer);
    auto map = makeBarButton(quelmoBlue0(), quelmoBlue60());
    auto list = makeBarButton(showResultsInactiveColor(), quelmoWhiteCTA());
    addPinned(map, bar);
    addPinned(list, bar);
    // These two constraints are kept in variables because the controller needs them later to shift
    // the split between the buttons. On a screen 375 wide the bar is 343 wide: the map button
    // takes 112 and the list button the remaining 231. The list button hangs on the map button's
    // trailing edge, so a map width of 0 would give it the full 343.
    auto mapWidth = map->widthAnchor().constraintEqualToConstant(mapButtonWidth);
    auto listLeading = list->leadingAnchor().constraintEqualTo(map->trailingAnchor(), 0);
    NSLayoutConstraint::activateConstraints({
        container->topAnchor().constraintEqualTo(root->topAnchor()),
        container->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        container->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        container->bottomAnchor().constraintEqualTo(barContainer->topAnchor()),
        barContainer->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        barContainer->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        barContainer->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        barContainer->heightAnchor().constraintEqualToConstant(buttonBarHeight),
        bar->leadingAnchor().constraintEqualTo(barContainer->leadingAnchor(), sideMargin),
        bar->trailingAnchor().constraintEqualTo(barContainer->trailingAnchor(), -sideMargin),
        bar->centerYAnchor().constraintEqualTo(barContainer->centerYAnchor()),
        bar->heightAnchor().constraintEqualToConstant(buttonHeight),
        map->leadingAnchor().constraintEqualTo(bar->leadingAnchor()),
        map->topAnchor().constraintEqualTo(bar->topAnchor()),
        map->bottomAnchor().constraintEqualTo(bar->bottomAnchor()),
        mapWidth,
        listLeading,
        list->topAnchor().constraintEqualTo(bar->topAnchor()),
        list->bottomAnchor().constraintEqualTo(bar->bottomAnchor()),
        list->trailingAnchor().constraintEqualTo(bar->trailingAnchor()),
    });
    // The cast is unchecked. It holds because the scene is registered for this very controller
    // type, so the type in the registration and the type here must change together.
    auto self = std::static_pointer_cast<QMASearchContainerViewController>(screen.sharedController());
    list->addTarget(self, uikit::selector<&QMASearchContainerViewController::listSearchAction>("listSearchAction:"),
                    uikit::UIControlEventTouchUpInside);
    builder.embed(container, std::string(searchMaskScene));
    screen.setView(root);
    screen.containerView = container;
    screen.buttonBarContainerView = barContainer;
    screen.buttonBar = bar;
    screen.listSearchButton = list;
    screen.mapSearchButton = map;
    screen.mapSearchButtonWidthConstraint = mapWidth;
    screen.listSearchButtonLeadingConstraint = listLeading;
}

// ---- the mask ----

void buildSearchMask(SearchMaskViewController& mask, uikit::UIStoryboardSceneBuilder&) {
    // The table itself is the mask's view, with no root view around it.
    auto table = uikit::UITableView::create({0, 0, 375, 595}, uikit::UITableViewStyle::plain);
    // The table header is an empty view here. Its 240 points equal the starting height of the root
    // view in the mask header's scene.
    auto header = uikit::UIView::create({0, 0, 375, 240});
    header->setBackgroundColor(quelmoWhite());
    auto footer = uikit::UIView::create({0, 0, 375, 72});
    auto extended = std::make_shared<uikit::UIButton>(uikit::UIButtonType::system);
    // The footer is laid out by frames, as a table sizes its footer by frame. The button is 343
    // wide and 44 high with 14 above and below it, which adds up to the footer's 72. The flexible
    // width keeps both side margins when the footer grows: at 390 wide the button becomes 358.
    extended->setFrame({sideMargin, 14, 375 - 2 * sideMargin, controlHeight});
    extended->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    extended->titleLabel()->setFont(qmuibase::quelmoFontBold(15));
    extended->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    // The selected state gets the same colour as the normal one, so switching the button between
    // the two does not recolour its title.
    extended->setTitleColor(quelmoBlue60(), uikit::UIControlStateSelected);
    footer->addSubview(extended);
    table->setTableHeaderView(header);
    table->setTableFooterView(footer);
    auto self = std::static_pointer_cast<SearchMaskViewController>(mask.sharedController());
    extended->addTarget(self, uikit::selector<&SearchMaskViewController::extendedSearchAction>("extendedSearchAction:"),
                        uikit::UIControlEventTouchUpInside);
    mask.setView(table);
    mask.setTableHeaderView(header);
    // The mask holds the button and the footer by weak pointers. The footer owns the button and
    // the table owns the footer, so both must be in the view tree before this function returns, or
    // these outlets would be null at once. The header view is held strongly.
    mask.setExtendedSearchButton(extended);
    mask.setExtendSearchContainerView(footer);
}

// Makes a new scene value on each call, because the mask is registered in two storyboards. Sharing
// the builder keeps both masks identical.
uikit::UIStoryboardScene maskScene() {
    auto scene = uikit::UIStoryboardScene::of<SearchMaskViewController>(buildSearchMask);
    return scene;
}

// ---- the header ----

std::shared_ptr<uikit::UIButton> makeIconButton(const char* symbol, const char* labelKey) {
    // Makes a square button of 44 by 44 that shows only a symbol. The size constraints concern the
    // button alone, so they can be activated before it has a superview.
    auto button = std::make_shared<uikit::UIButton>(uikit::UIButtonType::system);
    button->setImage(uikit::UIImage::systemName(symbol), uikit::UIControlStateNormal);
    button->setTintColor(quelmoBlue60());
    // Without a title, this localized label is what a screen reader has to announce.
    button->setAccessibilityLabel(foundation::NSLocalizedString(labelKey));
    button->widthAnchor().constraintEqualToConstant(controlHeight)->setActive(true);
    button->heightAnchor().constraintEqualToConstant(controlHeight)->setActive(true);
    return button;
}

void buildMaskHeader(SearchMaskHeaderViewController& header, uikit::UIStoryboardSceneBuilder& builder) {
    auto root = std::make_shared<uikit::UIStackView>(uikit::CGRect{0, 0, 375, 240});
    root->setAxis(uikit::UILayoutConstraintAxis::vertical);
    root->setSpacing(4);
    // A stack view ignores its margins unless the arrangement is made relative to them, hence the
    // next call. The 16 on each side leave 343 of the 375, the width with which the configuration
    // block is created.
    root->setLayoutMargins({8, sideMargin, 0, sideMargin});
    root->setLayoutMarginsRelativeArrangement(true);

    auto notice = std::make_shared<uikit::UIStackView>();
    notice->setAxis(uikit::UILayoutConstraintAxis::horizontal);
    notice->setAlignment(uikit::UIStackViewAlignment::fill);
    notice->setSpacing(8);
    // These margins count towards the minimum height set below: 44 plus 16 is 60, and taking off 8
    // at the top and 8 at the bottom leaves 44 for the button.
    notice->setLayoutMargins({8, 0, 8, 0});
    notice->setLayoutMarginsRelativeArrangement(true);
    // The close button keeps its full touch size beside a one-line notice.
    notice->heightAnchor().constraintGreaterThanOrEqualToConstant(controlHeight + 16)->setActive(true);
    auto text = std::make_shared<uikit::UITextView>();
    // Editing is off but selection is left alone, since links in a text view can be tapped only
    // while it is selectable. With scrolling off, the text view reports the height of its whole
    // text, so the notice grows with the text instead of clipping it.
    text->setEditable(false);
    text->setScrollEnabled(false);
    text->setBackgroundColor(uikit::UIColor::clearColor());
    // The link keeps the notice's own blue and underline rather than the lighter tint.
    text->setLinkTextAttributes({{std::string(uikit::NSForegroundColorAttributeName), quelmoBlue60()},
                                 {std::string(uikit::NSUnderlineStyleAttributeName),
                                  static_cast<long>(uikit::NSUnderlineStyleSingle)}});
    auto close = makeIconButton("xmark", "button.close");
    // Replaces the blue that the helper gives every icon button.
    close->setTintColor(quelmoGrey60());
    notice->addArrangedSubview(text);
    notice->addArrangedSubview(close);

    auto titleRow = std::make_shared<uikit::UIStackView>();
    titleRow->setAxis(uikit::UILayoutConstraintAxis::horizontal);
    titleRow->setAlignment(uikit::UIStackViewAlignment::center);
    titleRow->setSpacing(4);
    // The buttons alone would give the row this height, but a stack view leaves hidden views out
    // of its layout. The minimum keeps the row at 44 when both buttons are hidden.
    titleRow->heightAnchor().constraintGreaterThanOrEqualToConstant(controlHeight)->setActive(true);
    auto title = std::make_shared<uikit::UILabel>();
    title->setFont(qmuibase::quelmoFontBold(28));
    title->setTextColor(uikit::UIColor::labelColor());
    // A long title shrinks to 16.8 points at the lowest, 28 times 0.6, so that it can share the
    // row with the two icons.
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.6);
    title->setAccessibilityTraits(uikit::UIAccessibilityTraitHeader);
    auto reset = makeIconButton("arrow.clockwise", "search.button.reset");
    auto latest = makeIconButton("list.bullet", "search.button.latest");
    titleRow->addArrangedSubview(title);
    titleRow->addArrangedSubview(reset);
    titleRow->addArrangedSubview(latest);

    auto blockContainer = uikit::UIView::create();
    // An empty view has no height of its own, so the stack could not tell how much room to give
    // the embedded block. The value is the same constant that sizes the block's root view, which
    // keeps the two in step.
    blockContainer->heightAnchor().constraintEqualToConstant(MaskConfigurationViewController::preferredHeight)->setActive(true);
    // The order of these calls is the order from top to bottom. When the notice is hidden, the
    // stack closes the gap and the title row moves up.
    root->addArrangedSubview(notice);
    root->addArrangedSubview(titleRow);
    root->addArrangedSubview(blockContainer);

    auto self = std::static_pointer_cast<SearchMaskHeaderViewController>(header.sharedController());
    reset->addTarget(self, uikit::selector<&SearchMaskHeaderViewController::didTapResetButton>("didTapResetButton:"),
                     uikit::UIControlEventTouchUpInside);
    latest->addTarget(self, uikit::selector<&SearchMaskHeaderViewController::didTapLatestButton>("didTapLatestButton:"),
                      uikit::UIControlEventTouchUpInside);
    close->addTarget(self, uikit::selector<&SearchMaskHeaderViewController::tapCloseButton>("tapCloseButton:"),
                     uikit::UIControlEventTouchUpInside);
    builder.embed(blockContainer, std::string(maskConfigurationScene), std::string(maskConfigurationScene));
    header.setView(root);
    header.titleLabel = title;
    header.resetButton = reset;
    header.latestButton = latest;
    header.privacyUpdateNoticeStackView = notice;
    header.headerStackView = titleRow;
    header.privacyUpdateNoticeTextView = text;
}

// ---- the configuration block ----

void buildMaskConfiguration(MaskConfigurationViewController& block, uikit::UIStoryboardSceneBuilder&) {
    auto root = uikit::UIView::create({0, 0, 343, MaskConfigurationViewController::preferredHeight});
    // Two segments are created without titles; nothing in this builder fills them in.
    auto segments = uikit::UISegmentedControl::create({"", ""});
    auto typeButton = std::make_shared<uikit::UIButton>(uikit::UIButtonType::system);
    typeButton->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::leading);
    typeButton->titleLabel()->setFont(qmuibase::quelmoFontBold(16));
    typeButton->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    auto chevron = std::make_shared<uikit::UIImageView>(uikit::UIImage::systemName("chevron.down"));
    chevron->setTintColor(quelmoBlue60());
    chevron->setContentMode(uikit::UIViewContentMode::center);
    auto frame = std::make_shared<RoundedCornersView>();
    frame->setBackgroundColor(quelmoWhite());
    frame->layer()->setBorderWidth(1);
    frame->layer()->setBorderColor(quelmoGrey40().cgColor());
    auto field = uikit::UITextField::create();
    field->setFont(qmuibase::quelmoFontRegular(15));
    field->setTextColor(uikit::UIColor::labelColor());
    field->setBackgroundColor(quelmoWhite());
    // The shadow view is created through its coder constructor, so it gets a coder that has
    // nothing behind it.
    uikit::UICoder shadowCoder(nullptr, std::nullopt);
    auto shadow = std::make_shared<QMASearchMaskTextEditShadow>(shadowCoder);
    shadow->setBackgroundColor(uikit::UIColor::clearColor());
    // The order of adding is the order of drawing. The shadow view has the same edges as the frame
    // and must come before it: the frame's white background then covers the inner part, and the
    // text field inside the frame stays on top and can be touched. The list's type is spelled out
    // because the pointers are of different view types.
    for (const auto& view : std::initializer_list<uikit::UIViewPtr>{segments, typeButton, chevron, shadow, frame})
        addPinned(view, root);
    // The field belongs to the frame, not to the root, and is inset by 1 at the top and bottom to
    // stay within the frame's border. That leaves it 42 of the 44 points.
    addPinned(field, frame);
    // The rows hang one below the other from the top: 8 + 32 for the segments, 8 + 44 for the type
    // button and 8 + 44 for the location field, 144 in all. Nothing ties the last row to the
    // root's bottom, so the preferred height must be at least 144, and has to be raised along with
    // any row. Across, the type button gives up 28 points to the chevron and its gap, which leaves
    // 315 of 343.
    NSLayoutConstraint::activateConstraints({
        segments->topAnchor().constraintEqualTo(root->topAnchor(), 8),
        segments->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        segments->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        segments->heightAnchor().constraintEqualToConstant(32),
        typeButton->topAnchor().constraintEqualTo(segments->bottomAnchor(), 8),
        typeButton->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        typeButton->trailingAnchor().constraintEqualTo(chevron->leadingAnchor(), -4),
        typeButton->heightAnchor().constraintEqualToConstant(controlHeight),
        chevron->centerYAnchor().constraintEqualTo(typeButton->centerYAnchor()),
        chevron->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        chevron->widthAnchor().constraintEqualToConstant(24),
        chevron->heightAnchor().constraintEqualToConstant(24),
        frame->topAnchor().constraintEqualTo(typeButton->bottomAnchor(), 8),
        frame->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        frame->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        frame->heightAnchor().constraintEqualToConstant(controlHeight),
        shadow->topAnchor().constraintEqualTo(frame->topAnchor()),
        shadow->bottomAnchor().constraintEqualTo(frame->bottomAnchor()),
        shadow->leadingAnchor().constraintEqualTo(frame->leadingAnchor()),
        shadow->trailingAnchor().constraintEqualTo(frame->trailingAnchor()),
        field->topAnchor().constraintEqualTo(frame->topAnchor(), 1),
        field->bottomAnchor().constraintEqualTo(frame->bottomAnchor(), -1),
        field->leadingAnchor().constraintEqualTo(frame->leadingAnchor(), 8),
        field->trailingAnchor().constraintEqualTo(frame->trailingAnchor(), -8),
    });
    auto self = std::static_pointer_cast<MaskConfigurationViewController>(block.sharedController());
    typeButton->addTarget(
        self, uikit::selector<&MaskConfigurationViewController::didTapChooseTypeOptions>("didTapChooseTypeOptions:"),
        uikit::UIControlEventTouchUpInside);
    // The selector's string differs from the method's name here. The method is bound by the
    // template argument, and the string is the name given to the action.
    segments->addTarget(
        self, uikit::selector<&MaskConfigurationViewController::didChangeTypeOptionAction>("didChangeTypeOption:"),
        uikit::UIControlEventValueChanged);
    field->addTarget(self, uikit::selector<&MaskConfigurationViewController::editingDidBegin>("editingDidBegin:"),
                     uikit::UIControlEventEditingDidBegin);
    block.setView(root);
    block.chooseObjectTypeButton = typeButton;
    block.chevron = chevron;
    block.chooseTypeOptionSegmentedControl = segments;
    block.zipCityRoundedView = frame;
    block.zipCityTextField = field;
    block.searchMaskShadow = shadow;
}

// Files the definition under the main bundle's path and the storyboard's name. A lookup has to use
// the same pair, so the bundle here must stay in line with the one the lookups ask for.
void registerStoryboard(std::string_view name, uikit::UIStoryboardDefinition definition) {
    uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(), std::string(name),
                                            std::move(definition));
}

}  // namespace

// May be called any number of times and from several threads: the first call registers, and the
// others wait for it and then do nothing. Should the registration throw, the flag stays unset and
// the next call starts again from the first storyboard.
void registerSearchStoryboards() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        // No initial scene is set for this storyboard, so its scenes have to be asked for by name.
        uikit::UIStoryboardDefinition search;
        search.scenes[std::string(searchViewControllerScene)] =
            uikit::UIStoryboardScene::of<QMASearchViewController>(buildSearchTab);
        search.scenes[std::string(searchContainerScene)] =
            uikit::UIStoryboardScene::of<QMASearchContainerViewController>(buildSearchContainer);
        // The mask is registered here as well because the search container embeds it by this name.
        search.scenes[std::string(searchMaskScene)] = maskScene();
        registerStoryboard(searchStoryboardName, std::move(search));

        // The same mask on its own, for use without the tab and the container around it. It is the
        // initial scene, so it can be made without naming it. No lookup function below covers this
        // storyboard, so code that fetches it by name must have called the registration first.
        uikit::UIStoryboardDefinition mask;
        mask.initialScene = std::string(searchMaskScene);
        mask.scenes[std::string(searchMaskScene)] = maskScene();
        registerStoryboard(searchMaskStoryboardName, std::move(mask));

        // The header and the block it embeds go together in one storyboard, again without an
        // initial scene.
        uikit::UIStoryboardDefinition header;
        header.scenes[std::string(searchMaskHeaderScene)] =
            uikit::UIStoryboardScene::of<SearchMaskHeaderViewController>(buildMaskHeader);
        header.scenes[std::string(maskConfigurationScene)] =
            uikit::UIStoryboardScene::of<MaskConfigurationViewController>(buildMaskConfiguration);
        registerStoryboard(maskHeaderStoryboardName, std::move(header));
    });
}

// Registers first, so a caller need not care whether anything has done so before. The null bundle
// stands for the main bundle, the one used for the registration.
std::shared_ptr<uikit::UIStoryboard> searchStoryboard() {
    registerSearchStoryboards();
    return uikit::UIStoryboard::storyboardWithName(std::string(searchStoryboardName), nullptr);
}

std::shared_ptr<uikit::UIStoryboard> maskHeaderStoryboard() {
    registerSearchStoryboards();
    return uikit::UIStoryboard::storyboardWithName(std::string(maskHeaderStoryboardName), nullptr);
}

}  // namespace quelmoapp
