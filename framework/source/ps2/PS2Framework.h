// PS2Framework.h -- the console implementation of the framework: its layers, font and start-up,
// layer output on the GS, controllers from the pad library, and the launch of other programs.
#pragma once

#include <cstdint>

#include "framework/source/Font.h"
#include "framework/source/fw.h"
#include "framework/source/layer.h"
#include "framework/source/ps2/CrossLaunchBlock.h"

class PS2Layer final : public Layer
{
public:
  PS2Layer(int type, const LayerDesc& desc, int depth, int flags);
  PS2Layer(const PS2Layer& other) = default;
  ~PS2Layer() override;

  int32_t m_nTexWidth = 1;
  int32_t m_nTexHeight = 0;
  int32_t m_nTexWidthLog2 = 0;
  int32_t m_nTexHeightLog2 = 0;
  int32_t m_nGsFormat = 0;
  int32_t m_bAlpha = 1;
};

class PS2Font final : public Font
{
};

// What GsDrawTexture needs of a texture.
struct GsTextureDesc
{
  int32_t width, rows, widthLog2, heightLog2, gsFormat, bytesPerPixel, alpha;
  const void* pixels;
  const uint32_t* clut;
};

struct GsRect
{
  int32_t left, top, right, bottom;
};

// Uploads (unless loaded) and draws one sprite, waiting until the GS path is idle.
void GsDrawTexture(const GsTextureDesc& desc, const GsRect& src, const GsRect& dst, int loaded,
                   int load_clut);
// Installs or removes the vertical-blank handler that swaps the display buffers.
void SetVSyncHandler(bool enable);
void InitVideo();
int NewVideoMode();
void SoundInit();
// Display set-up: double buffer, drawing origin, safe area, the vertical-blank handler.
void InitScreen(int interlace, int clear, int pal);
void InitDMA();
void InitSystem();
void InitConsole();
void LoadModules();
// Display size after InitScreen and the GS block where layer textures go.
int DisplayWidth();
int DisplayHeight();
uint32_t TextureAreaBlock();
// The GS block of the buffer drawn now (the one DrawLayers draws into), in frame pages.
uint32_t DrawBufferPage();
// Frames drawn but not yet shown (the vertical-blank handler shows them).
int PendingSwaps();

class PS2Framework final : public Framework
{
public:
  PS2Framework();
  ~PS2Framework() override;

  void Init(int argc, char** argv);

  void AfterDraw() override {}
  void SetScreenSize(int width, int height) override;
  void DrawLayers(Layer* only) override;
  void ReadControllers() override;
  void UpdateSound() override;
  Layer* CreateLayer(int type, LayerDesc desc, int depth, int flags) override;
  Layer* CloneLayer(Layer* source) override;
  void SimpleRun(const char* name, ...) override;
  void Assert(const char* description, int fatal, int* ignore, const char* file, int line) override;
  void ConsolePrintf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  uint32_t GetVideoField() override;
  void ClearScreen(uint32_t colour) override;
  void ClearDisplayBuffers() override;

  // Frames-per-second layer switch.
  void ShowFps(bool show) { m_bShowFps = show; }

  PS2Font m_font;
  const char* m_pGameName = nullptr;
  // The persistent data's carrier across program switches.
  CrossLaunchBlock m_crossLaunch{PD_BLOCK_SIZE};

private:
  bool m_bShowFps = false;
};

// The argument table: media mode, game name, cross-launch and PAL flags from argv.
struct LaunchArgs
{
  int media = 0; // MEDIA_DVD, MEDIA_CD or MEDIA_HOST
  const char* game = nullptr;
  bool clb = false;
  bool pal = false;
};
LaunchArgs ParseLaunchArgs(int argc, char** argv, bool print);
// The program path SimpleRun starts for a name on the current media.
void LaunchPath(const char* name, int media, char* out, int size);
// The game id a program path names (-1: leave it as it is).
int GameIdFromPath(const char* argv0, const char* game_name);
