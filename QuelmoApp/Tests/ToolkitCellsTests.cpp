#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QuelmoApp/Categories/QMDESearchParameter+SubscriptionTexts.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Cells/QMAFavouritesTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideEntry.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

using quelmoapp::QMAFavouritesTableViewCell;

namespace {

class StoreBackedCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
    }
    std::shared_ptr<quelmodal::QMDEItem> newItem() {
        return quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
    }
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
};

class WatchlistCellTest : public StoreBackedCellTest {
protected:
    void SetUp() override {
        StoreBackedCellTest::SetUp();
        quelmoapp::registerQMAFavouritesTableViewCellNib();
        cell = cellregistration::loadFromNib<QMAFavouritesTableViewCell>();
        ASSERT_TRUE(cell);
        // Pictures arrive when the test says so, like late network answers.
        QMAFavouritesTableViewCell::pictureLoader() = [this](const foundation::URL& url,
                                                             std::function<void(uikit::UIImagePtr)> handler) {
            pending.push_back({url.absoluteString(), std::move(handler)});
        };
    }
    void show(const quelmodal::QMDEItem& item) {
        cell->resetContent();
        cell->configureWith(item);
    }
    std::optional<std::string> text(const std::weak_ptr<uikit::UILabel>& label) { return label.lock()->text(); }
    bool hidden(const std::weak_ptr<uikit::UILabel>& label) { return label.lock()->isHidden(); }

    struct Pending {
        std::string url;
        std::function<void(uikit::UIImagePtr)> deliver;
    };
    std::vector<Pending> pending;
    std::shared_ptr<QMAFavouritesTableViewCell> cell;
};

TEST_F(WatchlistCellTest, PriceRoomsSurfaceAndAddressTexts) {
    auto item = newItem();
    item->setTitle("Bright flat");
    item->setCurrency("CHF");
    item->setSellingPrice(0);
    item->setNumberRooms(3.0);
    item->setSurfaceLiving(85.9);
    item->setZip("8000");
    item->setCity("Zurich");
    show(*item);
    EXPECT_EQ(text(cell->priceLabel), foundation::NSLocalizedString("detail.onRequest"));
    EXPECT_EQ(text(cell->roomsLabel), "3.0 " + foundation::NSLocalizedString("watchlist.rooms"));
    EXPECT_EQ(text(cell->sizeLabel), "85 " + foundation::NSLocalizedString("watchlist.squareMeter"));
    EXPECT_EQ(text(cell->addressLabel), "8000 Zurich") << "without street the line starts with the postal code";
    EXPECT_FALSE(hidden(cell->firstSeparatorLabel));
    EXPECT_FALSE(hidden(cell->secondSeparatorLabel));

    item->setSellingPrice(-5);
    item->setNumberRooms(3.5);
    item->setStreet("Seestrasse 1");
    item->setCity(std::nullopt);
    show(*item);
    EXPECT_EQ(text(cell->priceLabel), foundation::NSLocalizedString("detail.onRequest"));
    EXPECT_EQ(text(cell->roomsLabel), "3.5 " + foundation::NSLocalizedString("watchlist.rooms"));
    EXPECT_EQ(text(cell->addressLabel), "Seestrasse 1, 8000") << "one blank after the comma, none at the end";
    item->setZip(std::nullopt);
    show(*item);
    EXPECT_EQ(text(cell->addressLabel), "Seestrasse 1") << "no comma without postal code and city";

    item->setSellingPrice(1250000);
    show(*item);
    EXPECT_EQ(text(cell->priceLabel), "CHF 1'250'000");

    item->setSellingPrice(std::nullopt);
    item->setSurfaceLiving(std::nullopt);
    show(*item);
    EXPECT_FALSE(text(cell->priceLabel));
    EXPECT_TRUE(hidden(cell->firstSeparatorLabel)) << "no price hides the first separator";
    EXPECT_TRUE(hidden(cell->secondSeparatorLabel)) << "no surface hides the second";

    item->setSellingPrice(900);
    item->setNumberRooms(std::nullopt);
    show(*item);
    EXPECT_TRUE(hidden(cell->firstSeparatorLabel)) << "an empty rooms text hides it too";
}

