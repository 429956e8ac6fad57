#pragma once

#include <QString>

namespace hv {

struct RendezvousPoint;

// Texts that several screens show for a rendezvous point. A missing part counts as empty.
struct RendezvousPointExtension final {
    RendezvousPointExtension() = delete;

    // Prefecture, city and address run together, as an address is written.
    static QString fullAddress(const RendezvousPoint &point);
    // As 1234-12: the GPS number and the map page it is printed on.
    static QString gpsNumberAndMapPage(const RendezvousPoint &point);
};

} // namespace hv
