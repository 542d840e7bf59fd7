// mkobj: builds a binary file from a short text description of its records,
// so that fixtures and samples stay readable and a case can say exactly
// which byte is wrong.
//
//   # a comment, to the end of the line
//   14: 00 00 00 00 00 00 00 #"abc"    a record of type 0x14; its length byte
//                                      and checksum byte are computed
//   86 sum=00: ...                     the checksum byte given instead
//   14 len=20: ...                     the length byte given instead
//   14 nosum: ...                      no checksum byte (the length counts it)
//   raw: 00*213 "text"                 bytes as they stand, no framing
//
// Items: HH (a hex byte), "text" (C escapes \t \n \r \0 \\ \" \xHH),
// #"text" (a length byte, then the text); any item may be followed by *N
// to repeat it N times.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the text description into bytes in one pass, a line at a time. main gathers each line and
// gives it to parse_line, which drops the comment, splits the rest at the first colon and has
// parse_items turn the right side into bytes. Those bytes go straight into the output for raw, or
// through append_record, which adds the type, length and checksum. Everything collects in a single
// vector that is written only after the last line has parsed, so a mistake in the description ends
// the program with status 2 before the output file is opened.
[[noreturn]] void fail(int line, const std::string& why)
{
    fprintf(stderr, "mkobj: line %d: %s\n", line, why.c_str());
    exit(2);
}

// Takes either case and gives -1 for anything else, which parse_hex_byte tests for. The casts to
// unsigned char matter because tolower is undefined for a negative char.
int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Exactly two digits are needed: "1F" gives 1 * 16 + 15 = 31, while "F" and "01F" are refused. The
// caller can rely on a result from 0 to 255.
int parse_hex_byte(const std::string& word, int line)
{
    if (word.size() != 2 || hex_value(word[0]) < 0 || hex_value(word[1]) < 0)
        fail(line, "not a hex byte: " + word);
    return hex_value(word[0]) * 16 + hex_value(word[1]);
}

// Reads a quoted text starting at text[pos] == '"'; leaves pos after it.
std::vector<uint8_t> parse_quoted(const std::string& text, size_t& pos, int line)
{
    std::vector<uint8_t> out;
    ++pos;
    while (pos < text.size() && text[pos] != '"') {
        char c = text[pos++];
        if (c != '\\') {
            out.push_back(static_cast<uint8_t>(c));
            continue;
        }
        if (pos >= text.size()) fail(line, "escape at end of line");
        char e = text[pos++];
        switch (e) {
        case 't': out.push_back('\t'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case '0': out.push_back(0); break;
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'x':
            // Both digits must be on the line before substr takes them; a closing quote among them
            // is refused by parse_hex_byte.
            if (pos + 2 > text.size()) fail(line, "short \\x escape");
            out.push_back(static_cast<uint8_t>(parse_hex_byte(text.substr(pos, 2), line)));
            pos += 2;
            break;
        default: fail(line, std::string("unknown escape \\") + e);
        }
    }
    // The loop also ends when the text runs out, and only a closing quote leaves pos inside it.
    if (pos >= text.size()) fail(line, "unterminated text");
    ++pos;
    return out;
}

std::vector<uint8_t> parse_items(const std::string& text, int line)
{
    std::vector<uint8_t> out;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos >= text.size()) break;
        std::vector<uint8_t> item;
        if (text[pos] == '"') {
            item = parse_quoted(text, pos, line);
        } else if (text[pos] == '#' && pos + 1 < text.size() && text[pos + 1] == '"') {
            ++pos;
            std::vector<uint8_t> body = parse_quoted(text, pos, line);
            if (body.size() > 255) fail(line, "counted text longer than 255 bytes");
            item.push_back(static_cast<uint8_t>(body.size()));
            item.insert(item.end(), body.begin(), body.end());
        } else {
            // The whole run of hex digits is taken as one word, so "0102" is an error and not two
            // bytes. A character that starts no item gives an empty word, which fails too, so the
            // loop can't stall.
            size_t end = pos;
            while (end < text.size() && isxdigit(static_cast<unsigned char>(text[end]))) ++end;
            item.push_back(static_cast<uint8_t>(parse_hex_byte(text.substr(pos, end - pos), line)));
            pos = end;
        }
        // The count covers the whole item, length byte included: #"ab"*2 gives 02 61 62 02 61 62,
        // and *0 drops the item. The star must follow the item directly, since after a space it
        // would be read as a new item.
        long repeat = 1;
        if (pos < text.size() && text[pos] == '*') {
            char* end = nullptr;
            repeat = strtol(text.c_str() + pos + 1, &end, 10);
            if (end == text.c_str() + pos + 1 || repeat < 0) fail(line, "bad repeat count");
            pos = static_cast<size_t>(end - text.c_str());
        }
        for (long i = 0; i < repeat; ++i) out.insert(out.end(), item.begin(), item.end());
    }
    return out;
}

