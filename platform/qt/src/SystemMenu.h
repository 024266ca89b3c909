// The dialog's own system menu. Linux window managers keep their window menu to themselves,
// so the dialog carries one of its own, opened by Alt+Space or a right click.
#pragma once

#include "framework/Types.h"

#include <string>
#include <vector>

namespace qtbackend {

struct SystemMenuItem {
    UINT flags;
    UINT id;
    std::string text;
};

struct SystemMenuData {
    std::vector<SystemMenuItem> items;
};

inline HMENU HmenuOf(SystemMenuData* data) {
    return reinterpret_cast<HMENU>(data);
}
inline SystemMenuData* MenuDataOf(HMENU hMenu) {
    return reinterpret_cast<SystemMenuData*>(hMenu);
}

} // namespace qtbackend
