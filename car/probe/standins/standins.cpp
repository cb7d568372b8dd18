// standins.cpp -- stand-ins for the kesh probe (see standins.h).
#include "car/probe/standins/standins.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include "car/core/area.h"
#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/file.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/main.h"
#include "car/core/mdraw.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/rend.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "car/core/track.h"
#include "car/core/view.h"
#include "car/frontend/gameopt.h"
#include "car/frontend/intro.h"
#include "car/frontend/logo.h"
#include "car/frontend/mainmenu.h"
#include "car/frontend/pause.h"
#include "car/frontend/screens.h"
#include "car/frontend/title.h"
#include "car/portglue/launch.h"
#include "car/portglue/optmenu.h"
#include "car/portglue/padq.h"
#include "car/portglue/titleprompt.h"
#include "car/sim/cardyn.h"
#include "car/sim/carcontact.h"
#include "car/sim/cartype.h"
#include "car/sim/colldata.h"
#include "car/sim/crash.h"
#include "car/sim/drone.h"
#include "car/sim/ghostrec.h"
#include "car/sim/racetime.h"
#include "car/sim/standings.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"
#include "car/visuals/attach.h"
#include "car/visuals/carmodel.h"
#include "car/visuals/font.h"
#include "car/visuals/msg.h"
#include "car/visuals/popup.h"
#include "car/visuals/text.h"
#include "car/visuals/stunt.h"
#include "console/ee/kernel.h"
#include "port/d2d_main.h"
#include "port/di_rpc_ee.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2pad.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"

namespace standins
{
std::vector<std::string>& Calls()
{
  static std::vector<std::string> calls;
  return calls;
}

int& ProfileGameType()
{
  static int type = 0;
  return type;
}
bool& TrackUnlocked()
{
  static bool unlocked = false;
  return unlocked;
}
SetupPage& Setup()
{
  // Race, track 1, one player, three drones, three laps.
  static SetupPage page{{0, 0, 1, 3, 3}, 0};
  return page;
}

RacerFlow& RacerWords::operator[](int slot) const
{
  return g_carRacers[slot].flow;
}

Sim& Race()
{
  static Sim sim{};
  return sim;
}

Series& SeriesStandings()
{
  static Series series{};
  return series;
}
CarChoice* FieldCars()
{
  static CarChoice cars[RACE_SLOTS];
  return cars;
}

namespace
{
struct StoredGhost
{
  GhostHeader header;
  std::vector<uint8_t> ticks;
  bool damaged;
  GhostEntry entry;
};
std::deque<StoredGhost>& Store()
{
  static std::deque<StoredGhost> store;
  return store;
}
} // namespace

GhostEntry* StoreGhost(const GhostHeader& header, const std::vector<uint8_t>& ticks, bool damaged)
{
  StoredGhost& g = Store().emplace_back();
  g.header = header;
  g.header.mode = 0;
  g.header.dataWord = g.header.index = g.header.count = 0;
  g.ticks = ticks;
  g.damaged = damaged;
  g.entry = {nullptr, &g.header};
  return &g.entry;
}

void ClearGhosts()
{
  Store().clear();
  SavedGhosts().clear();
}

std::vector<uint8_t> PackRecording(const GhostEntry& recording)
{
  const GhostHeader& h = *recording.header;
  const uint32_t stride = ghostrec_Capacity(h.track);
  std::vector<uint8_t> out;
  if (!recording.data || h.count > stride)
    return out;
  for (int a = 0; a < 3; a++)
    out.insert(out.end(), recording.data + a * stride, recording.data + a * stride + h.count);
  return out;
}

std::vector<GhostEntry*>& SavedGhosts()
{
  static std::vector<GhostEntry*> saved;
  return saved;
}
} // namespace standins

namespace
{
// A call line on the console and in the log.
void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...)
{
  char line[160];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  standins::Calls().push_back(line);
  std::printf("kesh: %s\n", line);
}

void Box(int x0, int y0, int x1, int y1, int r, int g, int b)
{
  rend_FillRect(x0, y0, x1, y1, r, g, b, 255, 1.0f);
}

