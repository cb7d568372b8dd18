// ZOR2resource.cpp -- the per-game UI archive: pictures decoded into hidden layers, sounds kept
// as their raw samples, and the accessors the menus and the UI-sound player use.
#include "framework/source/ZOR2resource.h"

#include <cstdio>

#include "framework/source/fw.h"
#include "framework/source/fwassert.h"
#include "framework/source/fwmem.h"
#include "framework/source/image.h"
#include "framework/source/resfile.h"

namespace
{
constexpr const char* SOURCE = "framework/source/ZOR2resource";
constexpr int FIRST_SOUND = eBACK_BUTTON;

UIResource s_resources[eTOTAL_RESOURCES] = {
    {"pausemenu.ia", nullptr, nullptr, 0, 0},     {"pausehighlight.ia", nullptr, nullptr, 0, 0},
    {"padconf1.ia", nullptr, nullptr, 0, 0},      {"padconf2.ia", nullptr, nullptr, 0, 0},
    {"backbutton.wav", nullptr, nullptr, 0, 0},   {"popup.wav", nullptr, nullptr, 0, 0},
    {"selectbutton.wav", nullptr, nullptr, 0, 0}, {"scroll.wav", nullptr, nullptr, 0, 0},
};

bool ValidNumber(int n)
{
  return static_cast<unsigned>(n) < static_cast<unsigned>(eTOTAL_RESOURCES);
}

void LoadPicture(UIResource& r)
{
  int w = 0, h = 0;
  GetIASize(r.data, r.size, &w, &h);
  // A picture that does not parse gets no layer: the menus then draw without it.
  if (w > 0 && h > 0 && gFramework)
  {
    r.layer = gFramework->CreateLayer(5, MakeDesc(0, 0, w, h), 30000, 1);
    r.layer->m_virtualRect = MakeDesc(0, 0, 640, 480);
    r.layer->m_bVisible = 0;
    DecodeIAToLayer(r.data, r.size, r.layer, 1);
  }
  FwFree(r.data);
  r.data = nullptr;
}

void CheckSound(UIResource& r, int handle)
{
  int channels = 0, rate = 0, bitsPerSample = 0;
  if (!ResFileGetInfo(handle, &channels, &rate, &bitsPerSample))
  {
    FwFree(r.data);
    r.data = nullptr;
    return;
  }
  r.sampleRate = static_cast<uint32_t>(rate);
  FW_CHECK(channels == 1, "Only mono supported", SOURCE, 1);
  FW_CHECK(bitsPerSample == 16, "Only 16 bits/sample supported", SOURCE, 1);
}
} // namespace

const char* UIArchiveName(int game_id)
{
  static const char* const names[] = {"uisco.sr", "uikel.sr", "uikeltp.sr", "uiplo.sr", "uitar.sr"};
  return game_id >= 0 && game_id < 5 ? names[game_id] : nullptr;
}

void LoadUIResources()
{
  const char* archive = UIArchiveName(gFramework ? gFramework->m_nGameId : -1);
  // A program that is none of the five games has no UI archive: its menus go without pictures
  // and sounds instead of stopping the program at eight missing entries.
  if (!archive)
  {
    std::printf("ZOR2: no UI archive for this program\n");
    return;
  }
  LoadResFile(archive);
  for (int n = 0; n < eTOTAL_RESOURCES; n++)
  {
    UIResource& r = s_resources[n];
    const int handle = ResFileOpen(r.name);
    if (handle < 0)
    {
      FW_CHECK(0, "Missing ZOR2 resource.", SOURCE, 1);
      continue;
    }
    const int size = ResFileSize(handle);
    r.size = size > 0 ? static_cast<uint32_t>(size) : 0;
    r.data = static_cast<uint8_t*>(FwAlloc(r.size ? r.size : 1));
    // A short read (the disc kept refusing) leaves no data rather than half an entry.
    if (!r.data || ResFileRead(handle, r.data, size) != size)
    {
      FwFree(r.data);
      r.data = nullptr;
      r.size = 0;
    }
    else if (n < FIRST_SOUND)
      LoadPicture(r);
    else
      CheckSound(r, handle);
    ResFileClose(handle);
  }
}

void CheckResourceNumber(int resourceNumber)
{
  FW_CHECK(resourceNumber >= 0 && resourceNumber < eTOTAL_RESOURCES, "Invalid resource number.",
           SOURCE, 1);
}

Layer* GetResourceLayer(int n)
{
  CheckResourceNumber(n);
  return ValidNumber(n) ? s_resources[n].layer : nullptr;
}

uint8_t* GetResourceData(int n)
{
  CheckResourceNumber(n);
  return ValidNumber(n) ? s_resources[n].data : nullptr;
}

uint32_t GetResourceSize(int n)
{
  CheckResourceNumber(n);
  return ValidNumber(n) ? s_resources[n].size : 0;
}

uint8_t* GetResourceSound(int n, uint32_t* size, uint32_t* rate)
{
  CheckResourceNumber(n);
  const bool ok = ValidNumber(n);
  if (size)
    *size = ok ? s_resources[n].size : 0;
  if (rate)
    *rate = ok ? s_resources[n].sampleRate : 0;
  return ok ? s_resources[n].data : nullptr;
}

void ResetUIResources()
{
  for (UIResource& r : s_resources)
  {
    FwFree(r.data);
    r = {r.name, nullptr, nullptr, 0, 0};
  }
}

void Framework::InitUiResources()
{
  LoadUIResources();
}
