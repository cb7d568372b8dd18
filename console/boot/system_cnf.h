// system_cnf.h -- the disc's SYSTEM.CNF: the program its BOOT2 line names.
#pragma once

#include <string>

namespace console
{
// The value of the first "BOOT2 = cdrom0:\\NAME;1" line of the text (blanks around the key and
// the value trimmed), or empty when there is none.
std::string ParseBoot2(const std::string& text);
} // namespace console
