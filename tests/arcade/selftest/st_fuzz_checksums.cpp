// st_fuzz_checksums.cpp -- checksum lists through the disk tests' file-system check: the input
// is "/d0/diags/checksums" of a small volume laid out afresh for each case, the rest of the
// volume the same every time. The check must end with a verdict (or its refusal), read nothing
// outside its work buffer, and pass the volume with its own list. The operator is played by the
// switch hook: ABORT to go on past each failing copy, REVERSE once nothing else is waited for.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_start.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/cabvol/cabvol_build.h"

#include "cabinet/disk/hd.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st_disk.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"
#include "tests/support/scratch.h"

namespace
{
// Past this a list only says "Not enough memory": longer inputs teach nothing more.
constexpr size_t MAX_LIST = DISK_WORK_BYTES + 16;
// Frames a case may take: every copy of every file and a wait after each at most.
constexpr uint32_t MAX_FRAMES = 4000;

const std::string& DiskPath()
{
  static const std::string path = scratch::Path("st_fuzz_checksums", ".img").string();
  return path;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t salt)
{
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; i++)
    bytes[i] = uint8_t(i * 7 + salt);
  return bytes;
}

// Files at the sector edges and the word sum's (sizes not a multiple of 4), a folder, a free
// file number, one with space but nothing written.
std::vector<cabvol::ManifestEntry> Manifest()
{
  std::vector<cabvol::ManifestEntry> m;
  auto bytes = [&m](const char* path, size_t n, uint8_t salt)
  {
    cabvol::ManifestEntry e;
    e.path = path;
    e.bytes = Pattern(n, salt);
    m.push_back(e);
  };
  bytes("empty", 0, 0);
  bytes("one", 1, 1);
  bytes("a/odd", 511, 2);
  bytes("a/whole", 512, 3);
  bytes("a/over", 513, 4);
  cabvol::ManifestEntry unused;
  unused.kind = cabvol::ManifestEntry::Unused;
  m.push_back(unused);
  bytes("a/b/long", 5000, 5);
  cabvol::ManifestEntry alloc;
  alloc.kind = cabvol::ManifestEntry::Alloc;
  alloc.path = "space";
  alloc.size = 1024;
  m.push_back(alloc);
  return m;
}

bool Build(const std::vector<uint8_t>* list)
{
  static const std::vector<cabvol::ManifestEntry> s_manifest = Manifest();
  cabvol::BuildOptions options;
  options.sectors = 1200;
  if (list)
    options.list = *list;
  std::string error;
  return cabvol::BuildVolume(s_manifest, options, DiskPath(), error);
}

uint32_t s_frames = 0;

// The operator: presses come and go every three frames, so each is a new event.
uint32_t Operator(int which)
{
  if (which != 1)
    return 0;
  if (++s_frames > MAX_FRAMES)
    __builtin_trap(); // the check waits for something no button gives
  if ((s_frames / 3) % 2)
    return 0;
  auto row_shown = [](int row)
  {
    for (int column = 0; column < TXT_COLUMNS; column++)
      if (txt_shown(column, row))
        return true;
    return false;
  };
  // check_continue's help.
  if (row_shown(45))
    return SW_ABORT;
  // The verdict (rows 23-25, the rest of the check's rows erased), or a refusal before the
  // first file ("Checking file:" on row 16 starts the walk).
  if (row_shown(23) || row_shown(24) || row_shown(25) || (row_shown(20) && !row_shown(16)))
    return SW_REVERSE;
  return 0;
}

void FrameWithSwitches(int n)
{
  CabFrameByCount(n);
  sw_service();
}

// Records with the defaults written (the first call makes them), so that no input waits for
// the defaults' screen.
std::vector<uint8_t> s_records;

void Boot()
{
  uint8_t* bram = CabFuzzBoard();
  console::SetSetting("BOARD_DISK", DiskPath());
  board::SetCurrent(std::make_unique<board::Board>());
  if (s_records.empty())
    std::memset(bram, 0, board::BRAM_LANES);
  else
    std::memcpy(bram, s_records.data(), s_records.size());
  board::Current().regs().AttachBram(bram);
  board::Current().reset_handler = [](board::ResetKind, uint32_t) { __builtin_trap(); };
  CabStartKernel();
  CabVecSet(CAB_VEC_IDE, nullptr);
  CabVecSet(CAB_VEC_FRAME_WAIT, FrameWithSwitches);
  CabIntLevelSet(CAB_LEVEL_ON);
  if (ee_init() != 1)
  {
    ee_finish();
    s_records.assign(bram, bram + board::BRAM_LANES);
  }
  fsys_install();
  txt_clear();
  sw_flush();
  sw_hook_set(Operator);
  s_frames = 0;
}

// The volume's own list, read back as the check reads it.
std::vector<uint8_t> OwnList()
{
  if (!Build(nullptr))
    std::abort();
  Boot();
  if (!hd_init() || fsys_mount("/rd0", "/d0") != FSYS_MOUNT_SUCC)
    std::abort();
  std::vector<uint8_t> list(DISK_WORK_BYTES);
  list.resize(size_t(RdFile("/diags", "checksums", 0, list.data())));
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  return list;
}

void Seeds()
{
  const std::vector<uint8_t> own = OwnList();
  fuzz_seeds::Write("own", own);
  std::vector<uint8_t> v = own;
  v[v.size() - 1] ^= 0x40; // the last entry's sum
  fuzz_seeds::Write("one_wrong", v);
  v = own;
  v.insert(v.end(), own.begin(), own.begin() + 8); // the first file twice
  v[v.size() - 1] ^= 1;
  fuzz_seeds::Write("twice", v);
  v.assign(own.begin(), own.end() - 3); // a last entry cut short
  fuzz_seeds::Write("cut", v);
  fuzz_seeds::Write("empty", "", 0);
  v = own;
  v.resize(DISK_WORK_BYTES - 4096 + 8); // no room left to read files through
  fuzz_seeds::Write("crowded", v);
  v.resize(DISK_WORK_BYTES); // too long to hold
  fuzz_seeds::Write("long", v);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::vector<uint8_t> s_own = OwnList();
  const std::vector<uint8_t> list(data, data + (size < MAX_LIST ? size : MAX_LIST));
  if (!Build(&list))
    __builtin_trap(); // the volume has room for any list this long
  Boot();
  if (!hd_init())
    __builtin_trap();
  const int refused = fsys_check(0);
  // The mount and the root's open are the volume's, which is sound: only the list may differ.
  if (refused)
    __builtin_trap();
  // With the volume's own list: "Filesystem is A-OK".
  if (list == s_own && !txt_shown(26, 24))
    __builtin_trap();
  sw_hook_set(nullptr);
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  return 0;
}