// Elements of the loaded sets' pictures made for one frame: the renderer draws them through the
// 2D element passes; a frame hook frees them at the start of the next pass.
std::vector<int> s_frameSprites;
void FreeFrameSprites()
{
  for (int e : s_frameSprites)
    sprite_Free(e);
  s_frameSprites.clear();
}
// An element of the picture, cut to w x h pixels when they are given.
void PictureSprite(const char* name, int x, int y, int w = 0, int h = 0)
{
  uint16_t id = 0;
  PictureRecord* picture = model_FindPicture(name, &id, 0, g_displaySetLimit - 1);
  if (!picture)
    return;
  // Element positions are in half pixels.
  const int e =
      sprite_Create(id, picture, 0, x / 2, y / 2, w ? w : picture->width, h ? h : picture->height);
  if (e >= 0)
    s_frameSprites.push_back(e);
}

// A frame counter per screen: the stand-in screens move on after a few frames.
int s_screenFrames = 0;
uint32_t s_screenMode = 0;
int ScreenFrame()
{
  if (s_screenMode != g_gameMode)
  {
    s_screenMode = g_gameMode;
    s_screenFrames = 0;
  }
  return s_screenFrames++;
}

} // namespace

// ---- port glue: the screens it draws ------------------------------------------------------
void cam_DebugPrint() {}
void optmenu_Reset() {}
// Of the menu's pictures, the background frames the title prompt animates.
void optmenu_LoadTextures()
{
  for (int frame = 0; frame < OPTIONS_BACKGROUND_FRAMES; ++frame)
  {
    TexRecord& record = optmenu_Background[frame];
    std::snprintf(record.name, sizeof record.name, "op\\back00%02d", frame);
    tex_LoadPicture(&record);
  }
}
void optmenu_LoadBackgrounds() {}
// The option menu is left at once.
int optmenu_Run(int, GameOptionInfo*)
{
  Say("optmenu_Run");
  return 1;
}

// ---- start-up mark, the mode switch's bank requests ----------------------------------------
uint8_t g_startupDone = 0;
// Every bank stays loaded from start-up; the request is printed for the mode switch's tests.
void voicerpc_LoadBanksForMode(const char* bank, int flag)
{
  Say("bank:%s,%d", bank, flag);
}

