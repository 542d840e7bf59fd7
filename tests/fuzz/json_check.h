// Whether a text is one JSON document (RFC 8259) and nothing else but a
// last newline, for the fuzz targets that run the JSON writers: every
// input must give a document that a reader takes.
#pragma once

#include <cstddef>
#include <string>

// Walks a text once from front to back by recursive descent, with at_ as the one position that all
// the methods share. value() picks a rule from the next byte and calls itself for nested elements,
// while document() demands that the walk end at the end of the text. A false return leaves at_
// wherever the walk stopped, so an object serves for one call of document(). The text is held by
// reference and must outlive the checker.
class JsonCheck {
public:
    explicit JsonCheck(const std::string& text) : text_(text) {}

    bool document()
    {
        // Spaces before the value are skipped, but not after it: "{}\n" passes, while "{} \n" and
        // "{}\n\n" fail.
        if (!value(0))
            return false;
        if (at_ < text_.size() && text_[at_] == '\n')
            ++at_;
        return at_ == text_.size();
    }

private:
    void spaces()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }

    bool take(char c)
    {
        spaces();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool word(const char* w)
    {
        // compare() throws if at_ is past the end, so at_ must never exceed the size. A text cut
        // to "tru" compares unequal and is refused.
        const std::string expected = w;
        if (text_.compare(at_, expected.size(), expected) != 0)
            return false;
        at_ += expected.size();
        return true;
    }

    static bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool string()
    {
        if (!take('"'))
            return false;
        while (at_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"')
                return true;
            // The writers escape every byte outside printable ASCII.
            if (c < 0x20 || c > 0x7e)
                return false;
            if (c != '\\')
                continue;
            if (at_ >= text_.size())
                return false;
            const char e = text_[at_++];
            if (e == 'u') {
                // The bound is tested before each read, and at_ moves on with each digit.
                for (int i = 0; i < 4; ++i)
                    if (at_ >= text_.size() || !is_hex(text_[at_++]))
                        return false;
            } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                // find() on a std::string doesn't match the closing null, so a backslash before a
                // zero byte is refused.
                return false;
            }
        }
        return false;
    }

    // Takes whole numbers only: in "1.5" it stops after the 1, and the caller then refuses the
    // point.
    bool number()
    {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9')
            return false;
        // A zero may not lead other digits: "0" and "-0" pass, "01" doesn't.
        if (text_[at_] == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' && text_[at_ + 1] <= '9')
            return false;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > start;
    }

    bool value(int depth)
    {
        // Bounds the recursion on any input: 65 nested arrays pass, the 66th is at depth 65 and
        // fails.
        if (depth > 64)
            return false;
        spaces();
        if (at_ >= text_.size())
            return false;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            if (take('}'))
                return true;
            do {
                // After a comma another key must come, so {"a":1,} fails when string() meets the
                // brace.
                if (!string() || !take(':') || !value(depth + 1))
                    return false;
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++at_;
            if (take(']'))
                return true;
            do {
                if (!value(depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        }
        if (c == '"')
            return string();
        if (c == 't')
            return word("true");
        if (c == 'f')
            return word("false");
        if (c == 'n')
            return word("null");
        return number();
    }

    const std::string& text_;
    size_t at_ = 0;
};

inline bool is_json_document(const std::string& text) { return JsonCheck(text).document(); }