TEST_F(WatchlistCellTest, MarkersFollowPausedAndOfflineAndSelectionKeepsTheMarkerColour) {
    auto item = newItem();
    item->setPaused(true);
    item->setRemovedAt(foundation::Date(1000));
    show(*item);
    EXPECT_FALSE(cell->pausedLabelContainerView.lock()->isHidden());
    EXPECT_FALSE(cell->availabilityStackView.lock()->isHidden());
    EXPECT_EQ(text(cell->notAvailableLabel), foundation::NSLocalizedString("favorites.offline.tag"));

    const auto colour = cell->pausedLabelContainerView.lock()->backgroundColor();
    cell->setSelected(true, false);
    cell->setHighlighted(true, false);
    cell->setSelected(false, false);
    EXPECT_EQ(cell->pausedLabelContainerView.lock()->backgroundColor(), colour);

    item->setPaused(false);
    item->setRemovedAt(std::nullopt);
    show(*item);
    EXPECT_TRUE(cell->pausedLabelContainerView.lock()->isHidden());
    EXPECT_TRUE(cell->availabilityStackView.lock()->isHidden());
}

TEST_F(WatchlistCellTest, APictureThatArrivesAfterReuseForAnotherListingIsIgnored) {
    auto picture = [](const char* url) {
        return std::make_shared<const quelmodal::QMDEListingPicture>(*foundation::URL::create(url), "p");
    };
    auto a = newItem();
    a->setAdvID("1001");
    a->setImages({picture("https://img.example.test/a.jpg")});
    auto b = newItem();
    b->setAdvID("1002");
    b->setImages({picture("https://img.example.test/b.jpg")});

    show(*a);
    show(*b);
    ASSERT_EQ(pending.size(), 2u);
    auto imageA = uikit::UIImage::create(2, 2, std::vector<std::uint8_t>(16, 10));
    auto imageB = uikit::UIImage::create(2, 2, std::vector<std::uint8_t>(16, 200));
    pending[1].deliver(imageB);
    pending[0].deliver(imageA);
    EXPECT_EQ(cell->pictureImageView.lock()->image(), imageB) << "A's late picture is dropped";
    EXPECT_EQ(cell->pictureImageView.lock()->contentMode(), uikit::UIViewContentMode::scaleAspectFill);

    auto noID = newItem();
    noID->setImages({picture("https://img.example.test/c.jpg")});
    show(*noID);
    EXPECT_EQ(pending.size(), 2u) << "no listing id, no request";
    EXPECT_EQ(cell->pictureImageView.lock()->image(), uikit::UIImage::named("NoImageSmall"));
    EXPECT_EQ(cell->pictureImageView.lock()->contentMode(), uikit::UIViewContentMode::center);
}

TEST_F(WatchlistCellTest, TheFactsLineUpInOrderAndTheMarkersShowTheirWholeTexts) {
    struct Case {
        const char* name;
        std::optional<double> price, rooms, surface;
    };
    for (const auto& c :
         {Case{"all", 1250000, 3.5, 85.9}, Case{"no rooms", 1250000, std::nullopt, 85.9},
          Case{"no price", std::nullopt, 4.5, 120}, Case{"price only", 990, std::nullopt, std::nullopt}}) {
        auto item = newItem();
        item->setTitle("Flat");
        item->setCurrency("CHF");
        item->setSellingPrice(c.price);
        item->setNumberRooms(c.rooms);
        item->setSurfaceLiving(c.surface);
        item->setPaused(true);
        item->setRemovedAt(foundation::Date(1000));
        show(*item);
        cell->setFrame({0, 0, 390, 114});
        cell->layoutIfNeeded();
        const auto right = cell->contentView()->bounds().width() - 16;
        uikit::CGFloat previousEnd = 0;
        int shown = 0;
        for (const auto& outlet : {cell->priceLabel, cell->firstSeparatorLabel, cell->roomsLabel,
                                   cell->secondSeparatorLabel, cell->sizeLabel}) {
            auto label = outlet.lock();
            if (label->isHidden() || !label->text() || label->text()->empty()) continue;
            ++shown;
            const auto frame = label->frame();
            EXPECT_GE(frame.minX(), previousEnd) << c.name << ": " << *label->text() << " overlaps what comes before";
            EXPECT_GE(frame.width(), std::ceil(label->sizeThatFits({0, 0}).width)) << c.name << ": " << *label->text();
            EXPECT_LE(frame.maxX(), right) << c.name;
            previousEnd = frame.maxX();
        }
        EXPECT_GE(shown, 1) << c.name;
        auto paused = cell->pausedLabelContainerView.lock();
        auto availability = cell->availabilityStackView.lock();
        ASSERT_FALSE(paused->subviews().empty());
        auto pausedText = std::dynamic_pointer_cast<uikit::UILabel>(paused->subviews().front());
        ASSERT_TRUE(pausedText && pausedText->text());
        EXPECT_NE(*pausedText->text(), "listing.detail.paused.title") << "the marker's key has a text";
        EXPECT_GE(pausedText->frame().width(), std::ceil(pausedText->sizeThatFits({0, 0}).width));
        EXPECT_LE(pausedText->frame().maxX(), paused->bounds().width());
        EXPECT_GE(availability->frame().minX(), paused->frame().maxX()) << "the markers sit side by side";
        EXPECT_GE(availability->frame().width(), std::ceil(cell->notAvailableLabel.lock()->sizeThatFits({0, 0}).width));
        for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark}) {
            EXPECT_GE(quelmoapptest::contrastRatio(pausedText->textColor(), *paused->backgroundColor(), style), 4.5);
            EXPECT_GE(quelmoapptest::contrastRatio(cell->notAvailableLabel.lock()->textColor(),
                                                   *availability->backgroundColor(), style),
                      4.5);
        }
    }
}