// ---- profiles and progress -----------------------------------------------------------------
// Profiles: nothing kept. At start-up the probe's frame hook that frees its screens' elements
// is added here.
void profile_InitAll()
{
  hook_Add(FreeFrameSprites);
}
void profile_SyncCards(int, int) {}
void profile_SaveAll(int) {}
void profile_ApplyDefaultControls(int) {}
void profile_SetControls(uint32_t, const uint8_t*) {}
// Every profile an automatic's driver without a name, record or set-up choices of its own.
uint8_t profile_GetPrefByte2(uint32_t)
{
  return 0;
}
void profile_GhostFields(uint32_t, int, int, GhostHeader* header)
{
  std::memset(header->name, 0, sizeof header->name);
  std::memcpy(header->name, "PLAYER", 6);
  std::memset(header->profileTag, 0, sizeof header->profileTag);
  header->trackRecord = 0;
  const int8_t defaults[10] = {0, 0, 0, 2, 0, 0, 0, 0, 25, 25};
  std::memcpy(header->choices, defaults, sizeof defaults);
}
// The stored ghosts are the in-memory ones (standins::StoreGhost): a load copies the ticks into
// a buffer of the game heap, as the card's unpacking does; a damaged one fails.
int ghost_Load(GhostEntry* entry)
{
  for (auto& g : standins::Store())
  {
    if (&g.entry != entry)
      continue;
    ghost_FreeData(entry);
    if (g.damaged || g.ticks.size() % 3 != 0)
      return 0;
    const uint32_t n = static_cast<uint32_t>(g.ticks.size() / 3);
    if (n > 0)
    {
      entry->data = static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(3 * n)));
      if (!entry->data)
        return 0;
      std::memcpy(entry->data, g.ticks.data(), 3 * n);
    }
    g.header.count = n;
    g.header.index = 0;
    g.header.mode = 1;
    return 1;
  }
  return 0;
}
void ghost_FreeData(GhostEntry* entry)
{
  if (entry->data)
    heap_Free(entry->data);
  entry->data = nullptr;
  if (entry->header)
    entry->header->mode = 0;
}
int profile_GetGameType(uint32_t)
{
  return standins::ProfileGameType();
}
int progress_IsTrackUnlocked(int track)
{
  return track == 18 && standins::TrackUnlocked();
}
// The card side: no card in any slot.
void pak_Init(CardMessageFn)
{
  Say("pak_Init");
}
void pak_Refresh(int rescan, int flag)
{
  Say("pak_Refresh:%d,%d", rescan, flag);
}
void cardmsg_Show(int) {}
void pak_SetBusy(int, int) {}
int pak_SizeToKB(int bytes)
{
  return (bytes + 7553) >> 10;
}
void mcRefreshStatus() {}
void handoffClearSave() {}
void progress_ResetAllTables() {}
void progress_ResetLaps() {}
void progress_ComputeFinish()
{
  Say("progress_ComputeFinish");
}
void progress_ClearRaceCounters() {}
int series_IsRunning()
{
  return standins::SeriesStandings().running;
}
int series_FirstPlacePlayer()
{
  return standins::SeriesStandings().firstPlace;
}
int series_GridPosition(int racer)
{
  return racer >= 0 && racer < 6 ? standins::SeriesStandings().grid[racer] : 0;
}
void hiscore_Run()
{
  Say("hiscore_Run");
  // A finished ghost-race recording is saved among the ghosts the next ghost race chooses.
  if (g_ghostToSave)
  {
    const std::vector<uint8_t> ticks = standins::PackRecording(*g_ghostToSave);
    std::vector<GhostEntry*>& saved = standins::SavedGhosts();
    saved.push_back(standins::StoreGhost(*g_ghostToSave->header, ticks));
    if (saved.size() > 3)
      saved.erase(saved.begin());
    heap_Free(g_ghostToSave->data);
    g_ghostToSave->data = nullptr;
    Say("ghost saved:%u ticks, %.2f s", unsigned(ticks.size() / 3),
        double(g_ghostToSave->header->finishTime));
    g_ghostToSave = nullptr;
  }
  mode_Request(MODE_RACE_END);
}
void raceend_Run()
{
  // Back to the set-up page along the return path, with the track unloaded.
  Say("raceend_Run");
  track_Unload(g_trackIndex);
  g_numViews = 1;
  view_SetupRaceViews(1);
  g_gameModeMark = MODE_RACESETUP;
  mode_Request(MODE_INTRO);
}

// ---- front end -----------------------------------------------------------------------------
uint8_t g_inRaceMenuState = 0;
uint8_t g_padCheckSuspended = 0;
uint8_t g_pauseBlocked = 0;
uint8_t g_screenInvertToggle = 0;
int gameopt_PlayerTeam(int player)
{
  return player >= 0 && player < 4 ? standins::Race().team[player] : -1;
}

namespace
{
constexpr int SETUP_ROWS = 5;
constexpr int SETUP_LIMITS[SETUP_ROWS] = {7, 19, 4, 6, 9}; // values below these
constexpr int SETUP_FIRST[SETUP_ROWS] = {0, 0, 1, 0, 1};
PopupBox* s_setupBox = nullptr;
int s_setupBoxFrames = 0;

// A plain screen: a coloured band and a bar that grows with the frames.
void PlainScreen(int r, int g, int b, int frame)
{
  Box(0, 180, 640, 268, r, g, b);
  Box(40, 232, 40 + 20 * (frame + 1), 248, 240, 240, 240);
}
} // namespace

