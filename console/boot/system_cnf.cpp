// system_cnf.cpp -- the BOOT2 line of SYSTEM.CNF.
#include "console/boot/system_cnf.h"

namespace console
{
std::string ParseBoot2(const std::string& text)
{
  auto trim = [](const std::string& s)
  {
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  size_t pos = 0;
  while (pos < text.size())
  {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    if (trim(line.substr(0, eq)) == "BOOT2")
      return trim(line.substr(eq + 1));
  }
  return "";
}
} // namespace console
