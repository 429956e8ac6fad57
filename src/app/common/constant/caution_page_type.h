#pragma once

namespace hv {

// Why the caution form opens: add at a point pressed on the map, or modify a caution from its marker.
enum class CautionPageType { add, modify };

} // namespace hv
