// xmap.h -- the crash screen's map ("KESH.XMA") from the linker's map of the program: a line
// "# .main", then one CRLF line per function of the output section ".text" in address order,
// "  START   SIZE .text NAME (OBJECT)" with the start in columns 2-9, the size in 13-20 (eight
// hexadecimal digits each) and the name from column 28. A function's size runs to the next
// function of its input section, or to that section's end; an input section without functions
// gets a line of its own named by its object.
#pragma once

#include <string>

namespace xmap
{
std::string FromLinkMap(const std::string& linkMap);
} // namespace xmap
