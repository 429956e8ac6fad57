/*
 * Fills the map's detail frame with one rendezvous point: a fixed header with the name and the
 * add-to-memo button, and below it a scrolling column of rows ending in the attachments. The page
 * makes the button, places it in the frame's title bar and gives it to the header widget, which
 * shows or hides it as user, connection and memo change. The rows are built once from the point
 * and user given at opening; attachments are looked up later through callbacks to the detail
 * notifier. Closing also clears the map's selected point.
 */
#include "ui/rendezvous_point/detail_rendezvous_point_page.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "common/extension/bearing_distance_time.h"
#include "common/extension/deg_min_sec_extension.h"
#include "common/extension/rendezvous_point_extension.h"
#include "common/util/date_formatter.h"
#include "state/connectivity_state.h"
#include "ui/common/app_style.h"
#include "ui/common/app_widget_style.h"
#include "ui/common/attachment/detail_attachments.h"
#include "ui/common/attachment/image_viewer_popup.h"
#include "ui/common/attachment/pdf_viewer_popup.h"
#include "ui/common/kit/delete_page_column.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/map/map_notification.h"
#include "ui/rendezvous_point/detail_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The button and its icon have the same sizes as the frame's close button, so the two match in the
// title bar.
constexpr int kActionSize = 40;
constexpr int kActionIconSize = 24;
constexpr int kMaxValueLines = 15;
// Between the file row and the photos: the rows' spacing on both sides of a gap of 12.
constexpr int kPhotoGap = 36;
constexpr QMargins kDetailRpBodyPadding{12, 12, 12, 12};
// The rows are 454 wide in the 480 of the dialog: on the right, the scroll bar takes its width out of the gap, so
// that it never covers the end of a line.
constexpr QMargins kRowsPadding{12, 12, 12 - AppWidgetStyle::kScrollBarWidth, 12};
constexpr TextStyle kDetailRpRowLabel{14, QFont::Bold, AppStyle::kThemeDisabled};
constexpr TextStyle kNameRubi{14, QFont::Normal};
constexpr TextStyle kName{22, QFont::Bold};

// Gives each value the same line limit, so one long text cannot push the other rows far down.
QLabel *valueText(const QString &key, const QString &text)
{
    return DetailAttachments::valueText(key, text, kMaxValueLines);
}

QString detailRpPositionText(const std::optional<DegMinSec> &position)
{
    return position ? DegMinSecExtension::toDisplayName(*position) : QString();
}

// Comparing an optional with a number is false when it is empty, so a missing code ends up as 無効,
// together with each code other than 0 and 1.
QString statusText(const std::optional<qint64> &code)
{
    if (code == 0) {
        return u"有効"_s;
    }
    return code == 1 ? u"一時停止"_s : u"無効"_s;
}

// Unlike the status, an unknown or missing type is left blank and not given a name.
QString typeText(const std::optional<qint64> &code)
{
    if (code == 1) {
        return u"医療機関RP"_s;
    }
    return code == 2 ? u"高速道路RP"_s : QString();
}

// Becomes the frame's title: the sub code, a space, then the GPS number and map page.
QString codeLine(const RendezvousPoint &point)
{
    return point.managementCodeSub.value_or(QString()) + u" "_s + RendezvousPointExtension::gpsNumberAndMapPage(point);
}

} // namespace

