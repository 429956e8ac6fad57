#pragma once

#include "demo_data.h"

namespace hv::test {

// The development server's demo accounts, one per role (devserver/README.md lists them).
enum class DemoRole { general, cs, dataAdministrator, systemAdministrator };

// The account of that role as the development server knows it: company, user ID, password and role code.
// The passwords are the server's own development data and are read from it, never written in a test.
[[nodiscard]] dev::DemoUser demoUser(DemoRole role);

} // namespace hv::test