class AlertCellTest : public StoreBackedCellTest {
protected:
    std::shared_ptr<quelmodal::QMDESNSSubscription> alertWith(int unseen, int seen) {
        auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*store->managedObjectContext());
        alert->setName("Zurich flats");
        for (int i = 0; i < unseen + seen; ++i) {
            auto item = newItem();
            item->setAdvID(std::to_string(i));
            item->setHasSeen(i >= unseen);
            item->setSubscriptions({alert});
        }
        return alert;
    }
};

TEST_F(AlertCellTest, BadgeAndMoreItemsByUnseenCount) {
    struct Case {
        int unseen;
        std::optional<std::string> badge, more;
    };
    for (const auto& c : {Case{0, std::nullopt, std::nullopt}, Case{3, "3", std::nullopt}, Case{4, "4", "+1"},
                          Case{99, "99", "+96"}, Case{100, "99+", "+97"}}) {
        quelmoapp::AlertsCellViewModel model(alertWith(c.unseen, 1));
        int calls = 0;
        std::optional<std::string> badge, more;
        model.configure([&](const std::optional<std::string>& b, const std::optional<std::string>& m) {
            ++calls;
            badge = b;
            more = m;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(badge, c.badge) << c.unseen;
        EXPECT_EQ(more, c.more) << c.unseen;
        EXPECT_EQ(model.title(), "Zurich flats");
    }
}

TEST_F(AlertCellTest, TheCellHidesTheBadgeAndSizesThePictureRow) {
    quelmoapp::registerAlertsTableViewCellNib();
    auto cell = cellregistration::loadFromNib<quelmoapp::AlertsTableViewCell>();
    ASSERT_TRUE(cell);
    cell->moreItemsLabel.lock()->setText("+5");
    quelmoapp::AlertsCellViewModel allSeen(alertWith(0, 2));
    cell->configureWith(allSeen);
    EXPECT_TRUE(cell->badgeLabel.lock()->isHidden());
    EXPECT_FALSE(cell->moreItemsLabel.lock()->text());
    EXPECT_EQ(cell->stackViewHeightConstraint.lock()->constant(), 60);

    quelmoapp::AlertsCellViewModel empty(alertWith(0, 0));
    cell->configureWith(empty);
    EXPECT_EQ(cell->stackViewHeightConstraint.lock()->constant(), 0);
    EXPECT_EQ(cell->descriptionLabel.lock()->text(), "") << "no search parameter, no description";

    auto image = uikit::UIImage::create(1, 1, std::vector<std::uint8_t>(4, 1));
    cell->configureWithImage(image, 1);
    EXPECT_EQ(cell->secondImageView.lock()->image(), image);
    cell->configureWithImage(image, 3);
    EXPECT_FALSE(cell->secondImageView.lock()->image());
    cell->configureWithImage(image, 0);
    cell->configureWithImage(nullptr, -1);
    EXPECT_FALSE(cell->firstImageView.lock()->image());

    cell->setSelected(true, false);
    EXPECT_TRUE(cell->accessibilityTraits() & uikit::UIAccessibilityTraitSelected);
}

// Rows of saved searches in a list that sizes its rows to their content, as the alerts list does.
struct AlertRows final : foundation::NSObject, uikit::UITableViewDataSource, uikit::UITableViewDelegate {
    std::vector<std::shared_ptr<quelmodal::QMDESNSSubscription>> alerts;
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return static_cast<long>(alerts.size()); }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                           const uikit::IndexPath& path) override {
        auto cell = cellregistration::dequeueReusableCell<quelmoapp::AlertsTableViewCell>(table, path);
        quelmoapp::AlertsCellViewModel model(alerts[static_cast<std::size_t>(path.row)]);
        cell->configureWith(model);
        return cell;
    }
};

