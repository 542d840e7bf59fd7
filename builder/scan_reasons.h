// The words for why the object scan refused a file: one sentence for a
// person, one stable word for a program. Both come from the refusal that
// the scan filled in, never from reading the file again.
#pragma once

#include <string>

#include "object_scan.h"

// "record #3 at offset 120: its checksum does not hold (...)".
std::string describe_scan_refusal(const ScanRefusal& refusal);

// "checksum", "module_variant", ...: the refusal's reason.
const char* scan_reason_word(ScanReason reason);

// "unsupported", "pool_full", ...: the build's message that goes with a
// result.
const char* scan_result_word(ScanResult result);
