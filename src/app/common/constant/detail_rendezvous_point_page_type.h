#pragma once

namespace hv {

// Where the rendezvous-point detail was opened from: the rendezvous-point list, or a marker on the map.
enum class DetailRendezvousPointPageType { rpPage, mainPage };

} // namespace hv
