#include "ui/map/map_page.h"

#include <QMetaObject>
#include <QPainter>

#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/map/map_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

MapPage::MapPage(ProviderContainer &container, QWidget *parent) : QWidget(parent), _container(container)
{
    setObjectName(u"mapPage"_s);
}

MapPage::~MapPage() = default;

void MapPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!std::exchange(_checked, true)) {
        // After the first frame, from the event loop.
        QMetaObject::invokeMethod(this, &MapPage::checkLocalDb, Qt::QueuedConnection);
    }
}

void MapPage::checkLocalDb()
{
    detach(_container.read(mapNotifierProvider)->logoutUnlessLocalDbFilled());
}

void MapPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppStyle::kWhite);
}

} // namespace hv
