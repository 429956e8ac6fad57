/*
 * Constructs the view as a plain QWidget with the object name SearchCoordinateView, and defines
 * its destructor.
 */
#include "ui/common/menu/search_coordinate_view.h"

using namespace Qt::StringLiterals;

namespace hv {

SearchCoordinateView::SearchCoordinateView(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(container)
    setObjectName(u"SearchCoordinateView"_s);
}

SearchCoordinateView::~SearchCoordinateView() = default;

} // namespace hv