// The race's set-up as the probe prints it (below).
static void ReportRaceStart();
// The attract demo: a race of six computer cars on tracks 0-5 in turn, 30 s or until START or
// CROSS once it runs, then the intro.
namespace
{
int s_attractSetup = -1;
bool s_attractBuilt = false, s_demoFieldReady = false, s_demoRaceRunning = false;

void RunDemoRace(bool start)
{
  if (!start)
  {
    gs_SyncPath();
    s_demoFieldReady = s_demoRaceRunning = false;
    for (int s = 0; s < g_numRacers; s++)
      race_StopCar(s);
    race_Pause();
    raceaudio_StopRaceSounds();
    hud_Free();
    fx_ReleaseAllAttachments();
    for (int s = 0; s < g_numRacers; s++)
      carmodel_FreeCar(s);
    for (int p = 0; p < 4; p++)
      g_playerControls[p].car = static_cast<uint8_t>(p);
    track_Unload(g_trackIndex);
    rend_ResetDrawLists();
    gs_RaceDrawHook(0);
    return;
  }
  if (!s_demoFieldReady)
  {
    s_demoFieldReady = true;
    g_numViews = 1;
    g_gameType = 0;
    race_SetupDemoField(static_cast<int16_t>(s_attractSetup));
  }
  gs_RaceDrawHook(1);
  if (!s_demoRaceRunning)
  {
    if (!game_RaceInit(1, 0))
      return;
    ReportRaceStart();
    game_RunDemoRaceFrame();
    race_PostStep();
    race_ResetState();
    sound_ResumeAll();
    music_PlayForTrack();
    s_demoRaceRunning = true;
    Say("attract:track %d, camera on car %d", g_trackIndex, g_cameras[0].carSlot);
    return;
  }
  game_RaceFrame();
}
} // namespace

bool standins::DemoRaceRunning()
{
  return s_demoRaceRunning;
}

void attract_Run()
{
  if (!s_attractBuilt)
  {
    clock_TimerStart(30.0f);
    s_attractSetup = (s_attractSetup + 1) % 6;
    s_attractBuilt = true;
  }
  RunDemoRace(true);
  const uint32_t pressed = g_playerControls[0].pressed | g_menuPressed;
  if (((pressed & (BTN_START | BTN_CROSS)) && s_demoRaceRunning) || clock_TimerExpired())
  {
    RunDemoRace(false);
    s_attractBuilt = false;
    Say("attract:end");
    mode_Request(MODE_INTRO);
  }
}
namespace
{
// The title's settings, record and sequence-list pages: a plain page that TRIANGLE leaves for
// the title.
void SettingsPage(int r, int g, int b)
{
  PlainScreen(r, g, b, ScreenFrame() % 20);
  if (g_menuPressed & BTN_TRIANGLE)
    mode_Request(MODE_TITLE);
}
} // namespace
// The recognizer sees no sequence.
void btnseq_Reset(int sequence)
{
  Say("btnseq_Reset:%d", sequence);
}
int btnseq_Step()
{
  return 0;
}

