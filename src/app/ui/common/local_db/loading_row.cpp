/*
 * Builds a line of check image and label in which the loaded flag changes nothing but the check's
 * visibility.
 */
#include "ui/common/local_db/loading_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QStringView kLoadingRowCheckImage = u"asset/image/check_circle.png";
constexpr int kLoadingRowCheckSize = 24;
constexpr int kCheckGap = 8;

} // namespace

LoadingRow::LoadingRow(const QString &label, bool isLoaded, const QString &checkKey, QWidget *parent)
    : QWidget(parent), _check(checkImage(kLoadingRowCheckSize))
{
    _check->setObjectName(checkKey);
    QSizePolicy policy = _check->sizePolicy();
    // Otherwise the layout would drop the hidden check and its gap, and the label would sit 24 + 8
    // = 32 pixels further left until the row is loaded.
    policy.setRetainSizeWhenHidden(true);
    _check->setSizePolicy(policy);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kCheckGap);
    row->addWidget(_check);
    row->addWidget(AppStyle::kBody.label(label));
    row->addStretch();
    // Comes after the check has joined the layout and so has a parent: a parentless widget made
    // visible would open as its own window.
    setLoaded(isLoaded);
}

LoadingRow::~LoadingRow() = default;

void LoadingRow::setLoaded(bool loaded)
{
    _loaded = loaded;
    _check->setVisible(loaded);
}

QLabel *LoadingRow::checkImage(int side)
{
    QLabel *label = AppStyle::imageLabel(kLoadingRowCheckImage, side);
    label->setFixedSize(side, side);
    return label;
}

} // namespace hv
