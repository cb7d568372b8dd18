// physdata_builder.cpp -- text to physics data objects, and the built-in records as text.
#include "tools/mkphysdata/physdata_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "boat/sim/physdata.h"

namespace physbuild
{
namespace
{
const PhysDataDefaults* FindCraft(const std::string& craft)
{
  for (const PhysDataDefaults& d : physdata_Defaults)
    if (strcasecmp(d.name, craft.c_str()) == 0)
      return &d;
  return nullptr;
}

std::string Trim(const std::string& s)
{
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos)
    return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

void Put32(r2build::Bytes* out, uint32_t v)
{
  for (int k = 0; k < 4; ++k)
    out->push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void PutText(r2build::Bytes* out, const std::string& s)
{
  out->insert(out->end(), s.begin(), s.end());
  out->push_back(0);
}
} // namespace

bool ParseText(const std::string& text, std::vector<File>* out, std::string* error)
{
  std::istringstream in(text);
  std::string line;
  int number = 0;
  int difficulty = 0;
  File* current = nullptr;
  while (std::getline(in, line))
  {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#')
      continue;
    const size_t space = line.find_first_of(" \t");
    const std::string keyword = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : Trim(line.substr(space));
    const auto fail = [&](const std::string& why)
    {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (keyword == "DIFFICULTY")
    {
      if (value.size() != 1 || value[0] < '0' || value[0] > '9')
        return fail("DIFFICULTY takes one digit");
      difficulty = value[0] - '0';
      continue;
    }
    Item item;
    item.keyword = keyword;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    {
      item.type = 0;
      item.text = value.substr(1, value.size() - 2);
    }
    else
    {
      char* end = nullptr;
      item.number = std::strtof(value.c_str(), &end);
      if (value.empty() || *end)
        return fail("value of " + keyword + " is neither a number nor quoted");
    }
    if (keyword == "SELECT_BOAT" && item.type == 0)
    {
      const PhysDataDefaults* craft = FindCraft(item.text);
      if (!craft)
        return fail("no craft named " + item.text);
      std::string name = craft->dataFileName;
      name.back() = static_cast<char>('0' + difficulty);
      current = nullptr;
      for (File& f : *out)
        if (f.objectName == name)
          current = &f;
      if (!current)
      {
        out->push_back(File{name, {}});
        current = &out->back();
      }
    }
    if (!current)
      return fail(keyword + " before any SELECT_BOAT");
    current->items.push_back(item);
  }
  return true;
}

r2build::Bytes Encode(const File& file, const Damage& damage)
{
  r2build::Bytes out;
  Put32(&out, static_cast<uint32_t>(damage.format));
  Put32(&out, static_cast<uint32_t>(file.items.size()) + damage.extraCount);
  for (const Item& item : file.items)
  {
    PutText(&out, item.keyword);
    out.push_back(static_cast<uint8_t>(item.type));
    if (item.type == 0)
      PutText(&out, item.text);
    else if (item.type == 1)
    {
      uint32_t bits;
      std::memcpy(&bits, &item.number, 4);
      Put32(&out, bits);
    }
  }
  const size_t cut = damage.truncate < out.size() ? damage.truncate : out.size();
  out.erase(out.end() - static_cast<std::ptrdiff_t>(cut), out.end());
  // World-file entries are whole words.
  while (out.size() % 4)
    out.push_back(0);
  return out;
}

std::vector<r2build::Entry> Entries(const std::vector<File>& files, const Damage& damage)
{
  std::vector<r2build::Entry> entries;
  for (const File& f : files)
  {
    r2build::Entry e;
    e.name = f.objectName;
    e.data = Encode(f, damage);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string DumpRecord(const std::string& craft)
{
  const PhysDataDefaults* d = FindCraft(craft);
  if (!d)
    return "";
  PhysData record;
  physdata_MakeDefaultRecord(&record, static_cast<int>(d - physdata_Defaults));
  std::ostringstream out;
  char line[160];
  std::snprintf(line, sizeof(line),
                "# %s: water collision %s, shadow %s, spray %s, data file %s, sounds %d %d %d %d\n",
                d->name, d->waterCollisionMesh, d->shadowTexture, d->sprayMesh, d->dataFileName,
                record.soundIds[0], record.soundIds[1], record.soundIds[2], record.soundIds[3]);
  out << line << "SELECT_BOAT \"" << d->name << "\"\n";
  for (const PhysKeyword* k = physdata_Keywords; k->keyword; ++k)
  {
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + k->offset, 4);
    std::snprintf(line, sizeof(line), "%s %.9g\n", k->keyword, static_cast<double>(v));
    out << line;
  }
  return out.str();
}
} // namespace physbuild