// addButton sits in the frame's title bar and not in this widget's layout; the header only styles
// it and drives it. It must not be null, and it has to live as long as the header, since the
// listeners below reach it at each change.
DetailRendezvousPointHeader::DetailRendezvousPointHeader(ProviderContainer &container,
                                                         std::shared_ptr<const RendezvousPoint> point,
                                                         DetailRendezvousPointPageType type, QToolButton *addButton,
                                                         QWidget *parent)
    : QWidget(parent), _container(container), _point(std::move(point)), _type(type), _addButton(addButton)
{
    setObjectName(u"detailRendezvousPointHeader"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kDetailRpBodyPadding.left(), 0, kDetailRpBodyPadding.right(), 0);
    column->setSpacing(4);
    QLabel *rubi = kNameRubi.label(_point->rendezvousPointNameRubi.value_or(QString()));
    rubi->setObjectName(u"rendezvousPointNameRubi"_s);
    // Long readings and names wrap onto more lines, as the card's width is fixed.
    rubi->setWordWrap(true);
    column->addWidget(rubi);
    QLabel *name = kName.label(_point->rendezvousPointName.value_or(QString()));
    name->setObjectName(u"rendezvousPointName"_s);
    name->setWordWrap(true);
    column->addWidget(name);
    column->addWidget(DeletePageColumn::divider());

    _addButton->setObjectName(u"addDestinationButton"_s);
    _addButton->setFixedSize(kActionSize, kActionSize);
    _addButton->setAutoRaise(true);
    _addButton->setIcon(HovantaIcons::icon(HovantaIcons::listAdd, kActionIconSize, AppStyle::kBlack));
    _addButton->setIconSize(QSize(kActionIconSize, kActionIconSize));
    _addButton->setToolTip(u"運航情報に追加"_s);
    connect(_addButton, &QToolButton::clicked, this, &DetailRendezvousPointHeader::addToFlightMemo);

    // The user, the connection and the memo are what shouldShowAddDestinationButton reads, besides
    // the page type, which stays the same. Each has its own listener; if that method comes to
    // depend on a further provider, it needs one here too, or the button will lag behind. The
    // subscriptions are kept in members so that they last as long as the header.
    _user = container.listen(loginUserProvider, [this](const auto &, const auto &) { updateButton(); });
    _online = container.listen(onlineStateProvider, [this](bool, bool) { updateButton(); });
    // Without a memo today the detail goes without the button.
    _memo = container.listen(
        currentFlightMemoNotifierProvider,
        [this](const std::optional<ApiFlightMemo> &, const std::optional<ApiFlightMemo> &) { updateButton(); });
    // Sets the button for the state at opening, without relying on a change to come.
    updateButton();
}

DetailRendezvousPointHeader::~DetailRendezvousPointHeader() = default;

// Asks for the whole answer again and ignores the values the listeners were given, so the rule
// stands in one place and the order of changes doesn't matter.
void DetailRendezvousPointHeader::updateButton()
{
    _addButton->setVisible(
        _container.read(detailRendezvousPointNotifierProvider)->shouldShowAddDestinationButton(_type));
}

void DetailRendezvousPointHeader::addToFlightMemo()
{
    // The memo is already changed when this returns, while its sending to the server may still be
    // under way; the notice therefore tells of the local add and not of the server's answer.
    const DetailRendezvousPointNotifier::Notice notice =
        _container.read(detailRendezvousPointNotifierProvider)->addToFlightMemo(*_point);
    MapNotification::showNotification(this, notice.text, notice.isError);
}

// codeLine reads *point while the base class is being built, before the pointer is moved into
// _point. From there on only _point may be used.
DetailRendezvousPointPage::DetailRendezvousPointPage(ProviderContainer &container,
                                                     std::shared_ptr<const RendezvousPoint> point,
                                                     std::shared_ptr<const User> user,
                                                     DetailRendezvousPointPageType type, QWidget *parent)
    : DetailOverMapFrame(container, isShowDetailRendezvousPointPageProvider, codeLine(*point), parent),
      _point(std::move(point)), _user(std::move(user)), _type(type)
{
    setObjectName(u"detailRendezvousPointPage"_s);
    auto *addButton = new QToolButton;
    // The layout makes the button a child of the frame's header, which then owns it. This comes
    // before the header widget is built, so the button already has its parent when updateButton
    // first makes it visible; a widget without one would open as a window of its own.
    headerActions()->addWidget(addButton);
    body()->addWidget(new DetailRendezvousPointHeader(container, _point, _type, addButton));

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"detailBody"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the content as wide as the viewport, so the texts wrap there. With the horizontal bar
    // switched off, anything wider would be cut with no way to reach it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(kRowsPadding);
    rows->setSpacing(12);
    // Reads _point, _user and container(), so it can run only once the members are set.
    addRows(rows);
    // Takes up the spare height of a short detail, so the rows stay together at the top and don't
    // spread out.
    rows->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);
}

DetailRendezvousPointPage::~DetailRendezvousPointPage() = default;

