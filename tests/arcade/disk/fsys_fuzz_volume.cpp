// fsys_fuzz_volume.cpp -- volume images through the image's mount, then lookups of every name
// the folders hold and reads of every copy of every file: nothing may read outside its
// tables or stop the board. The drive serves the input as its disk, on a fresh board each time.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_start.h"

#include "cabinet/disk/hd.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/nvram/ee.h"
#include "tests/support/scratch.h"

namespace
{
const std::string& DiskPath()
{
  static const std::string path = scratch::Path("fsys_fuzz_volume", ".img").string();
  return path;
}

uint32_t Finish(QioIOQ* q, int started)
{
  if (started && !q->iostatus)
    q->iostatus = uint32_t(started);
  while (!q->iostatus)
    CabIdle();
  return q->iostatus;
}

// Looks every name of `dir` up by its path, and walks its folders.
void Walk(const FsysVolume* v, const FsysFile& dir, const std::string& path, int depth, int& budget)
{
  if (!dir.buckets || depth > FSYS_MAX_DEPTH)
    return;
  for (int b = 0; b < FSYS_BUCKETS; b++)
    for (const FsysDirNode* n = dir.buckets[b]; n && budget > 0; n = n->next)
    {
      budget--;
      const std::string name(n->name, n->length);
      if (name == "." || name == ".." || name.find('/') != std::string::npos)
        continue;
      const std::string full = path + "/" + name;
      uint32_t word = 0;
      if (fsys_lookup(full.c_str(), &word) != FSYS_LOOKUP_SUCC)
        continue;
      const FsysFile& f = v->files[word & 0xFFFFFF];
      if (f.directory)
        Walk(v, f, full, depth + 1, budget);
    }
}

// Reads every copy of every file by number, a bounded number of bytes in all.
void ReadAll(const FsysVolume* v)
{
  static std::vector<uint8_t> buffer(0x10000);
  uint64_t budget = 4 << 20;
  QioIOQ* q = qio_getioq();
  for (uint32_t n = 0; n < v->count && budget; n++)
    for (uint32_t c = 0; c < FSYS_COPIES && v->files[n].valid; c++)
    {
      FsysOpenSpec spec{};
      spec.spec = {"/d0", FSYS_O_COPY};
      spec.fid = n | uint32_t(v->files[n].generation) << 24;
      spec.copy = c;
      q->timeout = 1000000;
      if (Finish(q, qio_openspc(q, &spec.spec)) != FSYS_IO_SUCC)
        continue;
      for (int pieces = 0; pieces < 8 && budget; pieces++)
      {
        q->iostatus = 0;
        if (Finish(q, qio_read(q, buffer.data(), int32_t(buffer.size()))) != FSYS_IO_SUCC)
          break;
        budget -= q->iocount < budget ? q->iocount : budget;
      }
      q->iostatus = 0;
      Finish(q, qio_close(q));
    }
  qio_freeioq(q);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  uint8_t* bram = CabFuzzBoard();
  // The disk: the input in whole sectors, at least one.
  std::vector<uint8_t> disk((size + 511) / 512 * 512 + (size ? 0 : 512));
  if (size)
    std::memcpy(disk.data(), data, size);
  std::ofstream(DiskPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(disk.data()), std::streamsize(disk.size()));
  console::SetSetting("BOARD_DISK", DiskPath());
  board::SetCurrent(std::make_unique<board::Board>());
  std::memset(bram, 0, board::BRAM_LANES);
  board::Current().regs().AttachBram(bram);
  board::Current().reset_handler = [](board::ResetKind, uint32_t) { __builtin_trap(); };
  CabStartKernel();
  // The drive's handler of the board before goes too: hd_init installs its own.
  CabVecSet(CAB_VEC_IDE, nullptr);
  CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
  CabIntLevelSet(CAB_LEVEL_ON);
  ee_init();
  fsys_install();
  if (hd_init() && fsys_mount("/rd0", "/d0") == FSYS_MOUNT_SUCC)
  {
    const FsysVolume* v = fsys_volume();
    int budget = 400;
    Walk(v, v->files[2], "", 0, budget);
    ReadAll(v);
  }
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  return 0;
}
