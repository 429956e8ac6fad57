/*
 * Builds one route table for the gateway and one for the authorization server, handing an empty
 * table and the shared state to the functions that add the endpoints. The state must outlive both
 * tables.
 */
#include "server_routes.h"

namespace hv::dev {

RouteTable gatewayRoutes(ServerState &state)
{
    RouteTable table;
    // The functions share one signature, so the list deduces to function pointers; a gateway
    // resource is served only if named here.
    for (const auto add : {
             addVersionRoutes,
             addTileRoutes,
             addDownloadRoutes,
             addAccountRoutes,
             addAccountLinkRoutes,
             addAccountAttributeRoutes,
             addLocationRoutes,
             addLocationGroupRoutes,
             addRendezvousPointRoutes,
             addCautionRoutes,
             addFlightMemoRoutes,
             addAddressRoutes,
             addFireHeadquartersRoutes,
         }) {
        add(table, state);
    }
    return table;
}

RouteTable authServerRoutes(ServerState &state)
{
    RouteTable table;
    addTokenRoutes(table, state);
    return table;
}

} // namespace hv::dev
