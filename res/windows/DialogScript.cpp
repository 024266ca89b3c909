// SPDX-License-Identifier: MIT
// Writes the two dialog templates of res/ as the resource script's DIALOGEX statements, so that
// the executable carries IDD_ABOUT and IDD_MAIN as dialog resources made from the one template
// data the other window uses too, and the same data as JSON for the checks of the built file.
// Built and run on the build machine, whatever the target.
// usage: tarvex-dialog-script DIALOGS.rc DIALOGS.json
#include "res/Resource.h"
#include "res/Templates.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A string as the resource compiler reads it: a quote is doubled, and the script is UTF-8.
std::string RcText(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p)
        out += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    return out + "\"";
}

// A string as JSON has it; the texts are printable, so only quotes and backslashes matter.
std::string JsonText(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out + "\"";
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

void WriteScript(std::ostream& rc, const res::DialogTemplate& t) {
    rc << t.id << " DIALOGEX " << t.x << ", " << t.y << ", " << t.cx << ", " << t.cy << "\n"
       << "STYLE " << Hex(t.style) << "\n"
       << "EXSTYLE " << Hex(t.exStyle) << "\n"
       << "CAPTION " << RcText(t.caption) << "\n"
       << "FONT " << t.pointSize << ", " << RcText(t.typeface) << ", 400, 0, "
       << static_cast<unsigned>(t.charset) << "\n"
       << "BEGIN\n";
    for (std::size_t i = 0; i < t.itemCount; ++i) {
        const res::DialogItem& item = t.items[i];
        // An ordinal in place of the text (the icon of an SS_ICON) is written as a number.
        const std::string text =
            item.textOrdinal != 0 ? std::to_string(item.textOrdinal) : RcText(item.text);
        // A predefined class by its ordinal, as a compiled template has it; by name, the
        // resource compiler would write the name.
        const std::uint16_t ordinal = res::ClassOrdinal(item.className);
        const std::string className = ordinal != 0 ? Hex16(ordinal) : RcText(item.className);
        rc << "    CONTROL " << text << ", " << item.id << ", " << className << ", "
           << Hex(item.style) << ", " << item.x << ", " << item.y << ", " << item.cx << ", "
           << item.cy << (ordinal != 0 ? std::string(" // ") + item.className : "") << "\n";
    }
    rc << "END\n\n";
}

void WriteJson(std::ostream& json, const res::DialogTemplate& t, bool last) {
    json << "  {\"id\": " << t.id << ", \"rect\": [" << t.x << ", " << t.y << ", " << t.cx << ", "
         << t.cy << "], \"style\": " << t.style << ", \"exStyle\": " << t.exStyle
         << ", \"caption\": " << JsonText(t.caption) << ", \"pointSize\": " << t.pointSize
         << ", \"typeface\": " << JsonText(t.typeface)
         << ", \"charset\": " << static_cast<unsigned>(t.charset) << ", \"items\": [\n";
    for (std::size_t i = 0; i < t.itemCount; ++i) {
        const res::DialogItem& item = t.items[i];
        json << "    {\"class\": " << JsonText(item.className) << ", \"id\": " << item.id
             << ", \"text\": " << JsonText(item.text) << ", \"textOrdinal\": " << item.textOrdinal
             << ", \"rect\": [" << item.x << ", " << item.y << ", " << item.cx << ", " << item.cy
             << "], \"style\": " << item.style << "}" << (i + 1 < t.itemCount ? ",\n" : "\n");
    }
    json << "  ]}" << (last ? "\n" : ",\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIALOGS.rc DIALOGS.json\n", argv[0]);
        return 2;
    }
    std::ofstream rc(argv[1], std::ios::binary);
    std::ofstream json(argv[2], std::ios::binary);
    rc << "// Generated from the template data in res/ (res/windows/DialogScript.cpp).\n"
       << "#pragma code_page(65001)\n"
       << "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\n";
    json << "[\n";
    const unsigned IDS[] = {IDD_ABOUT, IDD_MAIN};
    for (unsigned id : IDS) {
        const res::DialogTemplate* t = res::FindDialogTemplate(id);
        if (t == nullptr) {
            std::fprintf(stderr, "no template %u in res/\n", id);
            return 1;
        }
        WriteScript(rc, *t);
        WriteJson(json, *t, id == IDS[1]);
    }
    json << "]\n";
    rc.close();
    json.close();
    return rc && json ? 0 : 1;
}
