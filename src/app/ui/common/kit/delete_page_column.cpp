/*
 * Builds one label-over-value row of a delete confirmation, and apart from any row the line that
 * separates two of them.
 */
#include "ui/common/kit/delete_page_column.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

DeletePageColumn::DeletePageColumn(const QString &key, const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppStyle::kFormLabelGap);
    QLabel *labelText = AppStyle::kBodyBold.label(label);
    labelText->setObjectName(u"label"_s);
    column->addWidget(labelText);
    QLabel *valueText = AppStyle::kBody.label(value);
    valueText->setObjectName(key);
    column->addWidget(valueText);
}

DeletePageColumn::~DeletePageColumn() = default;

QWidget *DeletePageColumn::divider()
{
    // Has no parent yet: it belongs to the caller until a layout takes it in.
    auto *line = new QWidget;
    line->setObjectName(u"divider"_s);
    line->setFixedHeight(1);
    // A plain child QWidget paints no background by itself, so without this the Window colour set
    // below would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppStyle::kDivider);
    line->setPalette(palette);
    return line;
}

} // namespace hv
