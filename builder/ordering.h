// Name order of the modules and the symbols, kept in module_order and
// symbol_order; the table entries themselves never move.
#pragma once

// Byte by byte as unsigned values; a name that begins a longer one is smaller.
int compare_names(const char* a, const char* b);

// Needs module_count set and every module named.
void order_modules();

// Needs order_modules first: it also gives every symbol the position of its
// module in module_order.
void order_symbols();
