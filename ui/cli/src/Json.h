// SPDX-License-Identifier: MIT
// One JSON object on one line, for scripts: string, number, flag and number-list fields.
#pragma once

#include <string>
#include <vector>

namespace cli {

class JsonObject {
public:
    JsonObject& Add(const std::string& key, const std::string& value);
    JsonObject& Add(const std::string& key, const char* value) {
        return Add(key, std::string(value));
    }
    JsonObject& Add(const std::string& key, long long value);
    JsonObject& Add(const std::string& key, bool value);
    JsonObject& Add(const std::string& key, const std::vector<unsigned>& values);
    std::string Text() const { return "{" + m_fields + "}"; }

private:
    void Key(const std::string& key);
    std::string m_fields;
};

std::string JsonString(const std::string& text);

} // namespace cli
