/*
 * Builds the display texts for a point's management code and status from its fields alone.
 */
#include "ui/rendezvous_point/rendezvous_point_texts.h"

#include "common/constant/rendezvous_point_status.h"
#include "model/entity/rendezvous_point.h"

namespace hv {

QString RendezvousPointTexts::managementCode(const RendezvousPoint &point, int blanks, int trailing)
{
    // Major "AB" and sub "7" with 2 blanks and 1 trailing make six characters.
    return point.managementCodeMajor.value_or(QString()) + QString(blanks, u' ') +
           point.managementCodeSub.value_or(QString()) + QString(trailing, u' ');
}

QString RendezvousPointTexts::status(const RendezvousPoint &point)
{
    return label(rendezvousPointStatusFrom(point.rendezvousPointStatus)).toString();
}

} // namespace hv