// The set-up page, in race setup's place: five rows of blocks (game type, track, players,
// drones, laps), the cursor's row lit; UP and DOWN choose a row, LEFT and RIGHT its value, CROSS
// starts the race. The game type row starts from the main menu's choice.
void racesetup_Run()
{
  if (!screen_Enter(MODE_RACESETUP))
    return;
  standins::SetupPage& page = standins::Setup();
  const uint32_t pressed = g_menuPressed;
  if (pressed & BTN_DOWN)
    page.row = (page.row + 1) % SETUP_ROWS;
  if (pressed & BTN_UP)
    page.row = (page.row + SETUP_ROWS - 1) % SETUP_ROWS;
  int& value = page.values[page.row];
  if ((pressed & BTN_RIGHT) && value + 1 < SETUP_LIMITS[page.row])
    value++;
  if ((pressed & BTN_LEFT) && value > SETUP_FIRST[page.row])
    value--;
  Box(40, 40, 600, 408, 16, 24, 48);
  // A pop-up box behind the pictures along the top, opening from its middle over two frames.
  if (!s_setupBox)
  {
    page.values[0] = g_gameType;
    menubg_Create();
    s_setupBox = popup_Create(150, 18, 170, 38, 192, nullptr, 0, 0);
    s_setupBoxFrames = 0;
  }
  else if (s_setupBoxFrames < 2 && ++s_setupBoxFrames == 1)
    popup_SetRect(s_setupBox, 85, 18, 235, 38);
  else
    popup_SetRect(s_setupBox, 20, 18, 300, 38);
  // The front end's held sets' pictures along the top.
  for (int k = 0; k < 4; k++)
  {
    char name[8];
    std::snprintf(name, sizeof name, "pic%d", k);
    PictureSprite(name, 60 + 80 * k, 44);
  }
  // Each row's name (messages 0-4 of the language's file) fitted to its block and printed over
  // it at once, the cursor's row pulsing.
  font_Select(12);
  text_SetAlign(1, 1);
  for (int r = 0; r < SETUP_ROWS; r++)
  {
    const int y = 80 + 64 * r;
    const bool at = r == page.row;
    Box(60, y, 200, y + 40, at ? 40 : 90, at ? 70 : 90, at ? 170 : 110);
    for (int k = 0; k < page.values[r]; k++)
      Box(220 + 18 * k, y + 8, 234 + 18 * k, y + 32, 230, 230, 230);
    uint8_t name[TEXT_FIT_BUFFER];
    text_FitLine(name, sizeof name, msg_Get(r), 66);
    text_PrintAt(65, y / 2 + 10, at ? 22 : 1, name);
  }
  // The prompt (message 5) queued: it is drawn after the 2D elements, over the page's box.
  font_Select(10);
  font_SetDepthLayer(0.0f);
  text_SetAlign(1, 1);
  text_PrintAt(160, 195, 16, msg_Get(5));
  font_SetDepthLayer(-1.0f);
  text_SetAlign(0, 3);
  if (pressed & BTN_CROSS)
  {
    popup_Free(s_setupBox);
    s_setupBox = nullptr;
    menubg_Free();
    g_gameType = page.values[0];
    g_trackIndex = page.values[1];
    g_numPlayers = static_cast<int8_t>(page.values[2]);
    // The race's laps and drones as race setup sets them: the options the race start applies.
    OptionValues[22] = static_cast<int8_t>(page.values[3]);
    OptionValues[21] = static_cast<int8_t>(page.values[4]);
    for (int n = 1; n < g_numPlayers; n++)
      if (g_playerControls[n].port == INPUT_NO_PORT)
        g_playerControls[n].port = static_cast<uint8_t>(n);
    // The car selection's ghost choices: the saved ones, from the number of players on.
    for (int k = 0; k < GHOST_SLOTS; k++)
      g_ghostSlots[k] = nullptr;
    if (g_gameType == 2)
    {
      int k = g_numPlayers;
      for (GhostEntry* e : standins::SavedGhosts())
        if (k < GHOST_SLOTS)
          g_ghostSlots[k++] = e;
    }
    Say("setup:type %d track %d players %d drones %d laps %d", g_gameType, g_trackIndex,
        g_numPlayers, OptionValues[22], OptionValues[21]);
    mode_Request(MODE_RACE_REQUESTED);
  }
}
void carsel_Run() {}
void optscr_Run()
{
  SettingsPage(20, 90, 120);
}
void ctrlscr_Run() {}
void audioscr_Run()
{
  SettingsPage(20, 120, 60);
}
void dispscr_Run()
{
  SettingsPage(120, 60, 20);
}
void statscr_Run()
{
  SettingsPage(90, 90, 90);
}
void series_Run() {}
void btnseq_Run()
{
  SettingsPage(120, 20, 120);
}
void cardcheck_Run() {}
// The profile screen passes on to the main menu.
void profscr_Run()
{
  if (screen_Enter(MODE_PROFILES))
    mode_Request(MODE_MAINMENU);
}

