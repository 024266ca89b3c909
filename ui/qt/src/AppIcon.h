// SPDX-License-Identifier: MIT
// The application icon, built from the images embedded in res/.
#pragma once

#include <QIcon>

namespace uiqt {

// The size of an icon control in a dialog, as the system's large icon.
constexpr int DIALOG_ICON_SIZE = 32;

// The icon with that resource id at every size the resources hold; a null icon for an id
// without images.
QIcon ResourceIcon(unsigned id);

} // namespace uiqt
