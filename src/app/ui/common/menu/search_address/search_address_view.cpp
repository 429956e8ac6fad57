/*
 * Builds the address search panel and keeps its widgets in step with provider state. Taps and
 * dropdown choices go to SearchAddressNotifier; the listeners registered in the constructor then
 * reread the providers and refill the list, dropdown, full name and index bar. Steps that write
 * state or move the map are posted with zero-delay timers, so they run after the notification that
 * caused them. The subscriptions last until the route is removed or the view is destroyed.
 */
#include "ui/common/menu/search_address/search_address_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/bundled_images.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/panel_dropdown.h"
#include "ui/common/menu/search_address/search_address_list.h"
#include "ui/common/menu/search_address/search_address_notifier.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kSearchAddressViewHeaderHeight = 52;
constexpr int kSearchAddressViewDropdownWidth = 224;
constexpr int kDropdownHeight = 42;
constexpr int kSearchAddressViewGap = 20;
constexpr int kBackHeight = 44;
constexpr int kBackIcon = 20;
constexpr int kCardPadding = 8;
constexpr int kCardRadius = 8;
constexpr QColor kCard{0x2E, 0x2E, 0x2E};
constexpr TextStyle kHeaderText{16, QFont::Bold, AppStyle::kWhite};
constexpr TextStyle kFullNameText{16, QFont::Bold, AppStyle::kWhite};
constexpr QStringView kSearchAddressViewBackImage = u"asset/image/search_back.png";

} // namespace

