// services.cpp -- stand-ins of the start-up's other services.
#include "port/standin/services.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "port/ps2Helper.h"
#include "port/standin/rpc_ee.h"

namespace
{
namespace ee = console::ee;

struct TextureEntry
{
  char name[32];
  int32_t loaded;
};
TextureEntry s_textures[TEX_ENTRIES];
uint8_t* s_packetBuffers[2] = {};
int s_musicState = 0;
int s_fileSlots[2] = {};
int s_sdrInits = 0;
} // namespace

void sdrRemoteInit()
{
  s_sdrInits++;
}

int sdrRemoteInitCount()
{
  return s_sdrInits;
}

void sndInit()
{
  sndMute();
}

void sndMute()
{
  eeRpcSendCommand(0x80030009);
}

void sndUnmute()
{
  eeRpcSendCommand(0x8003000A);
}

void musicInit()
{
  s_musicState = 0;
}

void dmaPktInit()
{
  for (uint8_t*& buffer : s_packetBuffers)
    buffer = static_cast<uint8_t*>(ee::HeapAllocAligned(64, 256 * 1024));
}

void texInit()
{
  std::memset(s_textures, 0, sizeof(s_textures));
}

int texLoad(const char* name)
{
  for (int i = 0; i < TEX_ENTRIES; i++)
  {
    if (s_textures[i].loaded)
      continue;
    std::snprintf(s_textures[i].name, sizeof(s_textures[i].name), "%s", name);
    s_textures[i].loaded = 1;
    return i;
  }
  return -1;
}

void ps2FileInit()
{
  s_fileSlots[0] = s_fileSlots[1] = 0;
}

void* d2dLoadFile(const char* name, void* header)
{
  std::memset(header, 0, 28);
  char path[256];
  if (GSettings.bCd)
  {
    std::snprintf(path, sizeof(path), "cdrom0:\\%s;1", name);
    for (char* p = path + 7; *p; p++)
      *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  else
    std::snprintf(path, sizeof(path), "host0:%s", name);
  const int fd = ee::FioOpen(path, ee::FIO_RDONLY);
  if (fd < 0)
    return nullptr;
  uint8_t head[64] = {};
  const int got = ee::FioRead(fd, head, 64);
  uint32_t size = 0;
  std::memcpy(&size, head + 4, 4);
  void* block = got == 64 && size ? ee::HeapAllocAligned(64, size) : nullptr;
  if (!block || ee::FioRead(fd, block, static_cast<int>(size)) != static_cast<int>(size))
  {
    ee::HeapFree(block);
    ee::FioClose(fd);
    return nullptr;
  }
  ee::FioClose(fd);
  std::memcpy(header, head, 28);
  return block;
}
