/*
 * Builds small object files in memory, runs the scanner over them and checks the result code
 * together with what the scan leaves in the global builder tables. The input goes through
 * scan_bytes, which wraps the bytes in a stream and scans them into one row of module_table;
 * symbol_table, symbol_count and pool_fill are then read directly. Since these tables are shared
 * by all scans of the process, the fixture resets them before each test, while a test that scans
 * several files relies on their state carrying over.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "builder_tables.h"
#include "object_bytes.h"
#include "object_scan.h"
#include "test_support.h"

namespace {

// -1 when the bytes could not be put into a stream.
int scan_bytes(int32_t index, const Bytes& bytes)
{
    FILE* stream = stream_over(bytes);
    // ASSERT_NE would not compile here, because it returns without a value from a function that
    // returns int. The failure is recorded and the check below leaves the function.
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr)
        return -1;
    const ScanResult result = scan_object_stream(index, "x.obj", stream);
    // The scan leaves the stream open, so closing it is the caller's job.
    fclose(stream);
    return result;
}

class ObjectScan : public ::testing::Test {
protected:
    void SetUp() override { reset_builder_tables(); }
};

struct RefusalCase {
    const char* what;
    Bytes file;
    ScanResult expected;
};

// GoogleTest finds this by the argument's namespace and prints the case's text; without it a
// failing case would show up as a dump of the struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

// Cuts the body before the record is built around it, so that the record is short but complete in
// itself. The cases below show the layout: the name length byte is at body offset 28 and the name
// starts at 29. "MOD" therefore needs 29 + 3 = 32 bytes; with 31 its last letter would be taken
// from the checksum byte.
Bytes header_cut_to(const std::string& name, size_t body_size)
{
    Bytes body = module_header_body(name);
    body.resize(body_size);
    return record(0x83, body);
}

// Spoils the checksum of a finished record, which is its last byte. The bytes must not be empty,
// as back() has no meaning then.
Bytes with_last_byte(Bytes bytes, uint8_t value)
{
    bytes.back() = value;
    return bytes;
}

// Stands above the cases that use it, since objects of one source file are initialized from top to
// bottom. Its symbol name takes 2 pool bytes, the letter and a zero, which later tests count on.
const Bytes good_exports = export_record({"f"});

// Deriving from ObjectScan gives every case the table reset; all of them scan into row 0.
class ScanRefusal : public ObjectScan, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ScanRefusal, GivesItsResultCode)
{
    EXPECT_EQ(scan_bytes(0, GetParam().file), GetParam().expected) << GetParam().what;
}

// The length byte counts the whole record: in the case cut short, 0x05 promises five bytes and
// four are there. One byte left after the last record is tolerated, but two are read as a type and
// a length, here 9, which the file cannot fill. The module name cases stand on both sides of the
// accepted range, 0x20 to 0x7E. In the last case the length 0x03 asks for three letters while the
// body holds two, so the third would be the checksum.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanRefusal,
    ::testing::Values(
        RefusalCase{"empty file", {}, SCAN_NO_EXPORTS},
        RefusalCase{"header only", module_header("M"), SCAN_NO_EXPORTS},
        RefusalCase{"export record without entries", module_header("M") + record(0x14, {}), SCAN_NO_EXPORTS},
        RefusalCase{"exports but no module header", good_exports, SCAN_UNSUPPORTED},
        RefusalCase{"exports before the header are fine", good_exports + module_header("M"), SCAN_OK},
        RefusalCase{"one stray byte", module_header("M") + good_exports + Bytes{0x55}, SCAN_OK},
        RefusalCase{"two stray bytes", module_header("M") + good_exports + Bytes{0x55, 0x09}, SCAN_UNSUPPORTED},
        RefusalCase{"length byte 0", module_header("M") + good_exports + Bytes{0x06, 0x00, 0xF9}, SCAN_UNSUPPORTED},
        RefusalCase{"length byte 1", module_header("M") + good_exports + Bytes{0x06, 0x01, 0xF8}, SCAN_UNSUPPORTED},
        RefusalCase{"cut short by one byte", module_header("M") + Bytes{0x14, 0x05, 0x00, 0x00}, SCAN_UNSUPPORTED},
        RefusalCase{"wrong checksum of an ignored type",
                    module_header("M") + good_exports + with_last_byte(record(0x06, {1, 2, 3}), 0x00),
                    SCAN_UNSUPPORTED},
        RefusalCase{"variant 0x00", record(0x83, module_header_body("M", 0x00)) + good_exports, SCAN_UNSUPPORTED},
        RefusalCase{"variant outside the table", record(0x84, module_header_body("M", 0x55)) + good_exports,
                    SCAN_UNSUPPORTED},
        RefusalCase{"variants 0x20, 0xA0, 0xC0",
                    record(0x83, module_header_body("A", 0x20)) + record(0x84, module_header_body("B", 0xA0)) +
                        record(0x83, module_header_body("C", 0xC0)) + good_exports,
                    SCAN_OK},
        RefusalCase{"module name with a tab", module_header("a\tb") + good_exports, SCAN_UNSUPPORTED},
        RefusalCase{"module name with 0x7F", module_header("a\x7f") + good_exports, SCAN_UNSUPPORTED},
        RefusalCase{"module name with 0x80", module_header("\x80") + good_exports, SCAN_UNSUPPORTED},
        RefusalCase{"module name of space and tilde", module_header(" ~") + good_exports, SCAN_OK},
        RefusalCase{"entry kind outside the table after a stored entry",
                    module_header("M") + record(0x94, export_entry("ok") + export_entry("no", 0x10)),
                    SCAN_UNSUPPORTED},
        // Bytes that the scan takes must lie before the checksum byte.
        RefusalCase{"header record without a variant byte", record(0x83, {}) + good_exports, SCAN_UNSUPPORTED},
        RefusalCase{"header record ending before the name length byte", header_cut_to("M", 28) + good_exports,
                    SCAN_UNSUPPORTED},
        RefusalCase{"module name running into the checksum byte", header_cut_to("MOD", 31) + good_exports,
                    SCAN_UNSUPPORTED},
        RefusalCase{"module name ending right before the checksum byte", header_cut_to("MOD", 32) + good_exports,
                    SCAN_OK},
        RefusalCase{"export entry without a kind byte", module_header("M") + record(0x14, {0x00, 0x00}),
                    SCAN_UNSUPPORTED},
        RefusalCase{"export entry without a name length byte",
                    module_header("M") + record(0x14, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
                    SCAN_UNSUPPORTED},
        RefusalCase{"symbol name running into the checksum byte",
                    module_header("M") + record(0x14, {0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0x03, 'a', 'b'}),
                    SCAN_UNSUPPORTED}));

TEST_F(ObjectScan, TakesNameSymbolsAndSize)
{
    const Bytes file = module_header("UART") + record(0x86, {1, 2, 3}) +
                       record(0x94, export_entry("init", 0x20) + export_entry("putc", 0x40)) +
                       export_record({"getc"});
    // The new symbols must go behind the seven rows counted here, to 7, 8 and 9, and row 3 must
    // remember 7 as its start.
    symbol_count = 7;  // as after earlier files
    ASSERT_EQ(scan_bytes(3, file), SCAN_OK);
    const ModuleEntry& m = module_table[3];
    EXPECT_STREQ(m.path, "x.obj");
    EXPECT_STREQ(m.name, "UART");
    EXPECT_EQ(m.first_symbol, 7);
    EXPECT_EQ(m.export_count, 3);
    EXPECT_EQ(m.byte_size, static_cast<int32_t>(file.size()));
    EXPECT_EQ(symbol_count, 10);
    EXPECT_STREQ(symbol_table[7].name, "init");
    EXPECT_STREQ(symbol_table[8].name, "putc");
    EXPECT_STREQ(symbol_table[9].name, "getc");
    // UART, init, putc and getc take four letters and a zero each, 20 bytes; the 0x86 record takes
    // none.
    EXPECT_EQ(pool_fill, 5 + 5 + 5 + 5);
}

// A read that fails is no end of the file: a file whose bytes cannot be
// read is refused, not taken for a shorter one (here, no file at all).
TEST_F(ObjectScan, FailedReadIsRefusedAsAFileThatCannotBeRead)
{
    const PrivateFolder folder;
    const std::string path = folder.file("x.obj");
    ASSERT_TRUE(write_file_bytes(path, module_header("M") + good_exports));
    // Append mode opens the file for writing without emptying it, so its bytes are still there
    // when the read fails.
    FILE* write_only = fopen(path.c_str(), "ab");
    ASSERT_NE(write_only, nullptr);
    {
        // Where the C library reads nothing from a write-only stream without
        // an error (Windows), no read can be made to fail here.
        char byte;
        const bool refused = fread(&byte, 1, 1, write_only) == 0 && ferror(write_only);
        // The probe has set the stream's error flag. It must be cleared, or the scan could seem to
        // notice a failed read of its own when it only saw the old flag.
        clearerr(write_only);
        if (!refused) {
            fclose(write_only);
            GTEST_SKIP() << "a read of a write-only stream does not fail here";
        }
    }
    EXPECT_EQ(scan_object_stream(0, "x.obj", write_only), SCAN_CANNOT_OPEN);
    fclose(write_only);
    EXPECT_EQ(::scan_refusal.reason, REASON_READ_FAILED);
    EXPECT_NE(::scan_refusal.system_error, 0);
}

TEST_F(ObjectScan, StrayByteIsNotCounted)
{
    const Bytes file = module_header("M") + good_exports;
    ASSERT_EQ(scan_bytes(0, file + Bytes{0xAA}), SCAN_OK);
    EXPECT_EQ(module_table[0].byte_size, static_cast<int32_t>(file.size()));
}

TEST_F(ObjectScan, EmptyModuleNameIsStored)
{
    ASSERT_EQ(scan_bytes(0, module_header("") + good_exports), SCAN_OK);
    ASSERT_NE(module_table[0].name, nullptr);
    EXPECT_STREQ(module_table[0].name, "");
    // The empty name still takes its zero byte, then "f" takes 2.
    EXPECT_EQ(pool_fill, 1 + 2);
}

TEST_F(ObjectScan, SecondHeaderNameStaysAndBothTakePool)
{
    ASSERT_EQ(scan_bytes(0, module_header("FIRST") + good_exports + module_header("SECOND")), SCAN_OK);
    EXPECT_STREQ(module_table[0].name, "SECOND");
    // FIRST takes 6 bytes, "f" 2 and SECOND 7. The space of the replaced name is not given back.
    EXPECT_EQ(pool_fill, 6 + 2 + 7);
}

TEST_F(ObjectScan, ZeroByteEndsSymbolNameButPoolGrowsByAll)
{
    // The explicit length 5 keeps the inner zero; a string made from the literal alone would end
    // after "ab".
    ASSERT_EQ(scan_bytes(0, module_header("M") + export_record({std::string("ab\0cd", 5)})), SCAN_OK);
    EXPECT_STREQ(symbol_table[0].name, "ab");
    EXPECT_EQ(pool_fill, 2 + 6);
    // The pool moves on by 5 + 1 bytes for this name, yet "cd" is not copied: behind "ab" there
    // are just zeros.
    EXPECT_EQ(memcmp(symbol_table[0].name, "ab\0\0\0\0", 6), 0);
}

TEST_F(ObjectScan, SymbolLimitHoldsAcrossFiles)
{
    // 1999 symbols over four files, then one more in a fifth.
    int next = 0;
    for (int file = 0; file < 4; ++file) {
        std::vector<std::string> names;
        // Three files of 500 names and one of 499 make 1999, so the fourth file's symbols start at
        // 1500.
        for (int i = 0; i < (file < 3 ? 500 : 499); ++i) names.push_back("s" + std::to_string(next++));
        ASSERT_EQ(scan_bytes(file, object_module("M" + std::to_string(file), names)), SCAN_OK) << file;
    }
    EXPECT_EQ(symbol_count, 1999);
    EXPECT_EQ(module_table[3].first_symbol, 1500);
    // The 2000th symbol is refused, and the count stays where it was.
    EXPECT_EQ(scan_bytes(4, object_module("M4", {"one_more"})), SCAN_TOO_MANY_SYMBOLS);
    EXPECT_EQ(symbol_count, 1999);
}

struct PoolCase {
    const char* what;
    bool module_name;  // else a symbol name
    int32_t room;      // pool bytes left before the name of 10 bytes is taken
    int32_t symbols_before;
    ScanResult expected;
};

void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.what; }

class PoolBound : public ObjectScan, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(PoolBound, RefusesWhatDoesNotFit)
{
    const PoolCase& c = GetParam();
    // The module and symbol names that the case does not test take no pool.
    const Bytes header = module_header(c.module_name ? "ten_bytes!" : "");
    // The name that is not under test is empty, not left out: the file still needs both a header
    // and an export entry to scan as SCAN_OK.
    const Bytes exports = export_record({c.module_name ? "" : "ten_bytes!"});
    // A module name is taken after the export record, a symbol name after
    // the header, so the name under test meets exactly the given room.
    const Bytes file = c.module_name ? exports + header : header + exports;
    symbol_count = c.symbols_before;
    // With room 11 the fill starts 12 bytes before the end. The empty name takes one, and the ten
    // letters with their zero meet exactly 11.
    pool_fill = string_pool_size - c.room - 1;  // the other name's zero byte comes first
    EXPECT_EQ(scan_bytes(0, file), c.expected) << c.what;
}

// The two kinds of name have different bounds. A ten-letter name needs 11 bytes; a module name may
// use up the pool to its end, while a symbol name is refused unless one more byte stays free, so
// it needs 12. The last two cases fix the order of the tests: at 1999 symbols both limits can
// apply, and with room 11 the full pool is reported, not the symbol count.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoolBound,
    ::testing::Values(PoolCase{"module name ending at the pool's last byte", true, 11, 0, SCAN_OK},
                      PoolCase{"module name one byte over", true, 10, 0, SCAN_POOL_FULL},
                      PoolCase{"symbol name that would end at the last byte", false, 11, 0, SCAN_POOL_FULL},
                      PoolCase{"symbol name with a byte to spare", false, 12, 0, SCAN_OK},
                      PoolCase{"pool test before count test", false, 11, 1999, SCAN_POOL_FULL},
                      PoolCase{"count test when the name fits", false, 12, 1999, SCAN_TOO_MANY_SYMBOLS}));

TEST_F(ObjectScan, ModuleNameFillsPoolToItsLastByte)
{
    pool_fill = string_pool_size - 1 - 11;  // the empty symbol name, then 10 bytes and a zero
    ASSERT_EQ(scan_bytes(0, export_record({""}) + module_header("ten_bytes!")), SCAN_OK);
    // PoolBound checks the result code alone; here the fill itself must reach the pool's size.
    EXPECT_EQ(pool_fill, string_pool_size);
}

TEST_F(ObjectScan, FileThatDoesNotOpen)
{
    const PrivateFolder folder;
    const std::string missing = folder.file("missing/x.obj");
    EXPECT_EQ(scan_object(0, missing.c_str()), SCAN_CANNOT_OPEN);
    // A failed open must leave the row untouched, so the null path from the reset is still there.
    EXPECT_EQ(module_table[0].path, nullptr);
    // A folder opens with fopen, but is no file to read.
    const std::string folder_name = folder.path().string();
    EXPECT_EQ(scan_object(0, folder_name.c_str()), SCAN_CANNOT_OPEN);
    EXPECT_EQ(module_table[0].path, nullptr);
}

}  // namespace
