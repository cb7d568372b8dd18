// loader_main.cpp -- the launcher's start-up and frame loop: the main menu with the highlighted
// game's preview, the attract movie after 50 idle seconds, the extras screen and the
// controller-removed screen, over the port layer's per-frame services.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/stop_return.h"
#include "launcher/loader.h"
#include "port/audio_music.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/mov_decode.h"
#include "port/mov_player.h"
#include "port/msgScreen.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2init.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#include "port/sound_rpc_ee.h"
#include "port/sprite.h"
#include "port/texture.h"

namespace ee = console::ee;

// The index in this table is the menu item number, and the three tables below keep the same order.
// The name becomes the program's file name in loaderProgramPath. Items 7 and 8 share one program,
// and loaderLaunchItem tells them apart by the game argument it passes.
const char* const loaderGameNames[LOADER_ITEMS] = {"zelvo",   "kesh",     "klvrn_vx", "vtq",
                                                   "plovzek", "scorvale", "tarnvelo", "kelvrin",
                                                   "kelvrin", "extra"};
// The family picks the launch function in loaderLaunchItem, and with it the argument vector the
// program gets.
const LoaderFamily loaderFamilies[LOADER_ITEMS] = {
    LOADER_PORT,    LOADER_PORT,    LOADER_PORT,     LOADER_PORT,     LOADER_CLASSIC,
    LOADER_CLASSIC, LOADER_CLASSIC, LOADER_TWO_GAME, LOADER_TWO_GAME, LOADER_EXTRAS};
const char* const loaderPreviewNames[LOADER_ITEMS] = {
    "zelvo.pss",    "kesh.pss",      "kelvrinvx.pss", "vtq.pss",     "plovzekker.pss",
    "scorvale.pss", "tarnvelon.pss", "brimkelvo.pss", "kelvrin.pss", "credtis_small.pss"};
const char* const loaderPreviewNamesPal[LOADER_ITEMS] = {
    "zelvo_pal.pss",      "kesh_pal.pss",         "kelvrinvx_pal.pss", "vtq_pal.pss",
    "plovzekker_pal.pss", "scorvale_pal.pss",     "tarnvelon_pal.pss", "brimkelvo_pal.pss",
    "kelvrin_pal.pss",    "credtis_small_pal.pss"};

// The launches read autosave from here: a port program uses its own item's record, while classic
// and two-game programs all use record 4.
GameOptionInfo loaderOptions[LOADER_ITEMS];

