// The run of orvex: banner, the names from the command line or a subcommand
// file, the scans, the ordering, the three temporary files and the library
// file. The only place of the builder that prints a message and decides the
// exit status.
#pragma once

void print_usage();

// Returns the exit status: 0 after a complete run, 1 after any message.
int run_builder(int argc, char** argv);
