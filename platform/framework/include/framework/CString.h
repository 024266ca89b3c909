// CString: the text type of the dialog code, a narrow string with printf-style formatting.
#pragma once

#include "framework/Types.h"

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {} // NOLINT: implicit as in the framework
    CString(std::string text) : m_text(std::move(text)) {}  // NOLINT

    // Formats in the manner of printf into the string, replacing what it held.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Loads a string of the string table; FALSE (and the string left empty) if there is none.
    BOOL LoadString(UINT nID);
    BOOL IsEmpty() const {
        return m_text.empty() ? TRUE : FALSE;
    }
    int GetLength() const {
        return static_cast<int>(m_text.size());
    }
    void Empty() {
        m_text.clear();
    }

    operator const char*() const {
        return m_text.c_str();
    } // NOLINT: as in the framework
    const char* GetString() const {
        return m_text.c_str();
    }
    const std::string& str() const {
        return m_text;
    }

    bool operator==(const CString& other) const {
        return m_text == other.m_text;
    }
    bool operator!=(const CString& other) const {
        return m_text != other.m_text;
    }

private:
    std::string m_text;
};
