// SPDX-License-Identifier: MIT
// The program's resources as data, one source for every window system: the two dialog
// templates, the string table and the icon images. Coordinates are in dialog units; styles
// are the Windows style bits, which the Win32 window passes on as they are and the Qt window
// reads through the names in res::style.
#pragma once

#include <cstddef>
#include <cstdint>

namespace res {

namespace style {
constexpr std::uint32_t Popup = 0x80000000u;
constexpr std::uint32_t Child = 0x40000000u;
constexpr std::uint32_t Visible = 0x10000000u;
constexpr std::uint32_t Disabled = 0x08000000u;
constexpr std::uint32_t Caption = 0x00C00000u;
constexpr std::uint32_t Border = 0x00800000u;
constexpr std::uint32_t SysMenu = 0x00080000u;
constexpr std::uint32_t Group = 0x00020000u;
constexpr std::uint32_t MinimizeBox = 0x00020000u; // on a top-level window
constexpr std::uint32_t TabStop = 0x00010000u;
constexpr std::uint32_t ExAppWindow = 0x00040000u;
constexpr std::uint32_t DsSetFont = 0x40;
constexpr std::uint32_t DsModalFrame = 0x80;
constexpr std::uint32_t BsPushButton = 0x0;
constexpr std::uint32_t BsDefPushButton = 0x1;
constexpr std::uint32_t BsGroupBox = 0x7;
constexpr std::uint32_t BsTypeMask = 0xF;
constexpr std::uint32_t SsLeft = 0x0;
constexpr std::uint32_t SsIcon = 0x3;
constexpr std::uint32_t SsTypeMask = 0x1F;
constexpr std::uint32_t EsLeft = 0x0;
constexpr std::uint32_t EsCenter = 0x1;
constexpr std::uint32_t EsAlignMask = 0x3;
constexpr std::uint32_t EsAutoHScroll = 0x80;
constexpr std::uint32_t EsReadOnly = 0x800;
constexpr std::uint32_t PbsSmooth = 0x1;
} // namespace style

constexpr std::uint8_t ANSI_CHARSET_ID = 0;
constexpr std::uint8_t DEFAULT_CHARSET_ID = 1;

struct DialogItem {
    const char* className; // "BUTTON", "STATIC", "EDIT" or "msctls_progress32"
    int id;
    const char* text; // empty for none
    std::uint16_t
        textOrdinal;    // a resource ordinal in place of text (the icon of an SS_ICON), else 0
    short x, y, cx, cy; // dialog units
    std::uint32_t style;
};

struct DialogTemplate {
    unsigned id;
    short x, y, cx, cy; // dialog units
    std::uint32_t style;
    std::uint32_t exStyle;
    const char* caption;
    std::uint16_t pointSize;
    const char* typeface;
    std::uint8_t charset;
    const DialogItem* items;
    std::size_t itemCount;
};

// The template with that id, or NULL.
const DialogTemplate* FindDialogTemplate(unsigned id);

// The ordinal that stands for a predefined window class ("BUTTON", "EDIT", "STATIC", ...) in a
// compiled template, as the resource compiler writes it; 0 for any other class.
std::uint16_t ClassOrdinal(const char* className);

// The string table entry with that id, or NULL when there is none.
const char* FindString(unsigned id);

// One image of the application icon, a PNG file.
struct IconImage {
    int size; // width and height in pixels
    const unsigned char* png;
    std::size_t pngSize;
};

// The images of icon IDI_MAIN, largest first; NULL for any other id.
const IconImage* FindIconImages(unsigned id, std::size_t* pCount);

} // namespace res
