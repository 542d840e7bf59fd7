// Makes the benchmark's inputs, deterministically:
//
//   bench_inputs object FILE BYTES
//       one object file of about BYTES bytes: mostly full 255-byte records,
//       with a share of export, module header and source records
//   bench_inputs set DIR COUNT BYTES_EACH SYMBOLS
//       COUNT object files DIR/m000.obj ... of about BYTES_EACH bytes each,
//       SYMBOLS export symbols spread over them
//   bench_inputs tiny-object FILE BYTES
//   bench_inputs tiny-set DIR COUNT BYTES_EACH SYMBOLS
//       the same, but for a module header, a source and the export records
//       all records of 2 bytes (a type byte and a length byte that is its
//       own checksum): the most records that a byte count can hold
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t rng_state = 12345;
uint8_t next_byte()
{
    rng_state = rng_state * 1103515245u + 12345u;
    return static_cast<uint8_t>(rng_state >> 16);
}

struct Writer {
    FILE* file;
    long long written = 0;
};

void put_record(Writer& w, uint8_t type, const std::vector<uint8_t>& body)
{
    uint8_t record[256];
    record[0] = type;
    record[1] = static_cast<uint8_t>(body.size() + 3);
    memcpy(record + 2, body.data(), body.size());
    unsigned sum = 0;
    for (size_t i = 0; i < body.size() + 2; ++i) sum += record[i];
    record[body.size() + 2] = static_cast<uint8_t>(0xFF - (sum & 0xFF));
    if (fwrite(record, 1, body.size() + 3, w.file) != body.size() + 3) {
        perror("bench_inputs");
        exit(1);
    }
    w.written += static_cast<long long>(body.size() + 3);
}

void put_text(std::vector<uint8_t>& body, const std::string& text, bool counted)
{
    if (counted) body.push_back(static_cast<uint8_t>(text.size()));
    body.insert(body.end(), text.begin(), text.end());
}

void put_module_header(Writer& w, const std::string& name, int n)
{
    static const uint8_t variants[] = {0x20, 0xA0, 0xB0, 0xC0};
    static const int name_offsets[] = {38, 34, 30, 30};
    const int v = n % 4;
    std::vector<uint8_t> body;
    body.push_back(variants[v]);
    put_text(body, "201203154512", false);
    while (static_cast<int>(body.size()) + 2 < name_offsets[v]) body.push_back(0);
    put_text(body, name, true);
    put_text(body, "ENV=ROM", true);
    put_record(w, static_cast<uint8_t>(n % 2 ? 0x84 : 0x83), body);
}

void put_source(Writer& w, int n)
{
    std::vector<uint8_t> body(7, 0);
    put_text(body, "source_" + std::to_string(n) + ".c", true);
    put_text(body, "ccx 3.02", true);
    put_text(body, "201203154510", false);
    put_record(w, 0x86, body);
}

void put_exports(Writer& w, const std::vector<std::string>& names)
{
    std::vector<uint8_t> body;
    int kind = 0;
    for (const std::string& name : names) {
        const uint8_t kinds[] = {0x00, 0x20, 0x40};
        const uint8_t k = kinds[kind++ % 3];
        const size_t entry_size = (k == 0x40 ? 9 : 8) + name.size();
        if (body.size() + entry_size > 252) {
            put_record(w, 0x14, body);
            body.clear();
        }
        body.push_back(0);
        body.push_back(0);
        body.push_back(k);
        for (int i = 0; i < (k == 0x40 ? 5 : 4); ++i) body.push_back(next_byte());
        put_text(body, name, true);
    }
    if (!body.empty()) put_record(w, 0x94, body);
}

// The data records of the run: full ones, or the shortest there are.
bool tiny_records = false;

void put_data(Writer& w, size_t body_size)
{
    if (tiny_records) {
        // Type 0xFD: 0xFD + 2 adds up to 0xFF.
        static const uint8_t tiny[2] = {0xFD, 0x02};
        for (size_t i = 0; i + 1 < body_size + 3; i += 2) {
            if (fwrite(tiny, 1, 2, w.file) != 2) {
                perror("bench_inputs");
                exit(1);
            }
            w.written += 2;
        }
        return;
    }
    std::vector<uint8_t> body(body_size);
    for (uint8_t& b : body) b = next_byte();
    put_record(w, 0x06, body);
}

FILE* create(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        exit(1);
    }
    setvbuf(f, nullptr, _IOFBF, 1 << 16);
    return f;
}

void finish(Writer& w, const std::string& path)
{
    if (fclose(w.file) != 0) {
        perror(path.c_str());
        exit(1);
    }
}

void make_object(const std::string& path, long long bytes)
{
    Writer w{create(path)};
    for (int n = 0; w.written < bytes; ++n) {
        if (n % 50 == 0) {
            put_module_header(w, "BENCH" + std::to_string(n), n / 50);
        } else if (n % 30 == 0 && !tiny_records) {
            put_source(w, n);
        } else if (n % 20 == 0 && !tiny_records) {
            std::vector<std::string> names;
            for (int i = 0; i < 12; ++i) names.push_back("sym_" + std::to_string(n) + "_" + std::to_string(i));
            put_exports(w, names);
        } else {
            put_data(w, 252);
        }
    }
    finish(w, path);
}

void make_set(const std::string& dir, int count, long long bytes_each, int symbols)
{
    int symbol = 0;
    for (int m = 0; m < count; ++m) {
        char name[64];
        snprintf(name, sizeof name, "%s/m%03d.obj", dir.c_str(), m);
        Writer w{create(name)};
        // Module names in an order unlike the file order, so the sort works.
        put_module_header(w, "MOD" + std::to_string((m * 37) % count + 1000), m);
        put_source(w, m);
        const int share = symbols / count + (m < symbols % count ? 1 : 0);
        std::vector<std::string> names;
        for (int i = 0; i < share; ++i, ++symbol)
            names.push_back("fn_" + std::to_string((symbol * 7919) % 100003) + "_" + std::to_string(m));
        put_exports(w, names);
        while (w.written + 255 <= bytes_each) put_data(w, 252);
        finish(w, name);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && strncmp(argv[1], "tiny-", 5) == 0) {
        tiny_records = true;
        argv[1] += 5;
    }
    if (argc == 4 && strcmp(argv[1], "object") == 0) {
        make_object(argv[2], atoll(argv[3]));
        return 0;
    }
    if (argc == 6 && strcmp(argv[1], "set") == 0) {
        make_set(argv[2], atoi(argv[3]), atoll(argv[4]), atoi(argv[5]));
        return 0;
    }
    fprintf(stderr, "usage: bench_inputs [tiny-]object FILE BYTES | [tiny-]set DIR COUNT BYTES_EACH SYMBOLS\n");
    return 2;
}
