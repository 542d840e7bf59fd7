// The inspector's record loop, dumps and views over arbitrary bytes; the
// report goes to a sink. The exit status must agree with a walk of the
// bytes done here: 1 exactly when a record is cut short. The JSON report
// of the same bytes must be a JSON document with one record object per
// whole record, and end with the same status.
#include <string>

#include <unistd.h>

#include "fuzz_support.h"
#include "inspector_run.h"
#include "json_check.h"
#include "record_json.h"

namespace {

struct Walk {
    int status;
    size_t whole_records;
};

Walk expected_walk(const uint8_t* data, size_t size)
{
    Walk walk{0, 0};
    size_t at = 0;
    while (size - at >= 2) {
        const size_t length = data[at + 1];
        if (length < 2 || length > size - at) {
            walk.status = 1;
            break;
        }
        at += length;
        ++walk.whole_records;
    }
    return walk;
}

size_t count_of(const std::string& text, const char* piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FILE* sink = fopen("/dev/null", "w");
    FUZZ_CHECK(sink != nullptr);
    const Walk walk = expected_walk(data, size);

    FILE* in = open_bytes(data, size);
    FUZZ_CHECK(in != nullptr);
    const int status = inspect_records(in, "fuzz.obj", sink);
    fclose(in);
    FUZZ_CHECK(status == walk.status);

    // A file, not a memory stream: the run's end asks for the open file
    // behind its output.
    static FILE* out = tmpfile();
    FUZZ_CHECK(out != nullptr);
    rewind(out);
    FUZZ_CHECK(ftruncate(fileno(out), 0) == 0);
    in = open_bytes(data, size);
    FUZZ_CHECK(in != nullptr);
    const int json_status = inspect_records_json(in, "fuzz.obj", static_cast<long long>(size), out);
    fclose(in);
    FUZZ_CHECK(json_status == walk.status);
    std::string text(static_cast<size_t>(ftell(out)), '\0');
    rewind(out);
    FUZZ_CHECK(fread(&text[0], 1, text.size(), out) == text.size());
    FUZZ_CHECK(is_json_document(text));
    FUZZ_CHECK(text.rfind("{\"format\": 1, \"tool\": \"sivrak\", \"mode\": \"records\", ", 0) == 0);
    // A record's object, and nothing else, begins with its number.
    FUZZ_CHECK(count_of(text, "{\"number\": ") == walk.whole_records);
    FUZZ_CHECK(count_of(text, walk.status == 0 ? "\"reason\": \"end_of_data\"" : "\"reason\": \"record_cut_short\"") ==
               1);
    return 0;
}