TEST_F(AlertCellTest, ARowWithoutListingsCollapsesItsPictureRowAndTheRowShrinksByIt) {
    quelmoapp::registerAlertsTableViewCellNib();
    auto rows = std::make_shared<AlertRows>();
    rows->alerts = {alertWith(2, 1), alertWith(0, 0)};
    auto table = uikit::UITableView::create({0, 0, 390, 700}, uikit::UITableViewStyle::plain);
    cellregistration::registerCell<quelmoapp::AlertsTableViewCell>(*table);
    table->setDataSource(std::weak_ptr<uikit::UITableViewDataSource>(rows));
    table->setDelegate(std::weak_ptr<uikit::UITableViewDelegate>(rows));
    table->reloadData();
    table->layoutIfNeeded();
    auto withPictures = std::dynamic_pointer_cast<quelmoapp::AlertsTableViewCell>(table->cellForRowAtIndexPath({0, 0}));
    auto without = std::dynamic_pointer_cast<quelmoapp::AlertsTableViewCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(withPictures && without);
    withPictures->layoutIfNeeded();
    without->layoutIfNeeded();
    const auto pictureRow = [](const quelmoapp::AlertsTableViewCell& cell) {
        return cell.firstImageView.lock()->superview()->frame();
    };
    EXPECT_EQ(pictureRow(*withPictures).height(), quelmoapp::AlertsTableViewCell::imagesStackViewHeight);
    EXPECT_EQ(pictureRow(*without).height(), 0) << "no stored listings, no picture row";
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).height() - table->rectForRowAtIndexPath({0, 1}).height(),
                     quelmoapp::AlertsTableViewCell::imagesStackViewHeight)
        << "both rows describe the same search in one line";
    for (const auto& cell : {withPictures, without}) {
        const auto content = cell->contentView()->bounds();
        EXPECT_LE(pictureRow(*cell).maxY(), content.height()) << "the picture row lies within the row";
        auto description = cell->descriptionLabel.lock();
        EXPECT_GE(description->frame().minY(), cell->titleLabel.lock()->frame().maxY());
        EXPECT_GE(description->frame().height(),
                  std::ceil(description->sizeThatFits({description->frame().width(), 0}).height) - 0.5);
    }
}

TEST_F(AlertCellTest, TheBadgeIsAReadableCapsuleBesideTheTitle) {
    quelmoapp::registerAlertsTableViewCellNib();
    auto cell = cellregistration::loadFromNib<quelmoapp::AlertsTableViewCell>();
    ASSERT_TRUE(cell);
    quelmoapp::AlertsCellViewModel model(alertWith(12, 0));
    cell->configureWith(model);
    cell->setFrame({0, 0, 390, cell->frame().height()});
    cell->layoutIfNeeded();
    auto badge = cell->badgeLabel.lock();
    ASSERT_FALSE(badge->isHidden());
    ASSERT_TRUE(badge->backgroundColor());
    for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark})
        EXPECT_GE(quelmoapptest::contrastRatio(badge->textColor(), *badge->backgroundColor(), style), 4.5);
    EXPECT_GE(badge->frame().width(), std::ceil(badge->sizeThatFits({0, 0}).width));
    EXPECT_LE(cell->titleLabel.lock()->frame().maxX(), badge->frame().minX());
    EXPECT_LE(badge->frame().maxX(), cell->contentView()->bounds().width() - 16) << "the badge follows the row's width";
}