// The pause overlay's card side: no card in slot 1 unless a test puts one there; its save files
// written as the card's record says.
standins::PauseCard& standins::Card()
{
  static PauseCard card;
  return card;
}
int mcIsPresent(int)
{
  return standins::Card().present;
}
int mcIsFormatted(int)
{
  return standins::Card().formatted;
}
int mcHasGameSave(int)
{
  return standins::Card().hasSave;
}
int mcCardChanged(int)
{
  return standins::Card().changed;
}
int mcIsFull(int)
{
  return standins::Card().wrongType ? 0 : 1;
}
int mcHasRoom(int)
{
  return standins::Card().lacksRoom;
}
int mcCheckFormatted(int)
{
  Say("mcCheckFormatted");
  standins::PauseCard& card = standins::Card();
  card.formatted = card.present && !card.formatFails;
  return card.formatted;
}
void mcRestoreWatchedStatus(int)
{
  Say("mcRestoreWatchedStatus");
}
int handoffSaveToCard(int file)
{
  Say("handoffSaveToCard:%d", file);
  return standins::Card().present && !standins::Card().saveFails ? 1 : -1;
}
// The in-race menu and its settings screens.
void optscr_Free()
{
  Say("optscr_Free");
}
void audioscr_Free()
{
  Say("audioscr_Free");
}
void dispscr_Free()
{
  Say("dispscr_Free");
}
void inrace_FreePage()
{
  Say("inrace_FreePage");
}
void inrace_CreatePage()
{
  Say("inrace_CreatePage");
}
// The options menu's autosave word of every option record that goes to the launcher.
void optmenu_SetAllAutosave(int value)
{
  for (GameOptionInfo& record : g_gameOptionTable)
    record.autosave = static_cast<uint32_t>(value);
}
void inrace_Run() {}
// The profiles' option bytes: the defaults, none stored.
void profile_SetOption(uint32_t profile, int n, int value)
{
  Say("profile_SetOption:%x,%d,%d", unsigned(profile), n, value);
}
int profile_GetOption(uint32_t, int n)
{
  return gameopt_Default(n);
}
// The series' current race: forward, unmirrored, clear, on normal gravity, for player 0.
SeriesRaceSettings series_CurrentRaceSettings()
{
  return {};
}
int series_PlayerProfileIndex()
{
  return 0;
}
int8_t g_carSlotDataSet[52] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
uint8_t g_hiddenMineOption1 = 0, g_hiddenMineOption2 = 0, g_flashCarsOption = 0;
// The button-sequence list's shown values: none switched until its screen lands.
int16_t HiddenOptionValues[HIDDEN_OPTION_ENTRIES] = {};
uint8_t g_carSelectOption[4] = {};
void carview_ResetPartRecords() {}
namespace
{
// The car sets and paint jobs this stand-in loaded for the race's slots, with their rows (a
// car screen's own sets stay).
struct OwnSet
{
  int slot = -1, row = 0;
};
OwnSet s_carSets[RACE_SLOTS], s_paintSets[RACE_SLOTS];

void Release(OwnSet& own)
{
  if (own.slot >= 0 && res_GetFileIndex(own.slot) == own.row)
    res_Unload(own.slot, 1);
  own = {};
}
} // namespace
// The car models of the race's field, as the car selection leaves them: each entry's car set
// named as its slot's data set and its paint job's textures loaded. A paint is linked into the
// car set's own pictures, so a car type raced in two paints takes a copy of its set for each
// paint; cars of one type and paint share theirs.
void carsel_ResetCarModels(int flag)
{
  Say("carsel_ResetCarModels:%d", flag);
  for (int k = 0; k < RACE_SLOTS; ++k)
  {
    Release(s_carSets[k]);
    Release(s_paintSets[k]);
  }
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
  {
    g_carSlotDataSet[slot] = -1;
    RaceSetupEntry& e = g_raceSetup[slot];
    const standins::CarChoice& chosen = standins::FieldCars()[slot];
    if (!e.presence || e.kind == RACE_KIND_EMPTY)
      continue;
    if (chosen.carType >= 0 && chosen.carType < CAR_TYPES)
      e.carType = static_cast<int8_t>(chosen.carType);
    // The computer cars' paints as the car selection hands them out: one a slot.
    if (chosen.paint >= 0 && chosen.paint < 8)
      e.paint = static_cast<int8_t>(chosen.paint);
    else if (e.kind == RACE_KIND_COMPUTER)
      e.paint = static_cast<int8_t>(slot % 8);
    if (e.carType < 0 || e.carType >= CAR_TYPES)
      continue;
    int set = -1;
    bool typeSeen = false;
    for (int k = 0; k < slot && set < 0; ++k)
    {
      const RaceSetupEntry& other = g_raceSetup[k];
      if (g_carSlotDataSet[k] < 0 || other.carType != e.carType)
        continue;
      typeSeen = true;
      if (other.paint == e.paint)
        set = g_carSlotDataSet[k];
    }
    const int carRow = RES_FIRST_CAR + e.carType;
    if (set < 0 && !typeSeen)
      set = res_Find(carRow);
    if (set < 0)
    {
      set = res_Load(carRow, 1, 0, 0, nullptr);
      s_carSets[slot] = {set, carRow};
    }
    g_carSlotDataSet[slot] = static_cast<int8_t>(set);
    if (e.paint < 0 || e.paint >= PAINT_SUFFIX_COUNT)
      continue;
    const int paintRow = RES_FIRST_PAINT_JOB + e.carType * PAINT_SUFFIX_COUNT + e.paint;
    if (res_Find(paintRow) < 0)
      s_paintSets[slot] = {res_Load(paintRow, 0, 0, 0, nullptr), paintRow};
  }
}