// Adds the rows from top to bottom in display order. A text the point lacks still gets its row
// with an empty value, so the layout is the same for each point. The key goes along with each
// value to DetailAttachments::valueText.
void DetailRendezvousPointPage::addRows(QVBoxLayout *rows)
{
    const RendezvousPoint &p = *_point;
    const auto row = [rows](const QString &label, const QString &key, const QString &text) {
        rows->addWidget(DetailAttachments::bodyRow(label, valueText(key, text)));
    };
    row(u"管轄消防本部："_s, u"fireHeadquarters"_s, p.fireHeadquarters.value_or(QString()));
    row(u"消防無線呼出名称："_s, u"naming"_s, p.naming.value_or(QString()));
    row(u"RP注意事項："_s, u"precausions"_s, p.precausions.value_or(QString()));
    row(u"地表面・広さ："_s, u"surfaceAndSpace"_s, p.surfaceAndSpace.value_or(QString()));
    // Only a missing elevation is blank: a stored 0 is shown as "0", which value_or(0) could not
    // tell apart from no value.
    row(u"標高（ft）："_s, u"elevation"_s, p.elevation ? QString::number(*p.elevation) : QString());
    // Reckoned from the user given at opening, so a later change of login user leaves this row as
    // it is. Without a user it shows "-".
    row(u"方位/距離/時間："_s, u"bearingDistanceTime"_s, _user ? bearingDistanceTimeText(*_user, p) : u"-"_s);
    // The remarks have their label on a line above and not beside the text, so a long note gets
    // the full width.
    rows->addWidget(kDetailRpRowLabel.label(u"備考："_s, Qt::AlignLeft | Qt::AlignTop));
    rows->addWidget(valueText(u"remarks"_s, p.remarks.value_or(QString())));
    row(u"拠点名："_s, u"locationName"_s, p.locationName.value_or(QString()));
    row(u"所有者/管理者："_s, u"owner"_s, p.owner.value_or(QString()));
    row(u"電話番号/連絡先："_s, u"phoneNumber"_s, p.phoneNumber.value_or(QString()));
    row(u"所在地（住所）："_s, u"address"_s, RendezvousPointExtension::fullAddress(p));
    row(u"緯度（北緯）："_s, u"latitude"_s, detailRpPositionText(p.latitudeDms));
    row(u"経度（東経）："_s, u"longitude"_s, detailRpPositionText(p.longitudeDms));
    row(u"登録日："_s, u"registeredAt"_s, DateFormatter::dateStringFromDateTime(p.registeredAt, u"yyyy/MM/dd"));
    row(u"ステータス："_s, u"status"_s, statusText(p.rendezvousPointStatus));
    row(u"RP種別："_s, u"type"_s, typeText(p.rendezvousPointType));
    // Only 1 gives Y; a missing value reads as N like each other number.
    row(u"ADIZ："_s, u"adiz"_s, p.adiz == 1 ? u"Y"_s : u"N"_s);
    // Held as a shared pointer and copied into both check callbacks along with the point, so these
    // own what they use and don't depend on the page.
    const std::shared_ptr<DetailRendezvousPointNotifier> notifier =
        container().read(detailRendezvousPointNotifierProvider);
    // A pointer to the container, so that the viewer callback can capture it without capturing the
    // page. The container itself must outlive the callback.
    ProviderContainer *shared = &container();
    // The checks are passed as functions and not run here, so DetailAttachments decides when each
    // starts. The providers are handed over by address, which works because they are objects at
    // namespace scope and outlive each page. The PDF viewer gets both the local path and the URL
    // of a file, while the image viewer gets the whole photo list and the index to open at.
    _attachments = new DetailAttachments(
        container(), {.checks = {.files = [notifier, point = _point] { return notifier->checkFilesExists(point); },
                                 .images = [notifier, point = _point] { return notifier->checkImagesExists(point); },
                                 .filesChecked = &isRPCheckedFilesExistsProvider,
                                 .imagesChecked = &isRPCheckedImagesExistsProvider},
                      .attachments = &rendezvousPointDetailAttachmentsProvider,
                      .pdfViewer =
                          [shared](const AttachmentEntry &file) {
                              return new RendezvousPointPdfViewerPopup(*shared, file.fileName.value_or(QString()),
                                                                       file.path, file.url);
                          },
                      .imageViewer =
                          [](int index, const QList<AttachmentEntry> &photos) {
                              return new RendezvousPointImageViewerPopup(index, photos);
                          },
                      .fileRowWhenEmpty = true,
                      .sectionGap = kPhotoGap});
    rows->addWidget(_attachments);
}

// Replaces the frame's version, which would only close, so closeDetail has to be called here or
// the detail would stay open with its flag up. The selection is cleared first, while the page and
// its container reference are certain to be there. An empty optional stands for no selected point.
void DetailRendezvousPointPage::onClose()
{
    container().set(selectedRendezvousPointIdProvider, std::optional<qint64>());
    closeDetail();
}

} // namespace hv