TEST_F(AlertCellTest, DescriptionJoinsLocationTypePriceAndRoomsAsTheSearchFormLabelsThem) {
    auto alert = alertWith(0, 0);
    auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*store->managedObjectContext());
    parameter->setZip("8000");
    parameter->setCity("Zurich");
    parameter->setOffertype("RENT");
    parameter->setRentTo(3000);
    alert->setParameter(parameter);
    quelmoapp::AlertsCellViewModel model(alert);
    const auto upTo = "up to CHF " + qmuiviewcontrollers::formatUsingAbbrevation(3000);
    EXPECT_EQ(model.alertDescription(), "8000 Zurich, rent, " + upTo);

    parameter->setChoosetype("rentflat");
    parameter->setNumberRoomsFrom(3.5);
    EXPECT_EQ(model.alertDescription(),
              "8000 Zurich, " + foundation::NSLocalizedString("rentflat") + ", rent, " + upTo + ", from 3.5 rooms");
}

TEST_F(AlertCellTest, PriceAndRoomsTextsNameOpenEndsInWordsNeverAsMinOrMax) {
    using qmuiviewcontrollers::formatUsingAbbrevation;
    using quelmoapp::subscriptionPriceText;
    using quelmoapp::subscriptionRoomsText;
    struct PriceCase {
        const char* what;
        std::optional<std::string> offer;
        std::optional<std::int64_t> from, to;
        std::string expected;
    };
    const PriceCase prices[] = {
        {"rent without ends", "rent", std::nullopt, std::nullopt, "any rent"},
        {"purchase from 0 to 0", "SALE", 0, 0, "any price"},
        {"purchase between two prices", "sale", 1000, 250000,
         "buy, CHF " + formatUsingAbbrevation(1000) + " – " + formatUsingAbbrevation(250000)},
        {"purchase from a price", "sale", 500000, std::nullopt, "buy, from CHF " + formatUsingAbbrevation(500000)},
        {"rent from 0 up to a price", "rent", 0, 2000, "rent, up to CHF " + formatUsingAbbrevation(2000)},
        {"no offer type", std::nullopt, 1000, 2000, ""},
        {"another offer type", "lease", 1000, 2000, ""},
    };
    auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*store->managedObjectContext());
    for (const auto& c : prices) {
        parameter->setOffertype(c.offer);
        const bool rent = c.offer && (*c.offer == "rent" || *c.offer == "RENT");
        parameter->setRentFrom(rent ? c.from : std::nullopt);
        parameter->setRentTo(rent ? c.to : std::nullopt);
        parameter->setPriceFrom(rent ? std::nullopt : c.from);
        parameter->setPriceTo(rent ? std::nullopt : c.to);
        EXPECT_EQ(subscriptionPriceText(*parameter), c.expected) << c.what;
    }

    struct RoomsCase {
        std::optional<double> from, to;
        std::optional<std::string> expected;
    };
    const RoomsCase rooms[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {2.5, 4.5, "2.5 – 4.5 rooms"},
        {0, 3, "up to 3 rooms"},
        {3.5, std::nullopt, "from 3.5 rooms"},
    };
    for (const auto& c : rooms) {
        parameter->setNumberRoomsFrom(c.from);
        parameter->setNumberRoomsTo(c.to);
        EXPECT_EQ(subscriptionRoomsText(*parameter), c.expected) << c.from.value_or(-1) << " " << c.to.value_or(-1);
    }
}

