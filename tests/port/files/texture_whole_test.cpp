// texture_whole_test.cpp -- the boat racer's texture loads: a texture the image stores unpacked
// comes in with one read of the whole file, its blocks exactly the file's after the header; a
// packed one through the stream; both recorded byte for byte into a linear-load phase.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2LinearLoad.h"
#include "port/rpc_ee.h"
#include "port/texture.h"
#include "tests/port/rpc/fake_server.h"
#include "tools/mktps/picture_writer.h"

void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  return console::ee::HeapAllocAligned(64, size);
}

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;
using fake_server::Bytes;

struct Made
{
  const char* name;
  uint32_t size; // width and height
  bool palette8;
  bool packed;
  Bytes file;
};

// The blocks as loaded, palette then image.
Bytes Blocks(int index, const Bytes& file)
{
  const TextureEntry* e = texGetEntry(index);
  TpsHeader h;
  std::memcpy(&h, file.data(), sizeof(h));
  Bytes out;
  if (e->palette)
    out.insert(out.end(), e->palette, e->palette + h.paletteBytes);
  if (e->image)
    out.insert(out.end(), e->image, e->image + h.imageBytes);
  return out;
}

// The file's blocks after the header, with the GS destination words (word 9 of each block) as
// the manager patched them in the loaded blocks.
Bytes Expected(const Bytes& file, const Bytes& loaded)
{
  TpsHeader h;
  std::memcpy(&h, file.data(), sizeof(h));
  Bytes out(file.begin() + sizeof(h), file.end());
  const uint32_t starts[] = {0, h.paletteBytes};
  for (int i = h.paletteBytes ? 0 : 1; i < 2; ++i)
    if (starts[i] + 40 <= out.size() && starts[i] + 40 <= loaded.size())
      std::memcpy(out.data() + starts[i] + 36, loaded.data() + starts[i] + 36, 4);
  return out;
}

TEST(TextureWhole, UnpackedTexturesAreReadWholeInOneRequest)
{
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  ps2FileInit();
  Made made[] = {{"TWHOLEBIG", 256, false, false, {}},
                 {"TWHOLESML", 16, true, false, {}},
                 {"TWHOLEPAK", 64, false, true, {}}};
  for (Made& m : made)
  {
    pictools::Picture picture{m.size, m.size, std::vector<uint32_t>(m.size * m.size)};
    for (size_t i = 0; i < picture.pixels.size(); i++)
      picture.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u % 7 * 0x203040);
    std::string error;
    ASSERT_TRUE(pictools::MakeTps(picture, m.palette8, false, false, &m.file, &error)) << error;
    fake_server::AddFile(std::string("ps2data\\textures\\") + m.name + ".tps", m.file, m.packed);
  }
  ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
  ASSERT_GT(made[0].file.size(), 65536u) << "larger than a stream's working buffer";

  texInit();
  for (const Made& m : made)
  {
    SCOPED_TRACE(m.name);
    fake_server::Get().reads.clear();
    const int index = texLoad(m.name);
    ASSERT_NE(texGetEntry(index)->image, nullptr);
    EXPECT_EQ(texGetEntry(index)->width, static_cast<int>(m.size));
    const Bytes blocks = Blocks(index, m.file);
    EXPECT_EQ(blocks, Expected(m.file, blocks));
    const auto& reads = fake_server::Get().reads;
    if (!m.packed)
    {
      ASSERT_EQ(reads.size(), 1u);
      EXPECT_EQ(reads[0].offset, 0);
      EXPECT_EQ(reads[0].size, static_cast<int32_t>((m.file.size() + 63) & ~size_t{63}));
    }
  }

  // Recorded into a phase, the files' bytes in the order they were loaded.
  const fs::path lin = fs::path("texture_whole_test.lin");
  s_ll.mode = 1;
  s_ll._fd = ee::FioOpen(("host0:" + lin.string()).c_str(),
                         ee::FIO_WRONLY | ee::FIO_CREAT | ee::FIO_TRUNC);
  ASSERT_GE(s_ll._fd, 0);
  texInit();
  Bytes all;
  for (const Made& m : made)
  {
    texLoad(m.name);
    all.insert(all.end(), m.file.begin(), m.file.end());
  }
  ee::FioClose(s_ll._fd);
  s_ll = {0, -1, 0};
  std::ifstream in(lin, std::ios::binary);
  const Bytes recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(lin);
  EXPECT_EQ(recorded, all);

  // A texture not in the image leaves its entry in use with no blocks.
  texInit();
  const int missing = texLoad("TWHOLENON");
  EXPECT_EQ(texGetEntry(missing)->image, nullptr);
  EXPECT_EQ(texGetEntry(missing)->loaded, 1);
}
} // namespace
