// The inspector's record loop, dumps and views over arbitrary bytes; the
// report goes to a sink. The exit status must agree with a walk of the
// bytes done here: 1 exactly when a record is cut short.
#include "fuzz_support.h"
#include "inspector_run.h"

namespace {

int expected_status(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (size - at >= 2) {
        const size_t length = data[at + 1];
        if (length < 2 || length > size - at) return 1;
        at += length;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FILE* sink = fopen("/dev/null", "w");
    FUZZ_CHECK(sink != nullptr);
    FILE* in = open_bytes(data, size);
    FUZZ_CHECK(in != nullptr);
    const int status = inspect_records(in, "fuzz.obj", sink);
    fclose(in);
    FUZZ_CHECK(status == expected_status(data, size));
    return 0;
}
