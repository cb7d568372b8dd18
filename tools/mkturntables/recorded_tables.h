// recorded_tables.h -- the turning tables mkturntables recorded at build time (its generated
// source defines them): a truck type's table object as words, or null outside 0-15.
#pragma once

#include <cstdint>

namespace turnrec
{
const uint32_t* RecordedTable(int truck, uint32_t* words);
} // namespace turnrec
