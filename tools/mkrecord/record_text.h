// record_text.h -- the text form of the truck racer's record streams ("D" objects), one item a
// line:
//   BEGIN_RECORD KEY           a record start ("NO_KEY" for a record without a key)
//   NAME str TEXT...           a string field (the rest of the line)
//   NAME one|one2 V            one 32-bit value (kind 1 or 2)
//   NAME two V V, NAME vec3 V V V, NAME mtx3 V x9, NAME mtx4 V x16
// A value with a '.' or an exponent is a float, else an integer (its low 32 bits). Blank lines
// and lines starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkrecord
{
using Bytes = std::vector<uint8_t>;

// The object's data: a word 0, the item count, the items. Empty with the reason in error.
Bytes Parse(const std::string& text, std::string* error);
} // namespace mkrecord
