#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QString>
#include <QStyledItemDelegate>

namespace hv {

struct Location;
struct RendezvousPoint;

// Paints a rendezvous-point result row of a list whose model answers kPointRole with the row's point (a
// RecordTableModel over std::shared_ptr<RendezvousPoint>, see pointRole): the sub code, the GPS number with
// its map page in bold and the name; the name's reading; a box with the prefecture and the bearing, distance
// and flight time from the base; the precautions. All as plain text. The figures are computed when a row is
// first painted and kept by id until the base or the point's position changes, so a long list costs only the
// rows in sight, and a list read again only the rows that moved.
class RpResultDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RpResultDelegate)

public:
    // The role whose value is the row's RendezvousPoint pointer (const RendezvousPoint *).
    static constexpr int kPointRole = Qt::UserRole + 1;

    // `precautionLines`: the precautions wrap onto this many lines, the last cut with an ellipsis.
    explicit RpResultDelegate(QObject *parent = nullptr, int precautionLines = 2);
    ~RpResultDelegate() override;

    // The base the figures start from; none shows "-". Another base forgets the figures kept.
    void setBase(std::shared_ptr<const Location> base);
    // The figure text of a point, computed once per id and position.
    [[nodiscard]] QString figuresOf(const RendezvousPoint &point) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int _precautionLines;
    struct Figures {
        std::optional<double> latitude;
        std::optional<double> longitude;
        QString text;
    };

    std::shared_ptr<const Location> _base;
    mutable QHash<qint64, Figures> _figures;
};

} // namespace hv