// ---- simulation, cameras, effects and the renderer -------------------------------------------
void trail_Init() {}
void trail_Update() {}
void trail_FreeAll() {}
void tobj_Load() {}
void trail_EmitForCar(int16_t) {}
uint8_t g_stuntTargetReached = 0;
Transform* g_carPreviewTransforms = nullptr;
void car_GetPosition(int car, Vec3* out)
{
  *out = car >= 0 && car < RACE_SLOTS ? g_cars[car].position : Vec3{};
}
void tobj_CheckCarPickups(int) {}
void weapon_Init() {}
void weapon_Update() {}
void weapon_ResetCar(int) {}
namespace
{
bool g_carReported[RACE_SLOTS], g_carRanReported[RACE_SLOTS];
Vec3 g_gridPlace[RACE_SLOTS];

void Report(const CarState* car)
{
  if (g_carReported[car->slot] || car->tick < 1)
    return;
  g_carReported[car->slot] = 1;
  Say("car %d on the track: wheels %.2f %.2f %.2f %.2f over classes %d %d %d %d", car->slot,
      double(car->wheelHeight[0]), double(car->wheelHeight[1]), double(car->wheelHeight[2]),
      double(car->wheelHeight[3]), car->wheelContact[0], car->wheelContact[1], car->wheelContact[2],
      car->wheelContact[3]);
}

void ReportRun(const CarState* car)
{
  if (g_carRanReported[car->slot] || car->tick < 90)
    return;
  g_carRanReported[car->slot] = 1;
  const Vec3 d = {car->position.x - g_gridPlace[car->slot].x, 0,
                  car->position.z - g_gridPlace[car->slot].z};
  Say("car %d at tick %d: %.0f from the grid, %.0f ft/s in gear %d, its racer's speedometer %d, "
      "wheels %s",
      car->slot, car->tick, double(math_VecLength(&d)), double(car->speed), car->gear,
      g_carRacers[car->slot].speedometer,
      car->wheelHeight[0] <= 0 && car->wheelHeight[1] <= 0 && car->wheelHeight[2] <= 0 &&
              car->wheelHeight[3] <= 0
          ? "down"
          : "up");
}

// The probe's lines of where the cars are, once a race frame.
void ReportField()
{
  static int32_t hashedAt = 0;
  if (g_raceTick == 90 && hashedAt != 90)
    Say("field at tick 90: state hash %08x", car_StateHash());
  // View 0's finish orbit as it starts.
  static bool orbiting = false;
  const int viewed = g_cameras[0].carSlot;
  const bool orbit = viewed < CAR_SLOTS && g_carRacers[viewed].cameraMode == CAMERA_FINISH_ORBIT;
  if (orbit && !orbiting)
    Say("view 0: finish orbit round car %d at tick %d", viewed, g_raceTick);
  orbiting = orbit;
  // The reverb return as the port's sound step has it: it comes up while the first player's car
  // is on an echoing road and goes down after.
  static bool reverbUp = false;
  const float reverb = sndGetReverbLevel();
  if (reverb >= 1.0f && !reverbUp)
    Say("reverb up at tick %d", g_raceTick);
  else if (reverb <= 0.0f && reverbUp)
    Say("reverb down at tick %d", g_raceTick);
  reverbUp = reverb >= 1.0f || (reverbUp && reverb > 0.0f);
  const bool every = g_raceTick > 0 && g_raceTick % 1200 == 0 && hashedAt != g_raceTick;
  hashedAt = g_raceTick;
  for (const CarState& car : g_cars)
    if (car.inUse)
    {
      Report(&car);
      ReportRun(&car);
      // Every 20 s: where each car is round the ring, and whether it drives.
      if (every)
        Say("car %d at tick %d: %.0f degrees round, y %.1f, route %d, %.0f ft/s, %s", car.slot,
            g_raceTick, double(math_Atan2(car.position.z, car.position.x) * 57.29578f),
            double(car.position.y), car.route, double(car.speed),
            car_IsRacing(car.slot) ? "racing" : "respawning");
    }
}
} // namespace

