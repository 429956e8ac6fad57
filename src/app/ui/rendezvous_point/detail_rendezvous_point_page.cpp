#include "ui/rendezvous_point/detail_rendezvous_point_page.h"

#include <utility>

#include <QVBoxLayout>

#include "ui/common/provider/detail_rendezvous_point_provider.h"

using namespace Qt::StringLiterals;

namespace hv {

DetailRendezvousPointPage::DetailRendezvousPointPage(ProviderContainer &container,
                                                     std::shared_ptr<const RendezvousPoint> point,
                                                     std::shared_ptr<const User> user,
                                                     DetailRendezvousPointPageType type, QWidget *parent)
    : DetailOverMapFrame(container, isShowDetailRendezvousPointPageProvider,
                         point->rendezvousPointName.value_or(QString()), parent),
      _point(std::move(point)), _user(std::move(user)), _type(type)
{
    setObjectName(u"detailRendezvousPointPage"_s);
    body()->addStretch(1);
}

DetailRendezvousPointPage::~DetailRendezvousPointPage() = default;

void DetailRendezvousPointPage::onClose()
{
    container().set(selectedRendezvousPointIdProvider, std::optional<qint64>());
    closeDetail();
}

} // namespace hv
