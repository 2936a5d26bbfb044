// The generated tables behind isa.h (written by isagen at build time).
#pragma once
#include <cstddef>
#include <cstdint>

#include "isa.h"

struct IsaNameRef {
  const char *name;
  uint32_t row;
  uint8_t byas;  // 1: the row's Book E name, 0: its own name
};

extern const IsaRow isa_table[];
extern const size_t isa_table_count;
// Sorted by (byas, name), rows of one name in table order.
extern const IsaNameRef isa_names[];
extern const size_t isa_name_count;
// Rows that may match, per top six bits: 0-63 for 32-bit rows, 64-127 for 16-bit rows.
extern const uint32_t isa_bucket_start[129];
extern const uint32_t isa_bucket_rows[];
