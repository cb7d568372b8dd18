// render_standins.h -- what the recording stand-ins of render_calls.h saw, for tests and the
// tools. Host-side bookkeeping only; the records the engine sees live in main memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/engine/render_calls.h"
#include "boat/engine/xform.h"

struct TmuTexture
{
  char name[12];
  uint32_t reserved;
  int32_t unitMode;
  uint32_t width;
  uint32_t height;
  uint32_t format;
  uint32_t data;    // address of the pixels
  uint32_t palette; // address of the palette, 0 for none
};

constexpr int STANDIN_TEXTURES = 512;

struct StandinLog
{
  std::vector<std::string> calls; // "tex_DownloadKind2 TNAME", "mesh3d_SetupLODs GNAME", ...
  uint32_t textureCapacity = STANDIN_TEXTURES; // creations past this many records fail
  uint32_t cameraLoads = 0;
  uint32_t viewLoads = 0;
  Xform lastCamera{};
  float gamma = 1.0f;
  // Called on every texture creation and mesh set-up (to raise an abort mid-load).
  void (*onPrepare)() = nullptr;
};

StandinLog& standins_Log();
// Empties the texture table, mesh memory and the log.
void standins_Reset();
// The texture table (read-only view).
const TmuTexture* standins_Textures();
// Mesh memory's base and size.
void* standins_MeshBase();
uint32_t standins_MeshSize();