TEST(SearchParameterCell, TheSubscribeButtonSaysWhetherTheSearchAlreadyHasAnAlert) {
    quelmoapptest::useApplicationMainBundle();
    auto objects = quelmodal::QMDServiceFactory::objectService();
    ASSERT_TRUE(objects);
    auto search = objects->insertEmptySearchParameterObject();
    search->setSearchType(1);
    search->setCity("Bern");
    auto cell = quelmoapp::makeSearchParameterCell();
    struct Delegate : quelmoapp::QMASearchParameterCellDelegate {
        std::shared_ptr<quelmodal::QMDESearchParameter> subscribed;
        int deletes = 0;
        void cellDidPressSubscribe(quelmoapp::QMASearchParameterCell&,
                                   const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) override {
            subscribed = parameter;
        }
        void cellDidPressDelete(quelmoapp::QMASearchParameterCell&) override { ++deletes; }
    };
    auto delegate = std::make_shared<Delegate>();
    cell->delegate = delegate;

    quelmoapp::QMASearchHistoryViewModel model;
    model.title = "Bern";
    model.priceLabel = "Price";
    cell->configureWithModel(model, search);
    auto button = cell->subscribeButton.lock();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal),
              foundation::NSLocalizedString("searchSubscription.button.title"));
    EXPECT_EQ(cell->titleLabel.lock()->text(), foundation::NSLocalizedString("history.search"));
    EXPECT_EQ(cell->paramLabel2.lock()->text(), "Price");
    const auto blue = button->backgroundColor();

    auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*objects->managedObjectContext());
    alert->setParameter(search);
    cell->configureWithModel(model, search);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_NE(button->backgroundColor(), blue) << "grey once the alert exists";
    // The disabled title keeps the white of the button's tint rather than the platform's disabled grey.
    EXPECT_EQ(button->currentTitleColor(), quelmoapp::quelmoWhite());
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal),
              foundation::NSLocalizedString("searchSubscription.created.title"));

    button->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    cell->deleteButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(delegate->subscribed, search);
    EXPECT_EQ(delegate->deletes, 1);
}

TEST(AccountCells, CallbacksAreOptionalAndTheRowsDoNotHighlight) {
    quelmoapptest::useApplicationMainBundle();
    quelmoapp::registerAccountAndMenuNibs();
    auto signIn = cellregistration::loadFromNib<quelmoapp::AccountSignInCell>();
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->selectionStyle(), uikit::UITableViewCellSelectionStyle::none);
    signIn->actionSignIn();
    signIn->actionSignUp();
    int signIns = 0;
    signIn->onSignInAction = [&] { ++signIns; };
    signIn->actionSignIn();
    EXPECT_EQ(signIns, 1);

    auto details = cellregistration::loadFromNib<quelmoapp::AccountDetailsCell>();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->selectionStyle(), uikit::UITableViewCellSelectionStyle::none);
    details->configureWith(std::make_shared<quelmoapp::AccountDetailsCellViewModel>(quelmoapp::UserAttributes{}));
    EXPECT_FALSE(details->emailLabel.lock()->text());
    quelmoapp::UserAttributes attributes;
    attributes.email = "anna@example.test";
    details->configureWith(std::make_shared<quelmoapp::AccountDetailsCellViewModel>(attributes));
    EXPECT_EQ(details->emailLabel.lock()->text(), "anna@example.test");

    auto banner = cellregistration::loadFromNib<quelmoapp::AccountSuccessView>();
    ASSERT_TRUE(banner);
    banner->setupWith("Saved");
    banner->layoutSubviews();
    EXPECT_EQ(banner->frame(), banner->subviews().front()->frame());
}

/// The buttons inside `view`, in drawing order.
std::vector<std::shared_ptr<uikit::UIButton>> buttonsBelow(const uikit::UIViewPtr& view) {
    std::vector<std::shared_ptr<uikit::UIButton>> found;
    for (const auto& sub : view->subviews()) {
        if (auto button = std::dynamic_pointer_cast<uikit::UIButton>(sub)) {
            found.push_back(button);
        } else {
            auto inner = buttonsBelow(sub);
            found.insert(found.end(), inner.begin(), inner.end());
        }
    }
    return found;
}