// Members initialise in the order they are declared, so _list has to stay declared before
// _spinner, which takes it as its parent and is drawn on top of it.
SearchAddressView::SearchAddressView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _prefectures(
          panelDropdown(u"prefectures_dropdown_button"_s, QSize(kSearchAddressViewDropdownWidth, kDropdownHeight))),
      _fullName(kFullNameText.label({})), _back(new QToolButton), _list(new SearchAddressList),
      _spinner(new CircularProgressIndicator(_list)), _index(new SearchAddressIndexBar)
{
    setObjectName(u"SearchAddressView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(kSearchAddressViewHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(kHeaderText.label(u"都道府県："_s));
    headerRow->addWidget(_prefectures);
    headerRow->addStretch(1);
    column->addWidget(header);
    column->addSpacing(kSearchAddressViewGap);

    _fullName->setObjectName(u"address_full_name"_s);
    _fullName->setWordWrap(true);
    // Two lines of the label's own font at most, so a long wrapped address cannot push the list
    // down.
    _fullName->setMaximumHeight(_fullName->fontMetrics().lineSpacing() * 2);
    column->addWidget(_fullName);
    column->addSpacing(kSearchAddressViewGap);

    auto *card = new QWidget;
    card->setObjectName(u"address_card"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the card's background and rounding off the widgets inside it.
    // kCard.name() gives the colour as "#2e2e2e".
    card->setStyleSheet(u"#address_card { background: %1; border-radius: %2px; }"_s.arg(kCard.name()).arg(kCardRadius));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    cardColumn->setSpacing(0);
    _back->setObjectName(u"address_back_button"_s);
    _back->setText(u"戻る"_s);
    _back->setIcon(QPixmap::fromImage(BundledImages::image(kSearchAddressViewBackImage)));
    _back->setIconSize({kBackIcon, kBackIcon});
    _back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _back->setFixedHeight(kBackHeight);
    _back->setAutoRaise(true);
    kHeaderText.apply(_back);
    _back->setStyleSheet(u"QToolButton { color: white; border: none; }"_s);
    cardColumn->addWidget(_back, 0, Qt::AlignLeft);
    cardColumn->addWidget(_list, 1);
    column->addWidget(card, 1);
    column->addWidget(_index);
    _spinner->setObjectName(u"address_loading"_s);
    _spinner->hide();

    // The lambdas below hold this reference, so the notifier has to live as long as the
    // connections, which end with the view.
    SearchAddressNotifier &notifier = _container.notifier(searchAddressNotifierProvider);
    connect(_list, &SearchAddressList::rowTapped, this, [&notifier](const AddressRow &row) { notifier.tapRow(row); });
    connect(_back, &QToolButton::clicked, this, [&notifier] { notifier.back(); });
    connect(_index, &SearchAddressIndexBar::headPressed, _list, &SearchAddressList::animateTo);
    // QComboBox::activated fires on a user's choice, not when code sets the index, so refilling
    // the dropdown never comes back here as a choice. The index fits the provider's list because
    // showPrefectures adds the items in that order; the range check covers a list that has become
    // shorter since.
    connect(_prefectures, &QComboBox::activated, this, [this, &notifier](int index) {
        const QList<std::shared_ptr<Prefecture>> all = _container.read(addressPrefecturesProvider);
        if (index >= 0 && index < all.size()) {
            notifier.choosePrefecture(all.at(index)->prefectureCode, all.at(index)->prefectureName);
        }
    });

    // The rows are replaced at once, but afterBuild waits for the event loop because it writes
    // providers itself and may change the very listing being reported.
    _subscriptions.push_back(_container.listen(addressListingProvider, [this](const auto &, const auto &) {
        showListing();
        QTimer::singleShot(0, this, &SearchAddressView::afterBuild);
    }));
    _subscriptions.push_back(
        _container.listen(addressPrefecturesProvider, [this](const auto &, const auto &) { showPrefectures(); }));
    _subscriptions.push_back(_container.listen(_selectedAddressPrefectureCodeProvider,
                                               [this](const auto &, const auto &) { showPrefectures(); }));
    _subscriptions.push_back(_container.listen(selectedFullAddressNameProvider,
                                               [this](const auto &, const auto &next) { _fullName->setText(next); }));
    _subscriptions.push_back(_container.listen(
        _bottomIndexProvider, [this](const auto &, const AddressIndexOffsets &next) { _index->setOffsets(next); }));
    _subscriptions.push_back(_container.listen(_searchAddressRebuildProvider, [this](const auto &, const auto &) {
        QTimer::singleShot(0, this, &SearchAddressView::recentre);
    }));

    // State that existed before the view is shown here by hand, since no change may follow to
    // trigger the listeners.
    _fullName->setText(_container.read(selectedFullAddressNameProvider));
    _index->setOffsets(_container.read(_bottomIndexProvider));
    showPrefectures();
    showListing();
    QTimer::singleShot(0, this, &SearchAddressView::afterBuild);
}

SearchAddressView::~SearchAddressView() = default;

void SearchAddressView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent runs each time the tab is shown, so the flag keeps the watch from being registered
    // twice; a false result is tried again on the next show.
    if (!_watchingRoute) {
        _watchingRoute = Navigator::whenRouteRemoved(this, [this] {
            _routeClosed = true;
            _subscriptions.clear();
        });
    }
    // Reopening the tab brings the map back to the searched place.
    QTimer::singleShot(0, this, &SearchAddressView::recentre);
}

void SearchAddressView::showListing()
{
    const AddressListing listing = _container.read(addressListingProvider);
    _back->setVisible(listing.layer != AddressLayer::cities);
    _list->setRows(listing.list.rows);
    // The spinner is for the blocks only; the other levels show an empty list while they load.
    const bool loading = listing.loading && listing.layer == AddressLayer::blocks;
    if (loading) {
        // The position is in the list's coordinates and is worked out from its present size: a
        // list 300 wide and a spinner 40 wide give x = 130.
        _spinner->move((_list->width() - _spinner->width()) / 2, (_list->height() - _spinner->height()) / 2);
    }
    _spinner->setVisible(loading);
}

void SearchAddressView::showPrefectures()
{
    const QList<std::shared_ptr<Prefecture>> all = _container.read(addressPrefecturesProvider);
    const QString code = _container.read(_selectedAddressPrefectureCodeProvider);
    // Clearing and refilling moves the current index several times; blocking the signals hides
    // those passing values from listeners.
    const QSignalBlocker blocker(_prefectures);
    _prefectures->clear();
    // Stays -1, no selection, when the chosen code is empty or not in the list. It must still be
    // set at the end, because Qt makes the first item added to an empty combo box current.
    int current = -1;
    for (const auto &prefecture : all) {
        if (prefecture->prefectureCode == code) {
            // The count before the item is added is the index it will get: with two items in, the
            // third gets 2.
            current = _prefectures->count();
        }
        _prefectures->addItem(prefecture->prefectureName);
    }
    _prefectures->setCurrentIndex(current);
}

void SearchAddressView::afterBuild()
{
    // A timer queued before the route closed still fires, so dropping the subscriptions alone
    // would not stop this step.
    if (_routeClosed) {
        return;
    }
    SearchAddressNotifier &notifier = _container.notifier(searchAddressNotifierProvider);
    // Comes before the listing is read, so that the steps below see the selection it leaves.
    notifier.applyDefaultPrefecture();
    // The list as it stands now: the steps of an earlier build may run after a later one.
    const AddressListing listing = _container.read(addressListingProvider);
    // A tapped block keeps the list where it is.
    if (listing.layer != AddressLayer::blocks || _container.read(_selectedAddressBlock1NameProvider).isEmpty()) {
        _list->animateTo(0);
    }
    // The index bar gets these offsets through the _bottomIndexProvider listener in the
    // constructor.
    _container.set(_bottomIndexProvider, listing.list.indexOffsets);
    // A list still loading is empty and cannot tell whether the town2 level has a lone nameless
    // entry, so the skip waits for the loaded one.
    if (!listing.loading && listing.layer == AddressLayer::town2) {
        notifier.skipTown2(listing.list);
    }
}

void SearchAddressView::recentre()
{
    // A hidden tab leaves the map alone; showEvent posts this call again when the tab returns.
    if (isVisible()) {
        _container.notifier(searchAddressNotifierProvider).recentre();
    }
}

} // namespace hv
