#include "ui/flight_memo/flight_memo_home.h"

#include "state/provider.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kWidth = 400;

} // namespace

FlightMemoHome::FlightMemoHome(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(container)
    setObjectName(u"FlightMemoHome"_s);
    setFixedWidth(kWidth);
}

FlightMemoHome::~FlightMemoHome() = default;

} // namespace hv
