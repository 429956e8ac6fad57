#pragma once

#include <optional>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/destination.h"

namespace hv {

class ProviderContainer;

// How a leg row is shown: in edit mode it offers its buttons; while its entry is being picked the name row
// gives way to a grey box (in edit mode); the last row of a read-only list has a shorter chain line.
struct DestinationItemMode final {
    bool editing = false;
    bool picking = false;
    bool lastOfList = false;
};

// One entry of a memo with the leg that leads to it: the numbered pin on the chain line, the name, the leg
// text and, in edit mode, "編集" and "削除". A tap elsewhere on it shows the entry on the map.
class DestinationItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DestinationItem)

public:
    DestinationItem(ProviderContainer &container, qsizetype index, const Destination &destination,
                    const Destination &predecessor, std::optional<qint64> speedKt, DestinationItemMode mode,
                    QWidget *parent = nullptr);
    ~DestinationItem() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> confirmRemove();

    ProviderContainer &_container;
    qsizetype _index;
    Destination _destination;
    DestinationItemMode _mode;
};

// The slot after the last entry: "-" legs and, in edit mode while no pick runs and the memo is not full,
// "基地を追加" and "目的地を追加"; a grey box while it is being picked.
class EmptyDestinationItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyDestinationItem)

public:
    EmptyDestinationItem(ProviderContainer &container, qsizetype index, bool editing,
                         std::optional<qsizetype> editingIndex, bool baseAddable, QWidget *parent = nullptr);
    ~EmptyDestinationItem() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qsizetype _index;
};

// The chain line and the numbered pin of a leg row, `badge` on the pin.
void paintDestinationChain(QWidget *item, const QString &badge, bool roundedTop, int lineLength);

} // namespace hv
