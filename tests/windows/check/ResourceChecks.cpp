// SPDX-License-Identifier: MIT
// The resources of the built executable, read from its file: the version block with its exact
// strings and the versions the build gave it, the icon group with its eleven images, the two
// dialogs byte for byte as the template data makes them, the string table and the manifest.
#include "Check.h"
#include "Checks.h"
#include "DialogTemplate.h"

#include <windows.h>

#include "device/Version.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "update/Payload.h"

#include <winver.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string VersionString(const std::vector<char>& block, const char* name) {
    const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(block.data(), path.c_str(), &value, &length) || length == 0)
        return "<missing>";
    return static_cast<const char*>(value);
}

// The four numbers of a dotted version, the missing ones 0.
std::vector<unsigned long> VersionNumbers(const std::string& dotted) {
    std::vector<unsigned long> numbers;
    std::size_t start = 0;
    while (start <= dotted.size() && numbers.size() < 4) {
        const std::size_t dot = std::min(dotted.find('.', start), dotted.size());
        numbers.push_back(std::stoul(dotted.substr(start, dot - start)));
        start = dot + 1;
    }
    numbers.resize(4, 0);
    return numbers;
}

void CheckVersionBlock(const char* exePath) {
    // The product version is the program's own, which the build takes from the project; the
    // file version is the program's and the release's together, in the one scheme that sorts
    // every newer release higher (cmake/VersionScheme.cmake).
    const std::string version = TARVEX_PROGRAM_VERSION;
    CHECK_EQ_TEXT(version, "0.1.2.3");
    const std::string fileVersion = TARVEX_WINDOWS_VERSION;
    const std::vector<unsigned long> numbers = VersionNumbers(version);
    const unsigned long versionMs = numbers[0] << 16 | numbers[1];
    const unsigned long versionLs = numbers[2] << 16 | numbers[3];
    const std::vector<unsigned long> fileNumbers = VersionNumbers(fileVersion);
    const unsigned long fileVersionMs = fileNumbers[0] << 16 | fileNumbers[1];
    const unsigned long fileVersionLs = fileNumbers[2] << 16 | fileNumbers[3];
    CHECK_EQ_NUM(fileNumbers[0], numbers[0]);
    CHECK_EQ_NUM(fileNumbers[1], numbers[1]);
    CHECK_EQ_NUM(fileNumbers[2], numbers[2] * 100 + numbers[3]);
    CHECK_EQ_NUM(fileNumbers[3], static_cast<unsigned long>(tarvex::FILE_VERSION));

    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(exePath, &handle);
    CHECK(size != 0);
    if (size == 0) return;
    std::vector<char> block(size);
    CHECK(::GetFileVersionInfoA(exePath, 0, size, block.data()));

    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT length = 0;
    CHECK(::VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&pFixed), &length));
    if (pFixed) {
        CHECK_EQ_NUM(pFixed->dwFileVersionMS, fileVersionMs);
        CHECK_EQ_NUM(pFixed->dwFileVersionLS, fileVersionLs);
        CHECK_EQ_NUM(pFixed->dwProductVersionMS, versionMs);
        CHECK_EQ_NUM(pFixed->dwProductVersionLS, versionLs);
        CHECK_EQ_NUM(pFixed->dwFileFlagsMask, 0x3Ful);
        CHECK_EQ_NUM(pFixed->dwFileFlags, 0ul);
        CHECK_EQ_NUM(pFixed->dwFileOS, static_cast<unsigned long>(VOS__WINDOWS32));
        CHECK_EQ_NUM(pFixed->dwFileType, static_cast<unsigned long>(VFT_APP));
        CHECK_EQ_NUM(pFixed->dwFileSubtype, 0ul);
        CHECK_EQ_NUM(pFixed->dwFileDateMS | pFixed->dwFileDateLS, 0ul);
    }
    // The release's version is the one the window shows.
    const std::string release = tarvex::FormatVersion(tarvex::FILE_VERSION);
    CHECK_EQ_TEXT(release, "V1.23");
    const struct {
        const char* name;
        std::string value;
    } STRINGS[] = {
        {"FileDescription", "Brenlo Tarvex Updater for Quindle MFC Application"},
        {"FileVersion", fileVersion},
        {"InternalName", "Brenlo Tarvex Updater for Quindle " + release},
        {"ProductName", "Brenlo Tarvex Updater for Quindle Application"},
        {"ProductVersion", version},
    };
    for (const auto& s : STRINGS)
        CHECK_EQ_TEXT(VersionString(block, s.name), s.value);

    WORD* pTranslation = nullptr;
    CHECK(::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                           reinterpret_cast<LPVOID*>(&pTranslation), &length));
    CHECK_EQ_NUM(length, 4u);
    if (pTranslation && length >= 4) {
        CHECK_EQ_NUM(pTranslation[0], 0x0409);
        CHECK_EQ_NUM(pTranslation[1], 1200);
    }
}

constexpr WORD ANY_LANGUAGE = 0xFFFF;

// One raw resource of the module, or an empty vector.
std::vector<BYTE> Resource(HMODULE hModule, LPCSTR type, LPCSTR name, WORD language) {
    HRSRC hInfo = language == ANY_LANGUAGE ? ::FindResourceA(hModule, name, type)
                                           : ::FindResourceExA(hModule, type, name, language);
    if (hInfo == nullptr) return {};
    const auto* p = static_cast<const BYTE*>(::LockResource(::LoadResource(hModule, hInfo)));
    return p ? std::vector<BYTE>(p, p + ::SizeofResource(hModule, hInfo)) : std::vector<BYTE>();
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)

