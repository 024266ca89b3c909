// SPDX-License-Identifier: MIT
// Layout of an extended template: a header (version 1, signature 0xFFFF, help id, extended
// style, style, item count, position and size, menu, class, caption, then the font because the
// template has DS_SETFONT), then each item DWORD-aligned (help id, extended style, style,
// position and size, a 32-bit id, class, text, size of creation data). Strings are UTF-16 and
// zero-terminated; a class or text may instead be 0xFFFF followed by an ordinal.
#include "DialogTemplate.h"

#include "win32/Utf8.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <utility>

namespace check {
namespace {

constexpr std::uint16_t FONT_WEIGHT_NORMAL = 400;
constexpr std::uint32_t SET_FONT = 0x40; // DS_SETFONT: the header carries the font

class TemplateWriter {
public:
    std::vector<std::uint8_t> bytes;

    void Word(std::uint16_t value) { Append(&value, sizeof value); }
    void Dword(std::uint32_t value) { Append(&value, sizeof value); }
    void Short(std::int16_t value) { Append(&value, sizeof value); }
    void Byte(std::uint8_t value) { bytes.push_back(value); }
    void Text(const char* text) {
        for (char16_t unit : Utf8ToUtf16(text))
            Word(static_cast<std::uint16_t>(unit));
        Word(0);
    }
    void Ordinal(std::uint16_t ordinal) {
        Word(0xFFFF);
        Word(ordinal);
    }
    void AlignToDword() {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }

private:
    // The templates are little-endian, as is every processor Windows runs this program on.
    void Append(const void* value, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(value);
        bytes.insert(bytes.end(), p, p + size);
    }
};

void WriteItem(TemplateWriter& out, const res::DialogItem& item) {
    out.AlignToDword();
    out.Dword(0); // help id
    out.Dword(0); // extended style
    out.Dword(item.style);
    out.Short(item.x);
    out.Short(item.y);
    out.Short(item.cx);
    out.Short(item.cy);
    out.Dword(static_cast<std::uint32_t>(item.id)); // IDC_STATIC (-1) as 0xFFFFFFFF
    if (const std::uint16_t ordinal = res::ClassOrdinal(item.className))
        out.Ordinal(ordinal);
    else
        out.Text(item.className);
    if (item.textOrdinal != 0)
        out.Ordinal(item.textOrdinal);
    else
        out.Text(item.text);
    out.Word(0); // no creation data
}

} // namespace

std::vector<std::uint8_t> BuildDialogTemplate(const res::DialogTemplate& dialog) {
    TemplateWriter out;
    out.Word(1);      // template version
    out.Word(0xFFFF); // extended template
    out.Dword(0);     // help id
    out.Dword(dialog.exStyle);
    out.Dword(dialog.style);
    out.Word(static_cast<std::uint16_t>(dialog.itemCount));
    out.Short(dialog.x);
    out.Short(dialog.y);
    out.Short(dialog.cx);
    out.Short(dialog.cy);
    out.Word(0); // no menu
    out.Word(0); // the default dialog class
    out.Text(dialog.caption);
    if ((dialog.style & SET_FONT) != 0) {
        out.Word(dialog.pointSize);
        out.Word(FONT_WEIGHT_NORMAL);
        out.Byte(0); // not italic
        out.Byte(dialog.charset);
        out.Text(dialog.typeface);
    }
    for (std::size_t i = 0; i < dialog.itemCount; ++i)
        WriteItem(out, dialog.items[i]);
    return std::move(out.bytes);
}

std::u16string Utf8ToUtf16(const char* text) {
    const std::wstring wide = ui_win32::Widen(text ? text : "");
    return std::u16string(wide.begin(), wide.end());
}

} // namespace check
