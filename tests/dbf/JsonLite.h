// A small JSON reader for the expected-value dumps of the shared sample
// tables: objects keep their key order, numbers keep their text.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A parsed JSON value. Only the fields that match kind carry data: b for Bool, text for Number and
// String, items for Array, members for Object. A default-built value is Null.
struct TJson {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool b = false;
    std::string text;  // number text or string value
    std::vector<TJson> items;
    // Members stay in the order they were read, and a repeated key is kept twice.
    std::vector<std::pair<std::string, TJson>> members;

    // Linear search that returns the first member with this key, so with repeated keys the earlier
    // one wins. It returns nullptr for a missing key or a non-object, since those have no members.
    const TJson* Find(const std::string& key) const {
        for (const auto& m : members)
            if (m.first == key) return &m.second;
        return nullptr;
    }
    // Decided from the number's text alone: "-12" counts as an integer, while "3.0" and "1e3" do
    // not.
    bool IsInteger() const { return kind == Number && text.find_first_of(".eE") == std::string::npos; }
};

class TJsonParser {
public:
    // Reads exactly one value and allows only whitespace after it. Running out of input inside a
    // value throws std::out_of_range from s.at rather than the runtime_error used for other
    // failures.
    static TJson Parse(const std::string& s) {
        TJsonParser p(s);
        TJson v = p.Value();
        p.Skip();
        if (p.i != s.size()) throw std::runtime_error("JSON: trailing text");
        return v;
    }

private:
    explicit TJsonParser(const std::string& s) : s(s) {}
    // Holds a reference, so the parser must not outlive the string; Parse keeps both in one scope.
    const std::string& s;
    size_t i = 0;

    void Skip() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    void Expect(char c) {
        Skip();
        if (i >= s.size() || s[i] != c) throw std::runtime_error(std::string("JSON: expected ") + c);
        ++i;
    }
    // Encodes a code point in 1 to 4 UTF-8 bytes. For example, 0xE9 gives 0xC0|(0xE9>>6) = 0xC3
    // and 0x80|(0xE9&0x3F) = 0xA9.
    static void Utf8(unsigned cp, std::string& out) {
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    // Reads four hex digits, most significant first. The |0x20 folds 'A'-'F' to lowercase, so
    // "00E9" and "00e9" both give 0xE9.
    unsigned Hex4() {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s.at(i++);
            v = v * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return v;
    }
    std::string Str() {
        Expect('"');
        std::string out;
        while (true) {
            const char c = s.at(i++);
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = s.at(i++);
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    unsigned cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                        i += 2;
                        const unsigned lo = Hex4();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    Utf8(cp, out);
                    break;
                }
                // Every other escape, such as \" or \\, stands for the character after the
                // backslash.
                default: out += e;
            }
        }
        return out;
    }
    // Chooses the kind from the first character that is not a blank.
    TJson Value() {
        Skip();
        TJson v;
        const char c = s.at(i);
        if (c == '{') {
            v.kind = TJson::Object;
            ++i;
            Skip();
            if (s.at(i) == '}') {
                ++i;
                return v;
            }
            while (true) {
                std::string k = Str();
                Expect(':');
                // The key is read before the value, and both are appended in input order.
                v.members.emplace_back(std::move(k), Value());
                Skip();
                if (s.at(i) == ',') {
                    ++i;
                    continue;
                }
                Expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = TJson::Array;
            ++i;
            Skip();
            if (s.at(i) == ']') {
                ++i;
                return v;
            }
            while (true) {
                v.items.push_back(Value());
                Skip();
                if (s.at(i) == ',') {
                    ++i;
                    continue;
                }
                Expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = TJson::String;
            v.text = Str();
            return v;
        }
        // Literals are matched by prefix only; compare() with a count past the end simply fails to
        // match.
        if (s.compare(i, 4, "true") == 0) {
            i += 4;
            v.kind = TJson::Bool;
            v.b = true;
            return v;
        }
        if (s.compare(i, 5, "false") == 0) {
            i += 5;
            v.kind = TJson::Bool;
            return v;
        }
        if (s.compare(i, 4, "null") == 0) {
            i += 4;
            return v;
        }
        // A number is the longest run of digits, signs, '.', 'e' and 'E', kept as text so integer
        // comparisons do not go through double.
        const size_t st = i;
        while (i < s.size() && (isdigit((unsigned char)s[i]) || s[i] == '-' || s[i] == '+' || s[i] == '.' ||
                                s[i] == 'e' || s[i] == 'E'))
            ++i;
        if (st == i) throw std::runtime_error("JSON: unexpected character");
        v.kind = TJson::Number;
        v.text = s.substr(st, i - st);
        return v;
    }
};
