// eng_fuzz.cpp -- the engine's readers of what comes from the disk, one target a reader
// (ENG_FUZZ names it): "library" takes an "objects.rom" followed by its "textures.rom"
// (split where the first file's header says it ends) through the checks, the look-ups and
// each model drawn once across every plane; "worlds" takes a "worlds.rom" and builds each of
// its worlds on the game disk's libraries; "esect" takes an error-log header sector and a
// line, and logs the line. Nothing it is given may crash it or leave its tables.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/glide/glide.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esect.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_word.h"
#include "board/bus/cab_io.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_graphics.h"

namespace
{
constexpr uint32_t ARENA = 0x80100000;
constexpr uint32_t ARENA_BYTES = 0x600000;

std::vector<uint8_t> Read(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Start()
{
  CabFuzzBoard();
  CabKernelInit();
  CabOpenChip();
  eng::engine_init();
  eng::msg_quiet(true);
}

uint8_t* InArena(const uint8_t* data, size_t size)
{
  auto* at = static_cast<uint8_t*>(eng::AllocMem(uint32_t(size)));
  if (size)
    std::memcpy(at, data, size);
  return at;
}

void Fresh()
{
  eng::arena_setup(ARENA, 0x807FFFFC - ARENA - ARENA_BYTES);
  eng::lib_reset();
  eng::obj_init();
}

// Every model of the slot drawn at each of its levels, across all five planes.
void DrawAll(int slot)
{
  const eng::LibSlot* s = eng::lib_slot(slot);
  const float at[3] = {0, 0, 5};
  const float eye[3] = {0, 0, 0};
  const float look[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  eng::view_set_camera(eye, look, 1);
  for (uint32_t i = 0; i < s->nobjects && i < 64; i++)
  {
    eng::obj_init();
    const int32_t handle = int32_t(uint32_t(slot) << 12 | i);
    const int16_t o = eng::obj_create(handle, at, nullptr, -1, 1);
    const eng::ModelRecord* m = eng::model_record(handle);
    for (uint32_t lod = 0; lod < m->nlods; lod++)
      if (m->lod[lod].nvertices <= eng::OBJ_VERTS_MAX)
        eng::draw_object(0, o, 0x1F, int(lod));
  }
}

void Library(const uint8_t* data, size_t size)
{
  Fresh();
  uint32_t split = 0;
  if (size >= 12)
    std::memcpy(&split, data + 8, 4);
  if (split > size)
    split = uint32_t(size);
  uint8_t* objects = InArena(data, split);
  uint8_t* textures = InArena(data + split, size - split);
  const int slot = eng::lib_attach("FUZZ", objects, split, textures, uint32_t(size - split));
  if (slot < 0)
    return;
  int32_t handle;
  eng::MBOX_FindTexture("REF_SKY", 0, -1, 0, &handle);
  eng::MBOX_FindTexture("", 0, -1, 0, &handle);
  const eng::LibSlot* s = eng::lib_slot(slot);
  // The null object is there or the look-up would stop the machine: only then looked up.
  bool null = false;
  for (uint32_t i = 0; i < s->nobjects; i++)
    null |= std::strncmp(reinterpret_cast<const char*>(s->objects + i * 24), "AAANULLOBJ", 16) == 0;
  if (null)
    eng::MBOX_FindObject("NOSUCH", 0, -1, 0);
  DrawAll(slot);
}

struct Disk
{
  std::vector<uint8_t> objects[2], textures[2];
};
const Disk& GameLibraries()
{
  static const Disk d = []
  {
    Disk disk;
    const char* names[2] = {"STATIC", "PROBE"};
    for (int k = 0; k < 2; k++)
    {
      disk.objects[k] = Read(std::string(CONTENT) + "/" + names[k] + "/objects.rom");
      disk.textures[k] = Read(std::string(CONTENT) + "/" + names[k] + "/textures.rom");
    }
    return disk;
  }();
  return d;
}

void Worlds(const uint8_t* data, size_t size)
{
  Fresh();
  const Disk& d = GameLibraries();
  for (int k = 0; k < 2; k++)
    if ((cab_io_w32(CAB_WATCHDOG, 0),
         eng::lib_attach("GAME", InArena(d.objects[k].data(), d.objects[k].size()),
                         uint32_t(d.objects[k].size()),
                         InArena(d.textures[k].data(), d.textures[k].size()),
                         uint32_t(d.textures[k].size()))) != k)
      __builtin_trap();
  if (!eng::world_attach(InArena(data, size), uint32_t(size)))
    return;
  const uint32_t count = size >= 4 ? *reinterpret_cast<const uint32_t*>(data) : 0;
  for (uint32_t w = 0; w < count && w < 8; w++)
  {
    eng::obj_init();
    eng::world_build(int(w), -1);
    if (eng::obj_count() > eng::OBJ_MAX)
      __builtin_trap();
  }
}

std::vector<uint8_t> s_disk(200 * 512);
const eng::ESectIo MEMORY = {
    [](uint32_t lsn, void* buffer)
    {
      std::memcpy(buffer, &s_disk[lsn * 512], 512);
      return 0;
    },
    [](uint32_t lsn, const void* buffer)
    {
      std::memcpy(&s_disk[lsn * 512], buffer, 512);
      return 0;
    },
    [] { return uint32_t(200); },
    [] { return 0; },
};

void ErrorLog(const uint8_t* data, size_t size)
{
  std::fill(s_disk.begin(), s_disk.end(), 0);
  const size_t header = size < 512 ? size : 512;
  if (header)
    std::memcpy(&s_disk[(200 - 126) * 512], data, header);
  std::string line(reinterpret_cast<const char*>(data + header), size - header);
  line = line.substr(0, 300).c_str();
  eng::esect_set_io(&MEMORY);
  eng::esect_reset();
  eng::esect_on();
  eng::esectprint(line.c_str());
  eng::ESectHeader h;
  std::memcpy(&h, &s_disk[(200 - 126) * 512], sizeof h);
  if (h.magic1 != 0xFEEB || h.first >= 125 || h.used == 0 || h.used > 125 ||
      eng::esect_state() != 1)
    __builtin_trap();
}

std::string Which()
{
  const char* w = std::getenv("ENG_FUZZ");
  return w ? w : ENG_FUZZ_DEFAULT;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string which = []
  {
    Start();
    return Which();
  }();
  if (size > 0x200000)
    return 0;
  // A case's downloads take board time: the watchdog is fed as the game's frames would.
  cab_io_w32(CAB_WATCHDOG, 0);
  if (which == "library")
    Library(data, size);
  else if (which == "worlds")
    Worlds(data, size);
  else
    ErrorLog(data, size);
  return 0;
}
