// The program's icons as Qt icons, built once from the embedded images.
#pragma once

#include <QIcon>

namespace qtbackend {

// The size of the system's large icon (SM_CXICON, SM_CYICON).
constexpr int SYSTEM_ICON_SIZE = 32;

// The icon with that resource id, or NULL; it lives until the application object goes.
const QIcon* IconFor(unsigned id);

} // namespace qtbackend
