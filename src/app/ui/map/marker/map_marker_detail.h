#pragma once

class QWidget;

namespace hv {

class ProviderContainer;
struct Caution;
struct RendezvousPoint;

// Open the detail of a tapped marker over the map without a barrier (route "NonBarrierOverlayRoute"), so
// the map beside it stays usable; a detail already open over the map gives way to the new one. `map` is a
// widget of the map page, which finds the navigator. MapMainMarkersNotifier's tap rule has set the selection
// and the check flags before the marker layer calls these.
void showRendezvousPointDetail(QWidget *map, ProviderContainer &container, const RendezvousPoint &point);
// The caution detail's edit and delete run the caution pull when their dialogs report a change.
void showCautionDetail(QWidget *map, ProviderContainer &container, const Caution &caution);

} // namespace hv
