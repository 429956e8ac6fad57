/*
 * Lays out, paints and hit-tests the latitude/longitude pin, and carries out its add button.
 * layoutLatLonMapMarker() works out the rectangles from the marker's offset, and both
 * paintLatLonMapMarker() and contains() go by them, so what is drawn and what reacts stay in step.
 * The add button's rectangle exists only if the layout was told that the memo can be edited.
 * press() is separate from the geometry: it changes today's memo through its notifier, shows a
 * notice and starts the save.
 */
#include "ui/map/marker/lat_lon_map_marker.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "common/constant/hovanta_icons.h"
#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/map/map_notification.h"
#include "ui/map/marker/map_bubble_border.h"
#include "ui/map/marker/map_marker_painter.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr qreal kLatLonMapMarkerPin = 24;
constexpr QMarginsF kLatLonMapMarkerPadding{16, 7, 16, 7};
constexpr qreal kLatLonMapMarkerGap = 8;
constexpr int kLatLonMapMarkerIconSize = 18;

void paintButton(QPainter &painter, const QRectF &rect, const ButtonStyle &style, char16_t icon)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The 1 wide border is centred on the path, so the half pixel inset keeps its outer half
    // inside the rectangle.
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
    painter.fillPath(shape, style.fill);
    painter.setPen(QPen(style.border, 1));
    painter.drawPath(shape);
    const QPixmap glyph = HovantaIcons::icon(icon, kLatLonMapMarkerIconSize, style.label)
                              .pixmap(kLatLonMapMarkerIconSize, kLatLonMapMarkerIconSize);
    painter.drawPixmap(
        QPointF(rect.center().x() - kLatLonMapMarkerIconSize / 2.0, rect.center().y() - kLatLonMapMarkerIconSize / 2.0),
        glyph);
    painter.restore();
}

} // namespace

// The buttons and the text lie within the bubble and need no test of their own.
bool LatLonMapMarkerGeometry::contains(QPointF position) const
{
    return pinRect.contains(position) || bubbleRect.contains(position);
}

LatLonMapMarkerGeometry layoutLatLonMapMarker(const LatLonMapMarker &marker, bool canBeEditedFlightMemo)
{
    using G = LatLonMapMarkerGeometry;
    LatLonMapMarkerGeometry geometry;
    const QPointF at = marker.offset;
    // For a point at (400, 300) the pin covers y 276 to 300 and the bubble 222 to 282, so they
    // overlap by 6 and leave no gap between them for a tap to fall through.
    geometry.pinRect = QRectF(at.x() - kLatLonMapMarkerPin / 2, at.y() - kLatLonMapMarkerPin, kLatLonMapMarkerPin,
                              kLatLonMapMarkerPin);
    const qreal width = canBeEditedFlightMemo ? G::kEditableBubbleWidth : G::kBubbleWidth;
    geometry.bubbleRect = QRectF(at.x() - width / 2, at.y() - G::kBubbleLift, width, G::kBubbleHeight);
    // One row within the padding: the text takes what the buttons leave. The buttons keep their width and
    // fit the row's height.
    const QRectF row =
        geometry.bubbleRect.marginsRemoved(MapBubbleBorder::dimensions()).marginsRemoved(kLatLonMapMarkerPadding);
    const QSizeF button(AppStyle::blueCopyButton().size.width(),
                        std::min<qreal>(AppStyle::blueCopyButton().size.height(), row.height()));
    const qreal buttonTop = row.center().y() - button.height() / 2;
    // Filled from the right. With buttons 40 wide and a row ending at 500, add takes 460 to 500,
    // copy 412 to 452, and the text ends at 404; without add, copy takes 460 to 500.
    qreal right = row.right();
    if (canBeEditedFlightMemo) {
        geometry.addRect = QRectF(QPointF(right - button.width(), buttonTop), button);
        right -= button.width() + kLatLonMapMarkerGap;
    }
    geometry.copyRect = QRectF(QPointF(right - button.width(), buttonTop), button);
    geometry.textRect = QRectF(row.topLeft(), QPointF(geometry.copyRect.left() - kLatLonMapMarkerGap, row.bottom()));
    return geometry;
}

void paintLatLonMapMarker(QPainter &painter, const LatLonMapMarker &marker, const LatLonMapMarkerGeometry &geometry)
{
    MapMarkerPainter &markerPainter = MapMarkerPainter::shared();
    markerPainter.paintPin(painter, marker.imagePath, geometry.pinRect);
    // The bubble is painted with no text, because its own text would not leave room for the
    // buttons; the text is drawn below into textRect.
    markerPainter.paintTextBubble(painter, geometry.bubbleRect, QString(), LatLonMapMarkerGeometry::kTextSize,
                                  kLatLonMapMarkerPadding);
    painter.save();
    painter.setFont(mapMarkerFont(LatLonMapMarkerGeometry::kTextSize));
    painter.setPen(AppStyle::kMapBubbleText);
    painter.drawText(geometry.textRect, Qt::AlignLeft | Qt::AlignVCenter, marker.text);
    painter.restore();
    paintButton(painter, geometry.copyRect, AppStyle::blueCopyButton(), HovantaIcons::copy);
    if (geometry.addRect) {
        paintButton(painter, *geometry.addRect, AppStyle::whiteAddFlightMemoButton(), HovantaIcons::listAdd);
    }
}

void AddFlightMemoButtonForMapMaker::press(ProviderContainer &container, QWidget *context) const
{
    CurrentFlightMemoNotifier *notifier = &container.notifier(currentFlightMemoNotifierProvider);
    if (!notifier->state()) {
        // No memo can be made today; the pin offers no button then, and this press came too late.
        return;
    }
    // The base as it stands now: fetchUserDetail completes the attribute in place after sign-in.
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    // A missing user or base is not an error: the fallbacks are an empty name and coordinates of
    // 0.0.
    const std::shared_ptr<Location> base = user ? user->location() : nullptr;
    // The base must go in before the point, as each entry is appended; an empty memo thus gets two
    // entries from one press.
    if (notifier->state()->destinations.isEmpty()) {
        notifier->addDestinationToLastCommon(base ? base->baseHospitalName.value_or(QString()) : QString(),
                                             base ? base->latitude.value_or(0.0) : 0.0,
                                             base ? base->longitude.value_or(0.0) : 0.0);
    }
    // A false result means the point was not added, and the notice then says that the memo is
    // full.
    if (notifier->addDestinationToLastCommon(u"(座標指定)"_s, _latitude, _longitude)) {
        MapNotification::showNotification(context, u"運航情報の末尾に\n(座標指定)\nを追加しました"_s, false);
    } else {
        MapNotification::showNotification(context, flightMemoFullNotice(), true);
    }
    // Runs after either outcome and is not waited for, so the notice above tells of the memo in
    // hand, not of a finished save.
    detach(notifier->updateFlightMemo());
}

} // namespace hv
