/*
 * Draws one search result row with QPainter and reports the height that drawing needs. paint()
 * walks down the row block by block, while drawRun() places text runs side by side by handing the
 * end of one run to the next. The figures line comes through figuresOf(), which keeps computed
 * texts in a cache that setBase() empties when the base's inputs change. sizeHint() adds up the
 * same paddings, gaps and line heights that paint() steps through, so a change to one must be made
 * in the other.
 */
#include "ui/common/menu/rp_search/rp_result_delegate.h"

#include <tuple>
#include <utility>

#include <QPainter>

#include "common/extension/rendezvous_point_extension.h"
#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpResultDelegatePadding = 16;
constexpr int kLineGap = 6;
constexpr int kBoxPadding = 8;
constexpr TextStyle kRpResultDelegateTitle{17, QFont::Normal, AppStyle::kWhite};
constexpr TextStyle kRuby{13, QFont::Normal, AppStyle::kWhite};
constexpr TextStyle kField{15, QFont::Normal, AppStyle::kWhite};
constexpr TextStyle kGrey{15, QFont::Normal, QColor(0xA8, 0xA8, 0xA8)};
constexpr QColor kBoxFill{0xFF, 0xFF, 0xFF, 0x1A};

int lineHeight(const TextStyle &style)
{
    return QFontMetrics(style.font()).height();
}

// Draws `text` at x on the baseline row `rect`, cut to the width left; returns where the next run starts.
int drawRun(QPainter *painter, const QRect &rect, int x, const QString &text, const TextStyle &style, bool bold = false)
{
    QFont font = style.font();
    font.setBold(bold);
    const QFontMetrics metrics(font);
    painter->setFont(font);
    painter->setPen(style.colour);
    const int width = rect.right() - x;
    // Runs are chained by x, so a long first run leaves less width for the next. The clamp keeps a
    // run that starts past the right edge from asking elidedText() for a negative width.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
    painter->drawText(QRect(x, rect.top(), width, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      shown);
    return x + metrics.horizontalAdvance(shown);
}

} // namespace

RpResultDelegate::RpResultDelegate(QObject *parent, int precautionLines)
    : QStyledItemDelegate(parent), _precautionLines(std::max(1, precautionLines))
{}

RpResultDelegate::~RpResultDelegate() = default;

void RpResultDelegate::setBase(std::shared_ptr<const Location> base)
{
    // The leading bool keeps "no base" apart from a base whose position and speed are all unset;
    // without it both would compare equal and the old texts would stay.
    const auto inputs = [](const Location *of) {
        return of ? std::make_tuple(true, of->latitude, of->longitude, of->flightSpeed)
                  : std::make_tuple(false, std::optional<double>(), std::optional<double>(), std::optional<qint64>());
    };
    // The user is read again with every list: the same base, in another object, keeps the figures.
    if (inputs(base.get()) != inputs(_base.get())) {
        _figures.clear();
    }
    _base = std::move(base);
}

QString RpResultDelegate::figuresOf(const RendezvousPoint &point) const
{
    // Points without an id share key 0, so they replace each other's entry whenever their
    // positions differ.
    const qint64 id = point.rendezvousPointId.value_or(0);
    auto found = _figures.find(id);
    // A point read again may have moved.
    if (found == _figures.end() || found->latitude != point.latitude || found->longitude != point.longitude) {
        found = _figures.insert(id, {point.latitude, point.longitude, bearingDistanceTimeText(_base.get(), point)});
    }
    return found->text;
}

// Paddings and gaps add up to 16 + 6 + 6 + 16 + 6 + 16 = 66 pixels; with two precaution lines, one
// title line, one ruby line and four field lines come on top. The height does not depend on the
// point, so a long text is cut rather than given more room.
QSize RpResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    const int height = kRpResultDelegatePadding + lineHeight(kRpResultDelegateTitle) + kLineGap + lineHeight(kRuby) +
                       kLineGap + 2 * kBoxPadding + 2 * lineHeight(kField) + kLineGap +
                       _precautionLines * lineHeight(kField) + kRpResultDelegatePadding;
    return {option.rect.width(), height};
}

void RpResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The model has to hand the pointer over as const void *, and the cast back is unchecked. A
    // variant that does not convert gives nullptr, which leaves the row blank.
    const auto *point = static_cast<const RendezvousPoint *>(index.data(kPointRole).value<const void *>());
    if (point == nullptr) {
        return;
    }
    painter->save();
    const QRect row = option.rect.adjusted(kRpResultDelegatePadding, kRpResultDelegatePadding,
                                           -kRpResultDelegatePadding, -kRpResultDelegatePadding);
    if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(option.rect, QColor(0xFF, 0xFF, 0xFF, 0x10));
    }
    int y = row.top();
    QRect line(row.left(), y, row.width(), lineHeight(kRpResultDelegateTitle));
    int x =
        drawRun(painter, line, row.left(), point->managementCodeSub.value_or(QString()) + u' ', kRpResultDelegateTitle);
    x = drawRun(painter, line, x, RendezvousPointExtension::gpsNumberAndMapPage(*point), kRpResultDelegateTitle, true);
    drawRun(painter, line, x, u' ' + point->rendezvousPointName.value_or(QString()), kRpResultDelegateTitle);
    y += line.height() + kLineGap;

    line = QRect(row.left(), y, row.width(), lineHeight(kRuby));
    drawRun(painter, line, row.left(), point->rendezvousPointNameRubi.value_or(QString()), kRuby);
    y += line.height() + kLineGap;

    const int fieldHeight = lineHeight(kField);
    const QRect box(row.left(), y, row.width(), 2 * fieldHeight + 2 * kBoxPadding);
    // NoPen leaves the box without an outline. drawRun() sets its own pen, so the text that
    // follows is still drawn.
    painter->setPen(Qt::NoPen);
    painter->setBrush(kBoxFill);
    painter->drawRoundedRect(box, 6, 6);
    const QRect inner = box.adjusted(kBoxPadding, kBoxPadding, -kBoxPadding, -kBoxPadding);
    line = QRect(inner.left(), inner.top(), inner.width(), fieldHeight);
    x = drawRun(painter, line, inner.left(), u"所在："_s, kGrey);
    drawRun(painter, line, x, point->prefectureName.value_or(QString()), kField);
    line.translate(0, fieldHeight);
    x = drawRun(painter, line, inner.left(), u"方位/距離/時間："_s, kGrey);
    drawRun(painter, line, x, figuresOf(*point), kField);
    // QRect::bottom() is top + height - 1, so the + 1 reaches the first pixel row below the box.
    y = box.bottom() + 1 + kLineGap;

    line = QRect(row.left(), y, row.width(), fieldHeight);
    x = drawRun(painter, line, row.left(), u"注意事項："_s, kGrey);
    // A single line goes through drawRun(), which elides it. This branch returns early, so it
    // draws the divider and restores the painter itself.
    if (_precautionLines == 1) {
        drawRun(painter, line, x, point->precausions.value_or(QString()), kField);
        painter->setPen(AppStyle::kMapPanelDivider);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
        return;
    }
    painter->setFont(kField.font());
    painter->setPen(kField.colour);
    // The rectangle starts where the label ends, so wrapped lines align under the text and not
    // under the label.
    const QRect precautions(x, y, row.right() - x, _precautionLines * fieldHeight);
    const QFontMetrics metrics(kField.font());
    QString text = point->precausions.value_or(QString());
    // The lines wrapped at most, the last cut with an ellipsis.
    const QRect needed = metrics.boundingRect(precautions, Qt::TextWordWrap, text);
    if (needed.height() > precautions.height()) {
        // The lines are treated as one long strip: 300 pixels of width, two lines and an average
        // character of 8 give 300 * 2 - 8 = 592 pixels to fill.
        text = metrics.elidedText(text, Qt::ElideRight,
                                  precautions.width() * _precautionLines - metrics.averageCharWidth());
    }
    painter->drawText(precautions, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text);

    painter->setPen(AppStyle::kMapPanelDivider);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

} // namespace hv
