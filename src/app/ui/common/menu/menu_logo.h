#pragma once

class QLabel;

namespace hv {

// The product logo of the menus' headers, 32 px high; a tap on it does nothing.
[[nodiscard]] QLabel *menuLogo();

} // namespace hv