struct RecordOptions {
    // -1 lies outside the range of a byte, so len=00 and sum=00 still count as given.
    int length = -1;    // -1: computed
    int checksum = -1;  // -1: computed
    bool no_checksum = false;
};

void append_record(std::vector<uint8_t>& file, int type, const RecordOptions& options,
                   const std::vector<uint8_t>& body, int line)
{
    // The 3 stands for the type, length and checksum bytes, and stays 3 under nosum. A computed
    // length therefore allows at most 252 bytes of body.
    const size_t natural_length = body.size() + 3;
    if (options.length < 0 && natural_length > 255)
        fail(line, "record longer than 255 bytes; give len= to force it");
    std::vector<uint8_t> record;
    record.push_back(static_cast<uint8_t>(type));
    record.push_back(static_cast<uint8_t>(options.length >= 0 ? options.length : natural_length));
    record.insert(record.end(), body.begin(), body.end());
    if (!options.no_checksum) {
        unsigned sum = 0;
        for (uint8_t b : record) sum += b;
        // The whole record then adds up to 0xFF in its low byte. For 14: 00*7 #"abc" the length is
        // 11 + 3 = 0x0E, the sum so far is 0x14B, and the checksum is 0xFF - 0x4B = 0xB4. A length
        // forced with len= is part of the sum.
        record.push_back(options.checksum >= 0 ? static_cast<uint8_t>(options.checksum)
                                               : static_cast<uint8_t>(0xFF - (sum & 0xFF)));
    }
    file.insert(file.end(), record.begin(), record.end());
}

void parse_line(std::vector<uint8_t>& file, std::string text, int line)
{
    // Strip a comment: a '#' that does not open a counted text and is not
    // inside quotes.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the escaped character, so that \" doesn't count as the end of the quotes.
        if (text[i] == '\\' && quoted) { ++i; continue; }
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && text[i] == '#' && !(i + 1 < text.size() && text[i + 1] == '"')) {
            text.resize(i);
            break;
        }
    }
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        // Blank lines and lines with only a comment add nothing.
        for (char c : text)
            if (!isspace(static_cast<unsigned char>(c))) fail(line, "missing ':'");
        return;
    }
    std::string head = text.substr(0, colon);
    std::vector<uint8_t> body = parse_items(text.substr(colon + 1), line);

    std::vector<std::string> words;
    for (size_t pos = 0; pos < head.size();) {
        while (pos < head.size() && isspace(static_cast<unsigned char>(head[pos]))) ++pos;
        size_t end = pos;
        while (end < head.size() && !isspace(static_cast<unsigned char>(head[end]))) ++end;
        if (end > pos) words.push_back(head.substr(pos, end - pos));
        pos = end;
    }
    if (words.empty()) fail(line, "missing record type");
    if (words[0] == "raw") {
        if (words.size() != 1) fail(line, "raw takes no options");
        file.insert(file.end(), body.begin(), body.end());
        return;
    }
    int type = parse_hex_byte(words[0], line);
    RecordOptions options;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.rfind("len=", 0) == 0) options.length = parse_hex_byte(w.substr(4), line);
        else if (w.rfind("sum=", 0) == 0) options.checksum = parse_hex_byte(w.substr(4), line);
        else if (w == "nosum") options.no_checksum = true;
        else fail(line, "unknown option " + w);
    }
    append_record(file, type, options, body, line);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: mkobj description output\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "mkobj: can't open %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> file;
    std::string text;
    int line = 0;
    // c is an int so that a byte 0xFF in the description stays distinct from EOF.
    for (int c; (c = fgetc(in)) != EOF;) {
        if (c == '\n') {
            parse_line(file, text, ++line);
            text.clear();
        } else {
            text.push_back(static_cast<char>(c));
        }
    }
    // The last line may lack its newline.
    if (!text.empty()) parse_line(file, text, ++line);
    fclose(in);

    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "mkobj: can't create %s\n", argv[2]);
        return 2;
    }
    // fclose is checked as well, because buffered bytes may reach the disk only then.
    if (fwrite(file.data(), 1, file.size(), out) != file.size() || fclose(out) != 0) {
        fprintf(stderr, "mkobj: can't write %s\n", argv[2]);
        return 2;
    }
    return 0;
}
