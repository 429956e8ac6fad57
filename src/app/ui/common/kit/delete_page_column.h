#pragma once

#include <QWidget>

namespace hv {

// One row of a delete confirmation: a bold label over its value. The value label's objectName is `key`,
// so tests find it. Rows are stacked with divider() between them.
class DeletePageColumn final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeletePageColumn)

public:
    DeletePageColumn(const QString &key, const QString &label, const QString &value, QWidget *parent = nullptr);
    ~DeletePageColumn() override;

    // The thin line between two rows.
    static QWidget *divider();
};

} // namespace hv
