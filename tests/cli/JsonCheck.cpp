// SPDX-License-Identifier: MIT
#include "JsonCheck.h"

#include <cctype>

namespace clitest {
namespace {

// Parses one flat JSON object strictly and gives its fields back as text, or nothing at the first
// departure from the form. Object drives the parse; String, Number, Word and Value each read from
// the shared position m_pos and move it forward, so a Reader serves for one parse. White space
// between tokens is refused. Values may be strings, whole numbers, true, false or arrays of whole
// numbers, and since they are kept as text, 5 and "5" look alike to the caller.
class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) {}

    std::optional<JsonFields> Object() {
        JsonFields fields;
        if (!Take('{')) return std::nullopt;
        if (Take('}')) return End(fields);
        do {
            std::string key, value;
            // The order of the chain is the grammar. After a comma a key must follow, so {"a":1,}
            // fails here.
            if (!String(&key) || !Take(':') || !Value(&value)) return std::nullopt;
            if (fields.count(key)) return std::nullopt; // a key twice
            fields[key] = value;
        } while (Take(','));
        if (!Take('}')) return std::nullopt;
        return End(fields);
    }

private:
    // Anything left after the closing brace is an error, even a newline.
    std::optional<JsonFields> End(const JsonFields& fields) {
        return m_pos == m_text.size() ? std::optional<JsonFields>(fields) : std::nullopt;
    }
    bool Take(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool String(std::string* value) {
        if (!Take('"')) return false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') return true;
            // The cast matters where char is signed: bytes of UTF-8 text would be negative and be
            // taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                *value += c;
                continue;
            }
            // A backslash as the very last character has nothing to escape.
            if (m_pos >= m_text.size()) return false;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
                *value += '"';
                break;
            case '\\':
                *value += '\\';
                break;
            case '/':
                *value += '/';
                break;
            case 'n':
                *value += '\n';
                break;
            case 'r':
                *value += '\r';
                break;
            case 't':
                *value += '\t';
                break;
            default:
                return false;
            }
        }
        return false;
    }
    bool Number(std::string* value) {
        const std::size_t start = m_pos;
        // The minus is optional, so the result is not looked at.
        Take('-');
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        *value = m_text.substr(start, m_pos - start);
        // A fraction is not read: 1.5 gives "1", and the caller then fails on the dot.
        return !value->empty() && *value != "-";
    }
    bool Word(const char* word, std::string* value) {
        const std::string w(word);
        // Near the end of the text compare sees fewer characters and reports a difference, so a
        // cut-off word fails.
        if (m_text.compare(m_pos, w.size(), w) != 0) return false;
        m_pos += w.size();
        *value = w;
        return true;
    }
    bool Value(std::string* value) {
        if (m_pos >= m_text.size()) return false;
        const char c = m_text[m_pos];
        if (c == '"') return String(value);
        if (c == 't') return Word("true", value);
        if (c == 'f') return Word("false", value);
        if (c == '[') {
            *value = "[";
            ++m_pos;
            if (Take(']')) return (*value += "]"), true;
            do {
                std::string n;
                // Array elements can only be numbers; a string or a nested array ends the parse.
                if (!Number(&n)) return false;
                *value += (value->size() > 1 ? "," : "") + n;
            } while (Take(','));
            *value += "]";
            return Take(']');
        }
        // Whatever is left must be a number, so null and nested objects fail here.
        return Number(value);
    }

    // A reference, so the text must outlive the Reader.
    const std::string& m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<JsonFields> ParseJsonObject(const std::string& text) {
    return Reader(text).Object();
}

} // namespace clitest
