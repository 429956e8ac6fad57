#pragma once

#include "route_table.h"
#include "server_state.h"

namespace hv::dev {

// The gateway's endpoints: the REST resources, the version check, the map tiles and the downloads.
[[nodiscard]] RouteTable gatewayRoutes(ServerState &state);
// The authorization server's endpoints.
[[nodiscard]] RouteTable authServerRoutes(ServerState &state);

// Each resource adds its endpoints from its own file under routes/. The handlers keep a reference to state.
void addAccountRoutes(RouteTable &table, ServerState &state);
void addAccountLinkRoutes(RouteTable &table, ServerState &state);
void addAccountAttributeRoutes(RouteTable &table, ServerState &state);
void addLocationRoutes(RouteTable &table, ServerState &state);
void addLocationGroupRoutes(RouteTable &table, ServerState &state);
void addRendezvousPointRoutes(RouteTable &table, ServerState &state);
void addCautionRoutes(RouteTable &table, ServerState &state);
void addFlightMemoRoutes(RouteTable &table, ServerState &state);
void addAddressRoutes(RouteTable &table, ServerState &state);
void addFireHeadquartersRoutes(RouteTable &table, ServerState &state);
void addVersionRoutes(RouteTable &table, ServerState &state);
void addTileRoutes(RouteTable &table, ServerState &state);
void addDownloadRoutes(RouteTable &table, ServerState &state);
void addTokenRoutes(RouteTable &table, ServerState &state);

} // namespace hv::dev