TEST(AccountCells, TheSignInRowSharesItsWidthBetweenItsButtonsAndEveryTitleShowsWhole) {
    quelmoapptest::useApplicationMainBundle();
    quelmoapp::registerAccountAndMenuNibs();
    for (const char* language : {"en", "de", "fr", "it"}) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        for (uikit::CGFloat width : {390, 820}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(static_cast<int>(width)));
            auto cell = cellregistration::loadFromNib<quelmoapp::AccountSignInCell>();
            ASSERT_TRUE(cell);
            cell->setFrame({0, 0, width, cell->fittingHeightForWidth(width)});
            cell->layoutIfNeeded();
            const auto buttons = buttonsBelow(cell->contentView());
            ASSERT_EQ(buttons.size(), 2u);
            const auto signIn = buttons[0]->convertRectToView(buttons[0]->bounds(), cell);
            const auto signUp = buttons[1]->convertRectToView(buttons[1]->bounds(), cell);
            // Each takes half of the row between the side margins, with a gap between them.
            EXPECT_EQ(signIn.minX(), 16);
            EXPECT_EQ(signUp.maxX(), width - 16);
            EXPECT_EQ(signIn.width(), signUp.width());
            EXPECT_EQ(signUp.minX() - signIn.maxX(), 12);
            for (const auto& button : buttons) {
                auto title = button->titleLabel();
                const auto needed = title->sizeThatFits({0, 0}).width * title->actualScaleFactor();
                EXPECT_LE(needed, title->bounds().width() + 0.5) << *button->currentTitle() << " is cut short";
            }
        }
    }
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
}

TEST(AccountCells, EveryButtonHasATitleThatReadsInBothAppearances) {
    quelmoapptest::useApplicationMainBundle();
    quelmoapp::registerAccountAndMenuNibs();
    struct Case {
        const char* name;
        uikit::UIViewPtr content;
        std::size_t buttons;
    };
    auto signIn = cellregistration::loadFromNib<quelmoapp::AccountSignInCell>();
    auto details = cellregistration::loadFromNib<quelmoapp::AccountDetailsCell>();
    for (const auto& cell : {std::static_pointer_cast<uikit::UITableViewCell>(signIn),
                             std::static_pointer_cast<uikit::UITableViewCell>(details)}) {
        cell->setFrame({0, 0, 390, cell->fittingHeightForWidth(390)});
        cell->layoutIfNeeded();
    }
    for (const auto& c : {Case{"sign-in", signIn->contentView(), 2}, Case{"details", details->contentView(), 1}}) {
        const auto buttons = buttonsBelow(c.content);
        ASSERT_EQ(buttons.size(), c.buttons) << c.name;
        for (const auto& button : buttons) {
            const auto title = button->currentTitle().value_or("");
            EXPECT_FALSE(title.empty()) << c.name;
            EXPECT_EQ(title.find("more.account."), std::string::npos) << c.name << ": the key has no text: " << title;
            EXPECT_GE(button->frame().height(), 44) << c.name;
            const auto behind = button->backgroundColor().value_or(uikit::UIColor::systemBackgroundColor());
            for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark})
                EXPECT_GE(quelmoapptest::contrastRatio(button->currentTitleColor(), behind, style), 4.5)
                    << c.name << " " << title;
        }
    }
}

// The menu and the watchlist size their rows by the rows' content (automatic heights), with cells that
// need not come from the table's own registration.
TEST_F(StoreBackedCellTest, EachRowIsAsHighAsItsContentSoNoPartRunsIntoTheNextRow) {
    quelmoapp::registerAccountAndMenuNibs();
    quelmoapp::registerQMAFavouritesTableViewCellNib();
    auto item = newItem();
    item->setTitle(std::string("Loft in the old town"));
    item->setPaused(true);
    auto watchlist = cellregistration::loadFromNib<QMAFavouritesTableViewCell>();
    ASSERT_TRUE(watchlist);
    watchlist->configureWith(*item);
    struct Case {
        const char* name;
        std::shared_ptr<uikit::UITableViewCell> cell;
        uikit::CGFloat height;
    };
    for (const auto& [name, cell, height] : {
             Case{"sign-in", cellregistration::loadFromNib<quelmoapp::AccountSignInCell>(), 68},
             Case{"account", cellregistration::loadFromNib<quelmoapp::AccountDetailsCell>(), 82},
             Case{"watchlist", watchlist, 114},
         }) {
        ASSERT_TRUE(cell) << name;
        const auto fitted = cell->fittingHeightForWidth(390);
        EXPECT_EQ(fitted, height) << name;
        cell->setFrame({0, 0, 390, fitted});
        cell->layoutIfNeeded();
        const auto content = cell->contentView();
        for (const auto& part : content->subviews()) {
            if (part->isHidden()) continue;
            EXPECT_LE(part->frame().maxY(), content->bounds().height()) << name;
            EXPECT_GT(part->frame().height(), 0) << name;
        }
    }
}