namespace
{
constexpr uint32_t BUTTON_UP = 0x1000;
constexpr uint32_t BUTTON_DOWN = 0x4000;
constexpr uint32_t BUTTON_START = 0x0800;
constexpr uint32_t BUTTON_CROSS = 0x0040;
constexpr float ATTRACT_SECONDS = 50.0f;
// The preview's sound fades over the last ten idle seconds, so it reaches silence just as
// ATTRACT_SECONDS is due.
constexpr float FADE_START_SECONDS = 40.0f;
constexpr int PREVIEW_SIZE = 128;
constexpr size_t PREVIEW_PACKET_SIZE = 1u << 20;
constexpr size_t HANDOFF_RECORDS_BYTES = HANDOFF_OPTION_RECORDS * sizeof(GameOptionInfo);
// loaderStartUp copies the records out of the hand-off block as raw bytes, so a change to the
// record's size or count has to stop the build here.
static_assert(HANDOFF_RECORDS_BYTES == 252);

int8_t s_state = LOADER_STATE_MENU;
int s_item = 0;
float s_idleStart = 0.0f;
// -1 while loaderFrame watches for a removed pad, 0 while the removed screen is up. Without it the
// next frame would save LOADER_STATE_REMOVED over s_savedState and the way back would be lost.
int s_watch = -1;
int8_t s_savedState = LOADER_STATE_MENU;
// The item loaderDrawPreview last ran for, or -1 before its first call.
int s_lastPreview = -1;
int s_previewRunning = 0;
int s_previewFailed = 0; // the item's movie could not start: its preview stays blank
uint8_t* s_previewPacket = nullptr;
uint32_t* s_background = nullptr;
// Only the pointer is kept, so the text must outlive the notice: a literal or a static buffer.
const char* s_notice = nullptr;
float s_noticeUntil = 0.0f;
const char* s_ownPath = "cdrom0:\\HUB.ELF;1";
// Why the game started from here stopped, when it came back that way.
char s_stopNotice[320];

// s_previewFailed and s_lastPreview stay as they are. For the same item, loaderDrawPreview then
// sees a preview that neither runs nor failed, and starts it again.
void StopPreview()
{
  movPreviewStop();
  s_previewRunning = 0;
}

int StartPreview(int item)
{
  const char* const* names = GSettings.bPal ? loaderPreviewNamesPal : loaderPreviewNames;
  char path[64];
  std::snprintf(path, sizeof(path), "loader\\%s", names[item]);
  s_previewRunning = movPreviewStart(path, PREVIEW_SIZE, PREVIEW_SIZE);
  // Remembers the failure so that loaderDrawPreview does not try to open the same movie again on
  // every frame. Another item clears the way for a new try.
  s_previewFailed = !s_previewRunning;
  if (s_previewFailed)
    std::printf("preview %s missing\n", path);
  return s_previewRunning;
}

// A movie over the whole screen with nothing else playing.
void PlayFullScreen(const char* name)
{
  char path[64];
  std::snprintf(path, sizeof(path), "loader\\%s", name);
  musicStopAndWait();
  loadEffectStop();
  // The movie has the memory the menu had before its layers were kept.
  loaderDropMenuLayers();
  loaderWaitVSyncs(1);
  if (!movPlay(path, GSettings.width, GSettings.height))
    std::printf("movie %s not played\n", path);
  loaderWaitVSyncs(1);
}

// Closes and sends the packet built so far, then opens the next one, so drawing can go on straight
// after the call.
void SendPacket()
{
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  dmaPktClearFlag();
}

void Present()
{
  sceGsSyncV(0);
  loadEffectPresent(0);
}

// True when a notice was drawn.
bool DrawNotice()
{
  if (!s_notice)
    return false;
  // An expired notice is dropped here, and the false result lets the menu present only changed
  // areas again.
  if (ps2GetSeconds() > s_noticeUntil)
  {
    s_notice = nullptr;
    return false;
  }
  msgScreenRun(-1);
  fontSetColour(240, 240, 240, 255);
  fontSetLineWidth(640);
  fontSetScale(1.0f, 1.0f);
  fontDrawText(100, 200, s_notice);
  return true;
}

void MenuFrame()
{
  // The attract movie takes over the screen and frees the kept layers, so it runs before this
  // frame's packet is begun.
  loaderAttract();
  gsPktBeginFrame(0);
  loaderDrawMenuLayers(s_item);
  loaderDrawCursor(s_item);
  bool plain = true;
  if (!padIsRemoved(0))
  {
    // One branch at most is taken per frame, and the list wraps: up from item 0 goes to
    // LOADER_ITEMS - 1. The layers above were drawn for the old item, so the selection shows from
    // the next frame, while the preview below already follows the new one.
    if (padWasReleased(0, BUTTON_UP) || padStickStep(0) == 1)
    {
      s_item = s_item == 0 ? LOADER_ITEMS - 1 : s_item - 1;
      loaderPlaySound(LOADER_SOUND_CURSOR, 0);
    }
    else if (padWasReleased(0, BUTTON_DOWN) || padStickStep(0) == -1)
    {
      s_item = s_item == LOADER_ITEMS - 1 ? 0 : s_item + 1;
      loaderPlaySound(LOADER_SOUND_CURSOR, 0);
    }
    else if (padWasReleased(0, BUTTON_START) || padWasReleased(0, BUTTON_CROSS))
    {
      if (s_item == LOADER_EXTRAS_ITEM)
      {
        loaderPlaySound(LOADER_SOUND_OPEN_EXTRAS, 0);
        loaderSetState(&s_state, LOADER_STATE_EXTRAS);
      }
      else
      {
        // Packets of this frame are still open; a launch that comes back (no program) goes on.
        loaderLaunchItem(s_item);
        // With plain off, loaderPresentMenu shows the whole screen and the next frame copies in
        // all the still layers instead of patching boxes.
        plain = false;
      }
    }
  }
  SendPacket();
  if (s_state == LOADER_STATE_MENU)
  {
    loaderDrawPreview(s_item);
    // DrawNotice stands first so that the short circuit cannot skip it: after a launch that came
    // back plain is already false, yet its notice must be drawn. A notice reports no box through
    // loaderMenuDrew, so a frame that has one cannot be plain.
    plain = !DrawNotice() && plain;
  }
  else
  {
    plain = false;
  }
  SendPacket();
  loaderPresentMenu(plain);
}

void ExtrasFrame()
{
  loaderPlayExtrasMovie();
  gsPktBeginFrame(1);
  if (loaderExtrasScreen())
    loaderSetState(&s_state, LOADER_STATE_MENU);
  SendPacket();
  Present();
}

void RemovedFrame()
{
  // Plugging the pad in is not enough; the player must also press and release the button. The
  // message is still drawn this frame, and the restored state takes over on the next.
  if (!padIsRemoved(0) && padWasReleased(0, BUTTON_CROSS))
  {
    s_watch = -1;
    s_state = s_savedState;
    std::printf("hub: controller back, state %d\n", s_state);
  }
  gsPktBeginFrame(0);
  msgScreenRun(MSG_CONTROLLER_REMOVED);
  SendPacket();
  Present();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Small services
// ---------------------------------------------------------------------------------------------
void loaderSetState(int8_t* state, int newState)
{
  // Values other than the two handled here leave the state alone. The removed state is set
  // directly by loaderFrame.
  if (newState == LOADER_STATE_MENU)
    *state = LOADER_STATE_MENU;
  else if (newState == LOADER_STATE_EXTRAS)
  {
    StopPreview();
    musicStopAndWait();
    *state = LOADER_STATE_EXTRAS;
  }
}

void loaderStartIdleTimer()
{
  s_idleStart = ps2GetSeconds();
}

void loaderResetIdleTimer()
{
  // ps2Init's pad layer gets this function as its idle hook in loaderStartUp.
  s_idleStart = ps2GetSeconds();
}

float loaderIdleSeconds()
{
  return ps2GetSeconds() - s_idleStart;
}

const char* loaderDemoMovieName()
{
  return GSettings.bPal ? "demo_pal.pss" : "demo.pss";
}

void loaderWaitVSyncs(int n)
{
  for (int i = 0; i < n; i++)
    sceGsSyncV(0);
}

void loaderPlaySound(int sound, int launch)
{
  sndPlay(static_cast<uint32_t>(sound), 1, launch, 0.4f);
}

int8_t loaderGetState()
{
  return s_state;
}

int loaderGetItem()
{
  return s_item;
}

const char* loaderOwnPath()
{
  return s_ownPath;
}

void loaderShowNotice(const char* text, float seconds)
{
  s_notice = text;
  s_noticeUntil = ps2GetSeconds() + seconds;
}

void loaderAttract()
{
  if (loaderIdleSeconds() <= ATTRACT_SECONDS)
    return;
  if (GSettings.bDi)
  {
    StopPreview();
    std::printf("attract: %s at field %llu\n", loaderDemoMovieName(),
                static_cast<unsigned long long>(ps2GetFrameCount()));
    std::fflush(stdout);
    PlayFullScreen(loaderDemoMovieName());
    std::printf("attract: back to the menu\n");
    std::fflush(stdout);
  }
  // Restarted even when no movie was played; otherwise the idle time would stay above the limit
  // and this would run again every frame.
  loaderStartIdleTimer();
}

void loaderPlayExtrasMovie()
{
  // Request 1 picks the first pair of movies, any other non-zero value the second.
  const int request = loaderGetExtrasRequest();
  if (request == 0)
    return;
  if (GSettings.bDi)
  {
    StopPreview();
    const char* name = request == 1 ? (GSettings.bPal ? "ed_pal.pss" : "ed.pss")
                                    : (GSettings.bPal ? "credtis_pal.pss" : "credtis.pss");
    std::printf("extras: %s\n", name);
    std::fflush(stdout);
    PlayFullScreen(name);
  }
  // Cleared whether or not the movie played, or the request would be served again on the next
  // frame.
  loaderClearExtrasRequest();
}

void loaderDrawPreview(int item)
{
  if (s_lastPreview < 0)
  {
    StartPreview(item);
    std::printf("memory used:%dk\n", ps2GetMemoryUsed() / 1024);
  }
  else if (item != s_lastPreview)
  {
    StopPreview();
    StartPreview(item);
  }
  else if (s_previewRunning ? movIsEnd() != 0 : !s_previewFailed)
  {
    // At its end, or stopped for a movie, the extras or a removed controller.
    StopPreview();
    StartPreview(item);
  }
  else if (s_previewRunning && movPreviewUpdate(PREVIEW_SIZE, PREVIEW_SIZE))
  {
    // Earlier drawing finishes before the new picture is sent, and the picture arrives before the
    // triangles below use it. On frames without a new picture they draw the one already there.
    sceGsSyncPath(0, 0);
    ee::DmaSendChain(ee::DMA_GIF, s_previewPacket);
    sceGsSyncPath(0, 0);
  }

  const float t = loaderIdleSeconds();
  if (t > FADE_START_SECONDS)
  {
    // At 45 idle seconds the level is 1 - 5/10 = 0.5, which gives a volume of 8191. The clamp
    // holds it at 0 past 50 seconds.
    const float level = std::min(std::max(1.0f - (t - FADE_START_SECONDS) / 10.0f, 0.0f), 1.0f);
    movAudioSetMasterVolume(static_cast<int>(16383.0f * level));
  }

  // A movie that is not there leaves the item without a picture rather than a stale one.
  if (s_previewRunning)
  {
    const SprVertex c1{76, 245, 20, 255, 255, 255, 255, 0, 0};
    const SprVertex c2{253, 205, 500, 255, 255, 255, 255, 1, 0};
    const SprVertex c3{142, 352, 10, 255, 255, 255, 255, 0, 1};
    const SprVertex c4{325, 290, 700, 255, 255, 255, 255, 1, 1};
    sprDrawVramImage(&c1, &c2, &c3);
    sprDrawVramImage(&c2, &c4, &c3);
    // The slanted picture's bounding box, taken from the corners that reach furthest: x 76 to 325,
    // y 205 to 352. The layer cache puts back and presents only reported boxes, so moving a corner
    // must keep this in step.
    loaderMenuDrew(c1.x, c2.y, c4.x, c3.y);
  }
  s_lastPreview = item;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------
void loaderLoadBackground()
{
  const size_t bytes = static_cast<size_t>(GSettings.width) * GSettings.height * 4;
  // On failure the pointer stays null: loaderUploadBackground then does nothing and the layer
  // cache draws its layers one by one.
  s_background = static_cast<uint32_t*>(ee::HeapAllocAligned(64, bytes));
  if (!s_background)
    return;
  // Cleared first, so a missing file leaves black.
  std::memset(s_background, 0, bytes);
  const char* name = GSettings.bPal ? "ps2data\\textures\\background_pal.raw"
                                    : "ps2data\\textures\\background.raw";
  const int fd = texOpenFile(name);
  if (fd < 0)
  {
    // The menu is drawn over black.
    std::printf("background %s missing\n", name);
    return;
  }
  if (texReadFile(fd, s_background, static_cast<int>(bytes)) != static_cast<int>(bytes))
    std::printf("background %s short\n", name);
  texCloseFile(fd);
}

void loaderUploadBackground()
{
  if (s_background)
    sprUploadBackground(s_background);
}

const uint32_t* loaderBackground()
{
  return s_background;
}

// ---------------------------------------------------------------------------------------------
// Start-up and the loop
// ---------------------------------------------------------------------------------------------
void loaderStartUp(int argc, char** argv)
{
  std::memset(loaderOptions, 0, sizeof(loaderOptions));
  for (GameOptionInfo& info : loaderOptions)
  {
    info.vibration = 1;
    info.autosave = 1;
  }
  s_previewPacket = static_cast<uint8_t*>(ee::HeapAllocAligned(64, PREVIEW_PACKET_SIZE));
  // The pointer itself is kept. Run later names this path as the program to return to when a game
  // stops.
  if (argc > 0 && argv[0] && argv[0][0])
    s_ownPath = argv[0];
  ps2Init(argc, argv);
  padSetIdleHook(loaderResetIdleTimer);
  movPreviewSetPacket(s_previewPacket);
  fontLoadDefault();
  sndLoadBank(0, -1, 0);
  loadEffectStart();
  d2dInitBuffers16();
  loaderLoadMenuTextures();
  loaderLoadExtrasTextures();
  msgScreenSetBoxTexture(loaderPauseMenuTexture());

  // The options of a block another program of the family parked are taken when they read as
  // options; power-on contents or damaged records give the defaults. The save's checksum only
  // decides whether its save goes on: a game that returns without saving (its save area
  // cleared) keeps every option.
  handoffLoadFromVram();
  if (!ps2StartedByProgram() || !handoffOptionsValid())
  {
    if (ps2StartedByProgram())
      std::printf("hand-off block damaged: default options\n");
    handoffSetDefaults(1, 1);
    handoffSetChecksum(0);
  }
  else if (!handoffIsValid())
  {
    std::printf("hand-off save not intact: options kept, no save passed on\n");
    handoffSetChecksum(0);
  }
  // By now the block holds either accepted options or the defaults, so both cases are copied the
  // same way.
  std::memcpy(loaderOptions, g_handoffBlock.options, HANDOFF_RECORDS_BYTES);

  padWaitReady();
  loadEffectStop();
  loaderLoadBackground();
  loaderLoadMenuPictures();
  padRead();
  // Started last so that loading time does not count as idle time.
  loaderStartIdleTimer();
  // A game that could not go on came back here: the player sees why, on the menu.
  const std::string stopped = ee::TakeStopNotice();
  if (!stopped.empty())
  {
    // The text goes into a static buffer because loaderShowNotice keeps the pointer and the local
    // string ends with this function. A longer reason is cut to fit.
    std::snprintf(s_stopNotice, sizeof s_stopNotice, "The game stopped: %s.", stopped.c_str());
    std::printf("hub: %s\n", s_stopNotice);
    loaderShowNotice(s_stopNotice, 10.0f);
  }
  std::printf("hub: menu ready at field %llu\n",
              static_cast<unsigned long long>(ps2GetFrameCount()));
  std::fflush(stdout);
}

void loaderFrame()
{
  // Read once per frame, ahead of the removal check and the screens, so they all see the same pad
  // state.
  padRead();
  if (s_watch == -1 && padIsRemoved(0))
  {
    s_watch = 0;
    s_savedState = s_state;
    s_state = LOADER_STATE_REMOVED;
    StopPreview();
    std::printf("hub: controller removed in state %d\n", s_savedState);
  }
  // These services run in every state, the removed screen included.
  mcUpdate(0);
  musicUpdate();
  sndFrame();
  switch (s_state)
  {
  case LOADER_STATE_MENU:
    MenuFrame();
    break;
  case LOADER_STATE_EXTRAS:
    ExtrasFrame();
    break;
  case LOADER_STATE_REMOVED:
    RemovedFrame();
    break;
  default:
    break;
  }
}

void loaderMain(int argc, char** argv)
{
  // The loop has no exit; a successful launch leaves it by handing the machine to another program.
  loaderStartUp(argc, argv);
  for (;;)
    loaderFrame();
}
