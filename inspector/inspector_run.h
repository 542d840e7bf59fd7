// The inspector's run: banner, command line, the file's name and size, and
// the record loop with its BLOCK lines, check sum lines, dumps and views.
#pragma once

#include <cstdio>

#include "object_record.h"
#include "report_output.h"
#include "report_text.h"

// The BLOCK lines alone: for a record that could not be read whole.
void put_record_block_lines(ReportText& text, long long block_number, const ObjectRecord& record);
// A whole record's report: its BLOCK lines, check sum line, dump and view.
void put_record_report(ReportText& text, long long block_number, const ObjectRecord& record, bool checksum_ok,
                       ContentShown shown);

// The record loop over an open stream, from the "OBJ file" line to the end:
// returns the exit status (0 at the end of the data; 1 for a cut-short
// record or a report that could not be written). Never ends the process.
int inspect_records(FILE* in, const char* file_name, FILE* out);
// The same with the size line's number given.
int inspect_records_of_size(FILE* in, const char* file_name, long long size, FILE* out);

// "Sivrak" on standard output, then the banner's body on standard error:
// the start of every run but --help and --version, before the command line
// is looked at.
void print_sivrak_title();

// sivrak -: the object file on standard input.
int run_sivrak_stdin();

// A report of the records of `in`, named `file_name`, with `size` for its
// size: the text one (inspect_records_of_size) or the JSON one.
using RecordReport = int (*)(FILE* in, const char* file_name, long long size, FILE* out);
// The report of the object file on standard input, named "-", on standard
// output (without the title); returns the exit status.
int inspect_standard_input(RecordReport report);

// The whole program; returns its exit status.
int run_sivrak(int argc, char** argv);

// "usage: sivrak filename" on standard error.
void print_sivrak_usage();
