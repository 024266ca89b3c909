// SPDX-License-Identifier: MIT
#include "Json.h"

#include <cstdio>

namespace cli {

// Builds JSON text piece by piece: each Add goes through Key, which puts the comma and quoted name
// into one growing string, and then appends its value. Text closes the braces around a copy, so
// more fields can still follow. Keys are not checked for duplicates.
std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and
            // be escaped here, instead of passing through unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

void JsonObject::Key(const std::string& key) {
    if (!m_fields.empty()) m_fields += ",";
    m_fields += JsonString(key) + ":";
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& value) {
    Key(key);
    m_fields += JsonString(value);
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, long long value) {
    Key(key);
    m_fields += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, bool value) {
    Key(key);
    m_fields += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, const std::vector<unsigned>& values) {
    Key(key);
    m_fields += "[";
    // The values 3 and 7 give [3,7]; an empty list gives [].
    for (std::size_t i = 0; i < values.size(); ++i)
        m_fields += (i ? "," : "") + std::to_string(values[i]);
    m_fields += "]";
    return *this;
}

} // namespace cli
