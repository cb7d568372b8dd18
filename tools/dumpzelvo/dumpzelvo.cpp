// dumpzelvo -- the content table of the boat racer's data image: dumpzelvo ZELVO.IMG
// [--require-all].
//
// The image is loaded as the port server loads it, its world file "zq.r2" read through the
// game's own world-file reader, and every track the game loads (the track table's thirteen,
// attract mode's demo and credits tracks) is counted from its record: sectors, the terrain
// meshes its sectors bake, walls (collision polygons), track objects by class, waterfall edges
// and waterfall records, effects, sector lights and terrain lights, fog edges, mirrored sectors
// and camera points.
// Below the table, the record kinds of the rest of the world file: textures by format,
// palettes, "M" textures, meshes with a coarser level, named references, animations. With
// --require-all, a kind counted 0 over the whole image makes the exit status 1.
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/iop/ram.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/di_main.h"
#include "tools/dumpimg/host_image_io.h"

namespace
{
namespace fs = std::filesystem;

constexpr int CLASSES = 18; // object classes 1..17
constexpr uint16_t CAMERA_POINT_CLASS = 15;

// The bytes of one file of the image, or an empty vector with *error set.
std::vector<uint8_t> ImageFile(const char* image, const char* name, std::string* error)
{
  std::ifstream file;
  diInitImageLayer(dumpimg::HostImageIo(&file));
  const uint32_t size = diLoadImage(image, 0, 0);
  const uint32_t buffer = size == 0
                              ? console::iop::BAD_ADDR
                              : console::iop::AllocSysMemoryAddr(console::iop::ALLOC_FIRST, size);
  if (size == 0 || buffer == console::iop::BAD_ADDR || diLoadImage(image, buffer, size) == 0)
  {
    *error = "not a readable disk image";
    return {};
  }
  std::vector<uint8_t> bytes;
  const int32_t id = diSearchFile(name);
  if (id < 0)
    *error = std::string("no ") + name + " in the image";
  else if (diIsFilePacked(id))
    *error = std::string(name) + " is stored packed";
  else
  {
    bytes.resize(diGetFileSize(id));
    std::ifstream in(image, std::ios::binary);
    in.seekg(diGetFileOffset(id));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
    {
      *error = std::string(name) + " runs past the image's end";
      bytes.clear();
    }
  }
  diUnloadImage();
  return bytes;
}

uint32_t U32(const std::vector<uint8_t>& d, uint32_t at)
{
  uint32_t v = 0;
  if (at <= d.size() && d.size() - at >= 4)
    std::memcpy(&v, &d[at], 4);
  return v;
}

float F32(const std::vector<uint8_t>& d, uint32_t at)
{
  const uint32_t u = U32(d, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

struct TrackCounts
{
  uint32_t sectors = 0, meshes = 0, walls = 0, objects = 0, falls = 0, waterfalls = 0, effects = 0;
  uint32_t sectorLights = 0, terrainLights = 0, fogEdges = 0, mirrored = 0, cameraPoints = 0;
  std::array<uint32_t, CLASSES> byClass{};
};

// The counts of a track entry's data as the builder lays it (pointers are offsets into the
// entry until the loader relocates them); false when the record is too short for its arrays.
bool CountTrack(const std::vector<uint8_t>& d, TrackCounts* c)
{
  if (d.size() < TRACK_MESH_OFFSET)
    return false;
  c->sectors = U32(d, 81 * 4);
  const uint32_t edges = U32(d, 82 * 4);
  c->objects = U32(d, 84 * 4);
  c->waterfalls = U32(d, 85 * 4);
  c->effects = U32(d, 86 * 4);
  c->walls = U32(d, 100 * 4);
  const uint32_t sectorsAt = U32(d, 94 * 4), edgesAt = U32(d, 95 * 4), objectsAt = U32(d, 97 * 4);
  auto fits = [&](uint32_t at, uint32_t count, uint32_t bytes)
  { return at <= d.size() && count <= (d.size() - at) / bytes; };
  if (!fits(sectorsAt, c->sectors, 212) || !fits(edgesAt, edges, 68) ||
      !fits(objectsAt, c->objects, 64))
    return false;
  c->terrainLights = U32(d, TRACK_MESH_OFFSET + 36);
  for (uint32_t s = 0; s < c->sectors; ++s)
  {
    const uint32_t at = sectorsAt + 212 * s;
    c->meshes += U32(d, at + 20 * 4);
    c->sectorLights += U32(d, at + 48 * 4) != 0 ? 1 : 0;
    c->mirrored += F32(d, at + 19 * 4) != 0.0f ? 1 : 0;
  }
  for (uint32_t e = 0; e < edges; ++e)
  {
    c->fogEdges += U32(d, edgesAt + 68 * e + 64) != 0 ? 1 : 0;
    c->falls += U32(d, edgesAt + 68 * e + 16) == 1 ? 1 : 0; // water type 1: a waterfall edge
  }
  for (uint32_t o = 0; o < c->objects; ++o)
  {
    uint16_t obClass;
    std::memcpy(&obClass, &d[objectsAt + 64 * o + 20], 2);
    c->byClass[obClass < CLASSES ? obClass : 0]++;
    c->cameraPoints += obClass == CAMERA_POINT_CLASS ? 1 : 0;
  }
  return true;
}

void Add(TrackCounts* sum, const TrackCounts& c)
{
  sum->sectors += c.sectors;
  sum->meshes += c.meshes;
  sum->walls += c.walls;
  sum->objects += c.objects;
  sum->falls += c.falls;
  sum->waterfalls += c.waterfalls;
  sum->effects += c.effects;
  sum->sectorLights += c.sectorLights;
  sum->terrainLights += c.terrainLights;
  sum->fogEdges += c.fogEdges;
  sum->mirrored += c.mirrored;
  sum->cameraPoints += c.cameraPoints;
  for (int k = 0; k < CLASSES; ++k)
    sum->byClass[static_cast<size_t>(k)] += c.byClass[static_cast<size_t>(k)];
}

void PrintRow(const char* label, const char* name, const TrackCounts& c)
{
  std::printf("%-6s %-11s %4u %4u %5u %4u %3u %3u %3u %3u %3u %3u %3u %3u ", label, name, c.sectors,
              c.meshes, c.walls, c.objects, c.falls, c.waterfalls, c.effects, c.sectorLights,
              c.terrainLights, c.fogEdges, c.mirrored, c.cameraPoints);
  for (int k = 1; k < CLASSES; ++k)
    std::printf(" %3u", c.byClass[static_cast<size_t>(k)]);
  std::printf("\n");
}

std::vector<uint8_t> ReadEntry(R2IndexRecord* record, R2EntryInfo* info)
{
  r2_GetEntryInfo(record, info);
  // The record: its kind and size word, then the data.
  std::vector<uint8_t> data(info->size);
  if (!r2_ReadAt(data.data(), info->size, static_cast<int32_t>(info->offset + 4)))
    data.clear();
  return data;
}
} // namespace

int main(int argc, char** argv)
{
  const bool requireAll = argc == 3 && std::string(argv[2]) == "--require-all";
  if (argc != 2 && !requireAll)
  {
    std::fprintf(stderr, "usage: dumpzelvo ZELVO.IMG [--require-all]\n");
    return 2;
  }
  std::string error;
  const std::vector<uint8_t> world = ImageFile(argv[1], "zq.r2", &error);
  if (world.empty())
  {
    std::fprintf(stderr, "dumpzelvo: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The reader opens "host0:" names: a private folder becomes the host root.
  const fs::path root = fs::temp_directory_path() / ("dumpzelvo." + std::to_string(getpid()));
  fs::create_directories(root);
  {
    std::ofstream out(root / "zq.r2", std::ios::binary);
    out.write(reinterpret_cast<const char*>(world.data()),
              static_cast<std::streamsize>(world.size()));
  }
  setenv("CONSOLE_HOST_ROOT", root.c_str(), 1);
  // The reader's buffers come from the game's level heap, over main memory.
  constexpr uint32_t LEVEL_HEAP = 32u << 20;
  console::ee::InitMemory();
  console::ee::InitHeap();
  void* heap = console::ee::HeapAllocAligned(64, LEVEL_HEAP);
  if (!heap)
  {
    std::fprintf(stderr, "dumpzelvo: no room for the level heap\n");
    return 1;
  }
  levelheap_Init(heap, LEVEL_HEAP);
  file_Init();
  r2_Init();
  const bool opened = r2_Open("zq.r2");
  fs::remove_all(root);
  if (!opened)
  {
    std::fprintf(stderr, "dumpzelvo: the reader refuses zq.r2 of %s\n", argv[1]);
    return 1;
  }

  std::printf("# %s: zq.r2 of %zu bytes, %u entries\n", argv[1], world.size(), r2_EntryCount());
  std::printf("#track object      sect mesh walls objs fal wfl eff slt tlt fog mir cam  by class "
              "1..17\n");
  std::vector<std::pair<std::string, std::string>> tracks;
  for (int t = 0; t < TRACK_COUNT; ++t)
    tracks.emplace_back(std::to_string(t), track_Table[t].trackObject);
  for (const char* name : {"H2WPWELTRH0", "H1WARCTTRH0", "HWTCREDTRH0"})
    tracks.emplace_back("attr", name);
  TrackCounts all;
  int status = 0;
  for (const auto& [label, name] : tracks)
  {
    R2IndexRecord* record = r2_FindEntry(name.c_str());
    R2EntryInfo info;
    TrackCounts c;
    if (record == nullptr || !CountTrack(ReadEntry(record, &info), &c))
    {
      std::printf("%-6s %-11s %s\n", label.c_str(), name.c_str(),
                  record == nullptr ? "missing" : "record does not hold its arrays");
      status = 1;
      continue;
    }
    PrintRow(label.c_str(), name.c_str(), c);
    Add(&all, c);
  }
  PrintRow("all", "", all);

  // The rest of the world file by record kind.
  std::map<uint32_t, uint32_t> formats;
  uint32_t textures = 0, palettes = 0, mTextures = 0, meshes = 0, lodLinks = 0, named = 0,
           animations = 0;
  std::vector<R2Reference> refs;
  for (uint32_t i = 0; i < r2_EntryCount(); ++i)
  {
    R2EntryInfo info;
    r2_GetEntryInfo(r2_EntryAt(i), &info);
    refs.resize(info.refCount);
    if (info.refCount > 0 && r2_ReadReferences(refs.data(), r2_EntryAt(i)))
      for (const R2Reference& r : refs)
      {
        named += r.name[0] != 0 ? 1 : 0;
        lodLinks += info.name[0] == 'G' && r.name[0] != 0 && r.place == 200 ? 1 : 0;
      }
    if (info.name[0] == 'T' || info.name[0] == 'M')
    {
      const std::vector<uint8_t> d = ReadEntry(r2_EntryAt(i), &info);
      ++textures;
      palettes += U32(d, 4) != 0 ? 1 : 0;
      mTextures += info.name[0] == 'M' ? 1 : 0;
      formats[U32(d, 12)]++;
    }
    meshes += info.name[0] == 'G' ? 1 : 0;
    animations += info.name[0] == 'A' ? 1 : 0;
  }
  std::printf("textures %u (palettised %u, \"M\" %u; by format", textures, palettes, mTextures);
  for (const auto& [format, count] : formats)
    std::printf(" %u:%u", format, count);
  std::printf("), meshes %u (coarser levels %u), animations %u, named references %u\n", meshes,
              lodLinks, animations, named);

  // Every kind the readers handle, over the whole image.
  std::vector<std::pair<std::string, uint32_t>> kinds = {
      {"sectors", all.sectors},
      {"terrain meshes", all.meshes},
      {"walls", all.walls},
      {"waterfall edges", all.falls},
      {"waterfalls", all.waterfalls},
      {"effects", all.effects},
      {"sector lights", all.sectorLights},
      {"terrain lights", all.terrainLights},
      {"fog edges", all.fogEdges},
      {"mirrored sectors", all.mirrored},
      {"camera points", all.cameraPoints},
      {"palettes", palettes},
      {"\"M\" textures", mTextures},
      {"coarser levels", lodLinks},
      {"named references", named},
      {"animations", animations},
  };
  for (int k = 1; k < CLASSES; ++k)
    kinds.emplace_back("class " + std::to_string(k), all.byClass[static_cast<size_t>(k)]);
  kinds.emplace_back("palettised (format 5)", formats[5]);
  std::string zero;
  for (const auto& [kind, count] : kinds)
    if (count == 0)
      zero += (zero.empty() ? "" : ", ") + kind;
  std::printf("none of: %s\n", zero.empty() ? "(every kind is present)" : zero.c_str());
  r2_Shutdown();
  if (requireAll && !zero.empty())
    status = 1;
  return status;
}