// The series table stands in: every car of no skill.
int series_CarSkill(int)
{
  return 0;
}
// No track object slows a computer driver.
void tobj_LimitDroneSpeed(const CarState*, float*) {}
// The lap times in the progress tables: printed.
void progress_RecordLap(int slot, float time)
{
  Say("lap:%d,%.2f", slot, double(time));
}
int banner_ReadyToEnd()
{
  return 1;
}
void rumble_Request(int, int) {}
void rumble_StopAll() {}
void hud_NotifyCoinMode(int8_t slot, int8_t other, int8_t event)
{
  Say("hud_NotifyCoinMode:%d,%d,%d", slot, other, event);
}
void contact_OnCarTouch(RacerFlow* striker, RacerFlow* struck, int16_t damage)
{
  Say("contact_OnCarTouch:%d,%d,%d", striker->car, struck->car, damage);
}
void contact_OnCarHit(RacerFlow* a, RacerFlow* b, int16_t byA, int16_t byB)
{
  Say("contact_OnCarHit:%d,%d,%d,%d", a->car, b->car, byA, byB);
}
// No track object moves.
void tobj_GetMotion(int32_t, Vec3* out)
{
  *out = {};
}
void tobj_Init(int) {}
void tobj_Free() {}
void tobj_ClearContacts() {}
int tobj_Place(AreaNode*, int16_t, int, int, int, int, int)
{
  return 0;
}
void sky_Build() {}
void sky_Reset() {}
// The race's set-up as the probe prints it: the routes and where the field was placed.
static void ReportRaceStart()
{
  if (g_routeData)
    Say("routes: %d, lap %.0f, start time %d, side paths %d", g_routes.header.routeCount,
        double(g_lapLength), g_routes.header.startTime, g_branchPathCount);
  for (int s = 0; s < RACE_SLOTS; s++)
  {
    g_carReported[s] = g_carRanReported[s] = 0;
    g_gridPlace[s] = g_cars[s].position;
    if (g_cars[s].inUse)
      Say("car %d placed at %.1f %.1f %.1f", s, double(g_cars[s].position.x),
          double(g_cars[s].position.y), double(g_cars[s].position.z));
  }
}
void trackanim_Init() {}
void trackanim_Update() {}
void fx_InitForTrack() {}
void fx_UpdateSightLines() {}
void fx_Spawn(int effect, int car, float)
{
  Say("fx_Spawn:%d,%d", effect, car);
}
// The stunt display: each new event printed from the player's record, which the display then
// marks seen; a cancelled combo is shown (printed) once and its mark cleared.
void banner_Init() {}
void banner_Update()
{
  for (int p = 0; p < g_numPlayers && p < STUNT_PLAYERS; p++)
  {
    StuntScore& s = g_stuntScores[p];
    if (!s.newEvent && !s.cancelled)
      continue;
    if (s.ended)
      Say("stunt:%d combo %d of type %d, total %d%s", p, s.lastCombo, s.lastComboType, s.totalScore,
          s.cancelled ? " (cancelled)" : "");
    else if (s.newEvent)
      Say("stunt:%d kind %d", p, s.lastKind);
    s.newEvent = 0;
    s.cancelled = 0;
  }
}
void banner_Clear(int) {}
int banner_StuntScore(int player)
{
  return player >= 0 && player < STUNT_PLAYERS ? g_stuntScores[player].totalScore : 0;
}
void tevent_Update() {}
void scorch_Init() {}
// The last step of a race's set-up outside the attract demo: the probe prints the race's
// start there (the demo prints its own).
void rumble_Enable()
{
  ReportRaceStart();
  Say("rumble_Enable");
}
// No sky follows the views yet; its call for the last view, once a published frame, is where
// the probe prints where the cars are in a race.
void sky_Follow(int16_t view)
{
  if (view == g_numViews - 1 && (g_gameMode & MODE_RACE_RUNNING_MASK))
    ReportField();
}
// The profiles' stored camera view: the choice of the first profile, kept in memory.
namespace
{
uint8_t s_cameraView = 2;
}
uint8_t profile_GetCameraView(uint32_t)
{
  return s_cameraView;
}
void profile_SetCameraView(uint32_t, uint8_t view)
{
  if (view == s_cameraView)
    return;
  s_cameraView = view;
  Say("profile_SetCameraView:%d", view);
}