TEST(AccountCells, TheBannerSpansTheTableAndGrowsWithItsMessage) {
    quelmoapptest::useApplicationMainBundle();
    quelmoapp::registerAccountAndMenuNibs();
    auto banner = cellregistration::loadFromNib<quelmoapp::AccountSuccessView>();
    ASSERT_TRUE(banner);
    banner->setupWith("Saved");
    banner->setFrame({0, 0, 390, banner->frame().height()});
    banner->layoutIfNeeded();
    const auto oneLine = banner->frame().height();
    EXPECT_EQ(banner->frame().width(), 390) << "as wide as the table that holds it";
    EXPECT_EQ(banner->frame(), banner->subviews().front()->frame());
    banner->setupWith(
        "Your account has been created. We have sent you an e-mail with a link to confirm "
        "your address; please open it within the next 24 hours.");
    banner->layoutIfNeeded();
    auto body = banner->bodyLabel.lock();
    EXPECT_GT(banner->frame().height(), oneLine);
    EXPECT_GE(body->frame().height(), std::ceil(body->sizeThatFits({body->frame().width(), 0}).height));
    EXPECT_LE(body->frame().maxY(), banner->bounds().height());
    for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark})
        EXPECT_GE(
            quelmoapptest::contrastRatio(body->textColor(), *banner->subviews().front()->backgroundColor(), style),
            4.5);
}

TEST(SavedSearchTexts, EveryKindOfPropertyTheFormsOfferHasItsTextInEveryLanguage) {
    quelmoapptest::useApplicationMainBundle();
    auto options = foundation::PropertyListSerialization::propertyListWithContentsOfFile(
        *foundation::Bundle::mainBundle()->pathForResource("choosetypes", "plist"));
    ASSERT_TRUE(options.ok());
    for (const char* language : {"en", "de", "fr", "it"}) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        for (const char* list : {"OptionsRent", "OptionsBuy"}) {
            for (const auto& option : *options.value()[list].asArray()) {
                const auto code = option["OptionValue"].stringOr("");
                // The alert row looks the stored code up; the form shows its label key: both say the same.
                EXPECT_EQ(foundation::NSLocalizedString(code),
                          foundation::NSLocalizedString(option["LabelKey"].stringOr("")))
                    << language << " " << code;
                EXPECT_NE(foundation::NSLocalizedString(code), code) << language;
            }
        }
    }
}

TEST(OverrideCell, SwitchesEditTheEntryAndTheRemoteValueIsReadOnce) {
    quelmoapptest::useApplicationMainBundle();
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    remote->remoteBool = true;
    quelmodal::QMDFirebaseService::setShared(remote);
    quelmoapp::registerAccountAndMenuNibs();
    using Cell = quelmoapp::QMARemoteConfigOverrideBooleanEntryCell;
    auto cell = cellregistration::loadFromNib<Cell>();
    ASSERT_TRUE(cell);

    cell->activeSwitchControl.lock()->setOn(true);
    cell->activeSwitchAction();  // without an entry nothing changes

    auto entry = std::make_shared<quelmodal::QMDRemoteConfigOverrideEntry>();
    entry->setName("sellerLeadEnabled");
    entry->setBoolValue(true);
    entry->setIsActive(false);
    cell->configureWithRepresentedObject(entry);
    EXPECT_TRUE(cell->valueSwitchControl.lock()->isOn()) << "an inactive override shows its value";
    EXPECT_FALSE(cell->activeSwitchControl.lock()->isOn());
    EXPECT_EQ(cell->remoteValueLabel.lock()->text(), "YES");

    remote->remoteBool = false;
    cell->valueSwitchControl.lock()->setOn(false);
    cell->valueSwitchAction();
    cell->activeSwitchControl.lock()->setOn(true);
    cell->activeSwitchAction();
    EXPECT_FALSE(entry->boolValue());
    EXPECT_TRUE(entry->isActive());
    EXPECT_EQ(cell->remoteValueLabel.lock()->text(), "YES") << "not refreshed by the switches";
    quelmodal::QMDFirebaseService::setShared(nullptr);
}

}  // namespace
