// The program's resources as data, one source for every window system: the two dialog
// templates, the string table and the icon images. Coordinates are in dialog units.
#pragma once

#include "framework/Types.h"

#include <cstddef>

namespace res {

struct DialogItem {
    const char* className; // "BUTTON", "STATIC", "EDIT" or "msctls_progress32"
    int id;
    const char* text;   // empty for none
    WORD textOrdinal;   // a resource ordinal in place of text (the icon of an SS_ICON), else 0
    short x, y, cx, cy; // dialog units
    DWORD style;
};

struct DialogTemplate {
    UINT id;
    short x, y, cx, cy; // dialog units
    DWORD style;
    DWORD exStyle;
    const char* caption;
    WORD pointSize;
    const char* typeface;
    BYTE charset;
    const DialogItem* items;
    std::size_t itemCount;
};

// The template with that id, or NULL.
const DialogTemplate* FindDialogTemplate(UINT id);

// The string table entry with that id, or NULL when there is none.
const char* FindString(UINT id);

// One image of the application icon, a PNG file.
struct IconImage {
    int size; // width and height in pixels
    const unsigned char* png;
    std::size_t pngSize;
};

// The images of icon IDI_MAIN, largest first; NULL for any other id.
const IconImage* FindIconImages(UINT id, std::size_t* pCount);

} // namespace res
