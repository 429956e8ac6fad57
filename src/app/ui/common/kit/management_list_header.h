#pragma once

#include <map>

#include <QStringList>
#include <QWidget>

namespace hv {

class RecordListLayout;

// The dark header of a management list: each column's title over its column as the rows lay it out, a widget in
// place of a column's title (a tick box, a sort cell), and one over the row buttons' end (a pager).
class ManagementListHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManagementListHeader)

public:
    static constexpr int kHeight = 36;

    explicit ManagementListHeader(const RecordListLayout &layout, QWidget *parent = nullptr);
    ~ManagementListHeader() override;

    void setTitles(QStringList titles);
    // Owned by the header from then on.
    void setWidget(int column, QWidget *widget);
    void setTrailing(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    const RecordListLayout &_layout;
    QStringList _titles;
    std::map<int, QWidget *> _widgets;
    QWidget *_trailing = nullptr;
};

} // namespace hv
