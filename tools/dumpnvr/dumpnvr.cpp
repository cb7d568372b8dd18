// dumpnvr -- prints a truck racer typed record file (".nvr") or its card save "klvrn.sav": the
// save's entries, then each file's arrays and records by the program's own types (fields by
// name where the type names them, else by kind and place). Exit 1 when the readers refuse it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "port/handoff.h"
#include "truck/game/audits.h"
#include "truck/game/highscore.h"
#include "truck/game/nvram2.h"
#include "truck/game/operator.h"
#include "truck/game/saveimage.h"

namespace
{
struct Reader
{
  const std::vector<uint8_t>& bytes;
  size_t at = 16;

  bool Word(uint32_t* v)
  {
    if (bytes.size() - at < 4)
      return false;
    std::memcpy(v, &bytes[at], 4);
    at += 4;
    return true;
  }
  bool Byte(uint8_t* v)
  {
    if (at >= bytes.size())
      return false;
    *v = bytes[at++];
    return true;
  }
};

std::string Tag(uint32_t tag)
{
  char text[5] = {};
  std::memcpy(text, &tag, 4);
  return text;
}

bool PrintArray(Reader& r, int depth);

bool PrintRecord(Reader& r, const NvramType* type, int version, int depth)
{
  const std::string indent(2 * depth, ' ');
  for (int i = 0; i < type->fields.count; ++i)
  {
    const NvramField* f = nvram2_Field(type, i);
    if (version < f->firstVersion || version > f->lastVersion)
      continue;
    const std::string name = f->name[0] ? f->name : "field " + std::to_string(i);
    uint32_t word = 0;
    uint8_t byte = 0;
    switch (f->kind)
    {
    case NVRAM2_INT:
      if (!r.Word(&word))
        return false;
      std::printf("%s%s: %d\n", indent.c_str(), name.c_str(), static_cast<int32_t>(word));
      break;
    case NVRAM2_FLOAT:
    {
      if (!r.Word(&word))
        return false;
      float v;
      std::memcpy(&v, &word, 4);
      std::printf("%s%s: %g\n", indent.c_str(), name.c_str(), static_cast<double>(v));
      break;
    }
    case NVRAM2_CHAR:
    case NVRAM2_BYTE:
      if (!r.Byte(&byte))
        return false;
      std::printf("%s%s: %u\n", indent.c_str(), name.c_str(), byte);
      break;
    case NVRAM2_TYPE_ARRAY:
      std::printf("%s%s:\n", indent.c_str(), name.c_str());
      if (!PrintArray(r, depth + 1))
        return false;
      break;
    default:
      break;
    }
  }
  return true;
}

bool PrintArray(Reader& r, int depth)
{
  uint32_t tag = 0, version = 0, count = 0, size = 0;
  if (depth > 16 || !r.Word(&tag) || !r.Word(&version) || !r.Word(&count) || !r.Word(&size))
    return false;
  const NvramType* type = nvram2_FindType(tag);
  const std::string indent(2 * depth, ' ');
  std::printf("%s\"%s\" version %u, %u record(s) of %u bytes\n", indent.c_str(), Tag(tag).c_str(),
              version, count, size);
  if (type == nullptr)
  {
    std::printf("%sno such type in this program\n", indent.c_str());
    return false;
  }
  if (count > r.bytes.size())
    return false;
  for (uint32_t i = 0; i < count; ++i)
  {
    if (count > 1)
      std::printf("%s[%u]\n", indent.c_str(), i);
    if (!PrintRecord(r, type, static_cast<int>(version), depth + 1))
      return false;
  }
  return true;
}

// A typed record file: its header checked as the game checks it, then its arrays.
bool PrintFile(const std::vector<uint8_t>& bytes)
{
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "NVRM", 4) != 0)
  {
    std::printf("not a typed record file\n");
    return false;
  }
  uint32_t size, crc, version;
  std::memcpy(&size, &bytes[4], 4);
  std::memcpy(&crc, &bytes[8], 4);
  std::memcpy(&version, &bytes[12], 4);
  std::printf("NVRM: %u data bytes, CRC 0x%08X, format %u\n", size, crc, version);
  if (version != 2 || size > bytes.size() - 16 || nvram2_Crc32(&bytes[16], size) != crc)
  {
    std::printf("refused: %s\n", version != 2               ? "another format version"
                                 : size > bytes.size() - 16 ? "data size past the file"
                                                            : "the CRC does not match");
    return false;
  }
  const std::vector<uint8_t> data(bytes.begin(), bytes.begin() + 16 + size);
  Reader r{data};
  while (r.at < data.size())
    if (!PrintArray(r, 1))
    {
      std::printf("refused: an array that does not read\n");
      return false;
    }
  return true;
}

// "klvrn.sav": the block's save part from its size word.
bool PrintSave(const std::vector<uint8_t>& bytes)
{
  auto* part = reinterpret_cast<uint8_t*>(&g_handoffBlock) + HANDOFF_OPTION_AREA;
  std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
  std::memcpy(part, bytes.data(),
              std::min(bytes.size(), sizeof g_handoffBlock - HANDOFF_OPTION_AREA));
  std::printf("save: %u packed bytes, checksum 0x%08X\n", g_handoffBlock.size,
              g_handoffBlock.checksum);
  if (!saveimage_Verify())
    return false;
  const int count = saveimage_Count();
  std::printf("%d file(s)\n", count);
  for (int i = 0; i < count; ++i)
    std::printf("  %-32s %6u bytes\n", saveimage_Entry(i)->name, saveimage_Entry(i)->size);
  bool all = true;
  for (int i = 0; i < count; ++i)
  {
    const SaveImageEntry* e = saveimage_Entry(i);
    std::printf("\n%s\n", e->name);
    const std::vector<uint8_t> file(e->data.get(), e->data.get() + e->size);
    all = PrintFile(file) && all;
  }
  return all;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: dumpnvr FILE (a \".nvr\" or a \"klvrn.sav\")\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in)
  {
    std::fprintf(stderr, "dumpnvr: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  nvram2_ModuleInit();
  operator_RegisterTypes();
  audits_RegisterTypes();
  highscore_RegisterTypes();
  const bool nvr = bytes.size() >= 4 && std::memcmp(bytes.data(), "NVRM", 4) == 0;
  return (nvr ? PrintFile(bytes) : PrintSave(bytes)) ? 0 : 1;
}