void CheckIconGroup(HMODULE hModule) {
    const WORD chinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    const std::vector<BYTE> group = Resource(hModule, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */,
                                             MAKEINTRESOURCEA(IDI_MAIN), chinesePrc);
    CHECK(group.size() >= 6);
    if (group.size() < 6) return;
    const WORD count = static_cast<WORD>(group[4] | (group[5] << 8));
    const struct {
        BYTE size;
        WORD bitCount;
    } EXPECTED[] = {{0, 32}, {48, 32}, {32, 32}, {16, 32}, {0, 32}, {48, 8},
                    {32, 8}, {16, 8},  {48, 4},  {32, 4},  {16, 4}};
    CHECK_EQ_NUM(count, 11);
    if (count != 11 || group.size() < 6 + 11 * sizeof(GroupIconEntry)) return;
    std::vector<std::vector<BYTE>> images;
    for (int i = 0; i < 11; ++i) {
        GroupIconEntry e;
        std::memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
        CHECK_EQ_NUM(e.width, EXPECTED[i].size);
        CHECK_EQ_NUM(e.height, EXPECTED[i].size);
        CHECK_EQ_NUM(e.bitCount, EXPECTED[i].bitCount);
        CHECK_EQ_NUM(e.colorCount, EXPECTED[i].bitCount == 4 ? 16 : 0);
        images.push_back(Resource(hModule, MAKEINTRESOURCEA(3) /* RT_ICON */,
                                  MAKEINTRESOURCEA(e.id), chinesePrc));
        CHECK_EQ_NUM(images.back().size(), e.bytesInRes);
    }
    static const BYTE PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    CHECK(images[0].size() > 8 && std::memcmp(images[0].data(), PNG_SIGNATURE, 8) == 0);
    CHECK(images[4] == images[0]);
    CHECK(images[1].size() > 8 && std::memcmp(images[1].data(), PNG_SIGNATURE, 8) != 0);
}

// The template as the resource compiler writes it: a class that is not predefined goes by its
// name in capitals (the system matches class names without regard to case).
std::vector<std::uint8_t> AsCompiled(const res::DialogTemplate& layout) {
    std::vector<std::string> classNames;
    for (std::size_t i = 0; i < layout.itemCount; ++i) {
        std::string name = layout.items[i].className;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
        classNames.push_back(name);
    }
    std::vector<res::DialogItem> items(layout.items, layout.items + layout.itemCount);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].className = classNames[i].c_str();
    res::DialogTemplate compiled = layout;
    compiled.items = items.data();
    return check::BuildDialogTemplate(compiled);
}

// Each dialog resource is the template data's, header and every item, in English (United
// States): the resource compiler wrote it from the script generated from that data.
void CheckDialogs(HMODULE hModule) {
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    for (unsigned id : {IDD_ABOUT, IDD_MAIN}) {
        const res::DialogTemplate* layout = res::FindDialogTemplate(id);
        CHECK(layout != nullptr);
        if (layout == nullptr) continue;
        const std::vector<BYTE> resource =
            Resource(hModule, MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(id), english);
        const std::vector<std::uint8_t> expected = AsCompiled(*layout);
        const auto differ =
            std::mismatch(resource.begin(), resource.end(), expected.begin(), expected.end());
        const std::size_t at = static_cast<std::size_t>(differ.first - resource.begin());
        std::printf("dialog %u: %zu bytes, the template data's %zu, the same up to byte %zu\n", id,
                    resource.size(), expected.size(), at);
        CHECK_EQ_NUM(resource.size(), expected.size());
        CHECK_EQ_NUM(at, expected.size());
    }
}

void CheckStringsAndManifest(HMODULE hModule) {
    char text[64] = {};
    CHECK_EQ_NUM(::LoadStringA(hModule, IDS_ABOUT, text, sizeof text), 7);
    CHECK_EQ_TEXT(std::string(text), "&About.");
    // The same text as the string table of res/ gives the other window.
    CHECK_EQ_TEXT(std::string(text), std::string(res::FindString(IDS_ABOUT)));
    const std::vector<BYTE> manifest = Resource(hModule, MAKEINTRESOURCEA(24) /* RT_MANIFEST */,
                                                MAKEINTRESOURCEA(1), ANY_LANGUAGE);
    const std::string xml(manifest.begin(), manifest.end());
    CHECK(xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") !=
          std::string::npos);
    CHECK(xml.find("<dpiAware") != std::string::npos);
    CHECK(xml.find("name=\"Brenlo.Tarvex.Updater\" version=\"" +
                   std::string(TARVEX_PROGRAM_VERSION) + "\"") != std::string::npos);
}

} // namespace

void CheckResources(const char* exePath) {
    CheckVersionBlock(exePath);
    HMODULE hModule = ::LoadLibraryExA(exePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    CHECK(hModule != nullptr);
    if (hModule == nullptr) return;
    CheckIconGroup(hModule);
    CheckDialogs(hModule);
    CheckStringsAndManifest(hModule);
    ::FreeLibrary(hModule);
}
