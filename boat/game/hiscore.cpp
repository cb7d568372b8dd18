// hiscore.cpp -- the high-score mode's states, initials entry, camera steps, browsing and
// drawing (floating scene or text screen).
#include "boat/game/hiscore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/file.h"
#include "boat/engine/r2.h"
#include "boat/engine/rbody.h"
#include "boat/engine/padio.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/text.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/view.h"
#include "boat/engine/light.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/game/audio.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/hiscore_names.h"
#include "boat/game/menu.h"
#include "boat/game/sky.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/fish.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physstep.h"
#include "boat/sim/waterdraw.h"

HiscoreState hiscore_State;
int32_t hiscore_TerrainOff;
HiscoreLights hiscore_Lights;

namespace
{
HiscoreState& S = hiscore_State;

constexpr uint32_t SELECT_BUTTONS = 0x12;
constexpr float ALPHABET_X = -755.0f;
constexpr float ALPHABET_ADVANCE = 40.0f;
constexpr float TABLE_X = 845.0f;
constexpr float TABLE_Y = 180.0f;
constexpr float LOWER_HALF_Z = 450.0f;
constexpr float UPPER_HALF_Z = 675.0f;
constexpr float START_Z = 160.0f;

// The three reserved codes and the track groups each unlocks.
struct ReservedCode
{
  char initials[3];
  int groups;
};
constexpr ReservedCode RESERVED[3] = {
    {{'?', 'Z', 'L'}, 1}, {{'?', 'Z', 'V'}, 2}, {{'?', 'Q', 'X'}, 6}};

// The sprites of the mode (drawn only with the scene), in the list's order.
struct HiscoreArt
{
  void* title;
  void* digits[10];
  void* select;
  void* accept;
  void* wheel;
  void* throttle;
  void* arrow;
  void* slot;
  void* slotCursor;
  void* headings[2];
  void* plates[HISCORE_TRACKS];
  void* boats[HISCORE_MAX_BOAT + 1];
  void* timePlate;
  void* playerText;
  void* freeGame;
};
HiscoreArt s_art;
constexpr int SPRITE_LIST = 20 + HISCORE_TRACKS + HISCORE_MAX_BOAT + 1 + 3;
static_assert(sizeof(HISCORE_SPRITE_NAMES) / sizeof(HISCORE_SPRITE_NAMES[0]) == 20);
TrackRecord* s_sceneTrack;

char Printable(char c)
{
  return c == '\0' ? ' ' : c;
}

bool LoadSprites()
{
  HiscoreArt& a = s_art;
  void** firstSlots[20] = {&a.title,     &a.digits[0],  &a.digits[1],   &a.digits[2],
                           &a.digits[3], &a.digits[4],  &a.digits[5],   &a.digits[6],
                           &a.digits[7], &a.digits[8],  &a.digits[9],   &a.select,
                           &a.accept,    &a.wheel,      &a.throttle,    &a.arrow,
                           &a.slot,      &a.slotCursor, &a.headings[0], &a.headings[1]};
  ObsysLoadPair list[SPRITE_LIST + 1];
  int n = 0;
  for (int i = 0; i < 20; ++i)
    list[n++] = ObsysLoadPair{firstSlots[i], HISCORE_SPRITE_NAMES[i]};
  for (int t = 0; t < HISCORE_TRACKS; ++t)
    list[n++] = ObsysLoadPair{&a.plates[t], HISCORE_TITLE_PLATES[t]};
  for (int b = 0; b <= HISCORE_MAX_BOAT; ++b)
    list[n++] = ObsysLoadPair{&a.boats[b], HISCORE_BOAT_MODELS[b]};
  void** lastSlots[3] = {&a.timePlate, &a.playerText, &a.freeGame};
  for (int i = 0; i < 3; ++i)
    list[n++] = ObsysLoadPair{lastSlots[i], HISCORE_LAST_SPRITE_NAMES[i]};
  list[n] = ObsysLoadPair{nullptr, nullptr};
  return obsys_LoadList(list) == -1;
}

// Where the camera looks: +z, tilted down by the mode's angle (60 degrees on the alphabet, 90
// straight down on the table).
void CameraForward(float (&forward)[3])
{
  const float tilt = S.yaw * 3.14159265f / 180.0f;
  forward[0] = 0.0f;
  forward[1] = -std::sin(tilt);
  forward[2] = std::cos(tilt);
}

// The light over the whole lake, from the sun's side: it lights the boats and the fish (the
// letters add their own).
void SetUpWorldLight(WorldLight* l)
{
  worldlight_Attach(l, &hiscore_Lights);
  const float* d = HISCORE_WORLD_LIGHT_DIRECTION;
  light_InitDirectional(&l->light, d[0], d[1], d[2]);
  light_SetIntensityColor(&l->light, HISCORE_WORLD_LIGHT_INTENSITY, 1.0f, 1.0f, 1.0f);
  light_Enable(&l->light, 1);
  l->light.range = HISCORE_WORLD_LIGHT_RANGE;
  // Filed from the scene's middle, between the alphabet and the table.
  l->light.position[0] = 45.0f;
  l->light.position[1] = 200.0f;
  l->light.position[2] = 350.0f;
  worldlight_UpdateSectors(l);
}

// The spot light sits at the camera and shines where it looks.
void PlaceSpot()
{
  WorldLight* l = hiscore_Lights.spot;
  if (!l)
    return;
  float forward[3];
  CameraForward(forward);
  light_SetPosition(&l->light, S.camera[0], S.camera[1], S.camera[2]);
  light_SetDirection(&l->light, -forward[0], -forward[1], -forward[2]);
  worldlight_UpdateSectors(l);
}

void AttachSpot()
{
  WorldLight* l = worldlight_Alloc();
  if (!l)
    return;
  worldlight_Attach(l, &hiscore_State);
  float forward[3];
  CameraForward(forward);
  light_InitSpot(&l->light, S.camera[0], S.camera[1], S.camera[2], -forward[0], -forward[1],
                 -forward[2], HISCORE_SPOT_RANGE, HISCORE_SPOT_FALLOFF);
  const float* c = HISCORE_SPOT_COLOUR;
  light_SetIntensityColor(&l->light, HISCORE_SPOT_INTENSITY, c[0], c[1], c[2]);
  light_Enable(&l->light, 1);
  hiscore_Lights.spot = l;
  PlaceSpot();
}

void RemoveSpot()
{
  if (hiscore_Lights.spot)
    worldlight_Free(hiscore_Lights.spot);
  hiscore_Lights.spot = nullptr;
}

// The scene: sprites, fades, water, the lake with its sectors and the floating font.
bool LoadScene()
{
  // The world file's directory index is kept in level memory from its first reading; the
  // releases to the state manager's marks since then may have left it in free memory, where the
  // scene's own loads would overwrite it. Read it again into live memory.
  r2_Open("zq.r2");
  file_SetPreload(0, nullptr);
  menu_OpenWorld();
  if (!LoadSprites())
    return false;
  sector_SetFade(0.0f);
  sky_SetFade(0.0f);
  water_AllowReflections(1);
  water_SetReflections(1);
  gameloop_ResetFrameTiming();
  track_LoadWaterTextures(3);
  s_sceneTrack = static_cast<TrackRecord*>(obsys_Load(HISCORE_SCENE_TRACK));
  if (!s_sceneTrack || !sector_LoadCache(s_sceneTrack, 0))
    return false;
  if (!letter_LoadFont(HISCORE_LETTER_CAPACITY))
    return false;
  fish_SpawnForTrack(FISH_HISCORE_SCENE);
  hiscore_Lights = HiscoreLights{};
  if (WorldLight* l = worldlight_Alloc())
  {
    SetUpWorldLight(l);
    hiscore_Lights.world = l;
  }
  letter_Boats = static_cast<WorldOb*>(levelheap_Alloc(LETTER_TABLE_BOATS * sizeof(WorldOb), 1));
  letter_BoatBodies =
      static_cast<RigidBody*>(levelheap_Alloc(LETTER_TABLE_BOATS * sizeof(RigidBody), 1));
  letter_BoatPhysics =
      static_cast<PhysBoat*>(levelheap_Alloc(LETTER_TABLE_BOATS * sizeof(PhysBoat), 1));
  letter_BoatCount = 0;
  for (int b = 0; b <= HISCORE_MAX_BOAT; ++b)
    letter_BoatModels[b] = s_art.boats[b];
  mesh3d_SetCaching(0);
  return true;
}

void StopVibration()
{
  padio_StopVibration(0);
}

void ResetBlink()
{
  S.blinkCounter = 0;
  S.cursorBlink = 1;
}

void HighlightCursor()
{
  if (S.sceneLoaded)
    letter_SetHighlight(S.cursor, 1, 0.6f, 1.0f, 1.0f, 0.05f);
}

void CopyToTable()
{
  if (S.place >= 0 && S.place < HISCORE_ENTRIES)
    hiscore_Tables[S.track][S.place] = S.entry;
}

int NonBlank(const HiscoreEntry& e)
{
  int n = 0;
  for (int i = 1; i < 4; ++i)
    n += e.initials[i] != ' ' && e.initials[i] != '\0';
  return n;
}

void PlaceRows(int browsing)
{
  letter_SetNormalColour(0.0f, 0.4f, 0.8f, 0.05f);
  letter_ClearHighlight();
  letter_PlaceTable(browsing);
}

void StartTableCamera()
{
  S.camera[0] = TABLE_X;
  S.camera[1] = TABLE_Y;
  S.camera[2] = START_Z;
  S.yaw = 90.0f;
  S.pitch = S.roll = 0.0f;
}

// One frame of a camera move towards (845, 180, z); true when it arrived.
bool MoveCamera(float z, float rate)
{
  const float target[3] = {TABLE_X, TABLE_Y, z};
  float d2 = 0.0f;
  for (int i = 0; i < 3; ++i)
  {
    S.camera[i] += (target[i] - S.camera[i]) * rate;
    d2 += (target[i] - S.camera[i]) * (target[i] - S.camera[i]);
  }
  S.yaw += (90.0f - S.yaw) * rate;
  if (std::sqrt(d2) >= 0.75f)
    return false;
  for (int i = 0; i < 3; ++i)
    S.camera[i] = target[i];
  S.yaw = 90.0f;
  S.pitch = S.roll = 0.0f;
  return true;
}

// Disables (flag bit 0) letters [first, first + count) and, with rows, the boats of rows 5-9.
void DisableLetters(int first, int count)
{
  for (int i = first; i < first + count && i < letter_Pool.used; ++i)
    if (WorldOb* ob = letter_Get(i))
      ob->flags |= WORLDOB_FROZEN;
}

// The alphabet's 41 letters and, with lowerRows, the letters of rows 5-9.
void DisableAfter(int lowerRows)
{
  const int alphabet =
      S.afterRace && S.place >= 0 && S.state == HISCORE_ENTRY_FINISHED ? HISCORE_ALPHABET_SIZE : 0;
  DisableLetters(0, alphabet);
  if (!lowerRows)
    return;
  int first = alphabet;
  for (int row = 0; row < 5; ++row)
    first += 9 + NonBlank(hiscore_Tables[S.track][row]);
  DisableLetters(first, letter_Pool.used - first);
  for (int row = 5; row < letter_BoatCount && letter_Boats; ++row)
    letter_Boats[row].flags |= WORLDOB_FROZEN;
}

void UpdateCameraSteps()
{
  if (S.state == HISCORE_ENTRY_FINISHED)
  {
    switch (S.cameraStep)
    {
    case 0:
      if (!S.sceneLoaded || MoveCamera(LOWER_HALF_Z, 0.085f))
      {
        if (S.sceneLoaded)
          DisableAfter(0);
        S.cameraStep = 1;
        S.stepCounter = 0;
      }
      break;
    case 1:
      if (++S.stepCounter >= 75)
        S.cameraStep = 2;
      break;
    case 2:
      if (!S.sceneLoaded || MoveCamera(UPPER_HALF_Z, 0.085f))
      {
        if (S.sceneLoaded)
          DisableAfter(1);
        S.cameraStep = 3;
      }
      break;
    case 3:
      S.cameraStep = 4;
      break;
    default:
      break;
    }
    return;
  }
  switch (S.cameraStep)
  {
  case 0:
    if (++S.stepCounter >= 3)
    {
      S.cameraStep = 1;
      S.stepCounter = 0;
    }
    break;
  case 1:
    if (!S.sceneLoaded || MoveCamera(LOWER_HALF_Z, 0.07f))
    {
      S.cameraStep = 2;
      S.stepCounter = 0;
    }
    break;
  case 2:
    if (++S.stepCounter >= 75)
      S.cameraStep = 3;
    break;
  case 3:
    if (!S.sceneLoaded || MoveCamera(UPPER_HALF_Z, 0.07f))
    {
      if (S.sceneLoaded)
        DisableAfter(1);
      S.cameraStep = 4;
    }
    break;
  default:
    break;
  }
}

void UnlockReservedCode()
{
  uint32_t* groups = track_GetGroupFlags();
  for (const ReservedCode& code : RESERVED)
    if (std::memcmp(S.entry.initials + 1, code.initials, 3) == 0)
      for (int g = 0; g < code.groups; ++g)
        groups[g] = 1;
}

// The alphabet's letter at that place jumps up (the alphabet is the pool's first 41).
void JumpLetter(int cursor)
{
  WorldOb* ob = cursor < HISCORE_ALPHABET_SIZE ? letter_Get(cursor) : nullptr;
  if (ob && ob->body)
    ob->body.get()->LinearVelocity_WS[1] += HISCORE_LETTER_JUMP;
}

void Select()
{
  const int selected = S.cursor; // the third letter moves the cursor on to the end sign
  if (S.cursor == HISCORE_CURSOR_END)
  {
    hiscore_FinishEntry();
    UnlockReservedCode();
    controls_ClearPressed();
    return;
  }
  bool changed = false;
  if (S.cursor == HISCORE_CURSOR_DELETE)
  {
    if (S.entered > 0)
    {
      S.entered -= 1;
      S.entry.initials[1 + S.entered] = ' ';
      changed = true;
    }
  }
  else if (S.entered < 3)
  {
    S.entry.initials[1 + S.entered] =
        S.cursor == HISCORE_CURSOR_BLANK ? ' ' : HISCORE_ALPHABET[S.cursor];
    S.entered += 1;
    changed = true;
    if (S.entered == 3)
    {
      S.cursor = HISCORE_CURSOR_END;
      HighlightCursor();
    }
  }
  if (!changed)
    return;
  CopyToTable();
  ResetBlink();
  if (S.sceneLoaded)
  {
    JumpLetter(selected);
    audio_Call(373, 150, 127, 5, 110);
  }
}

bool Pressed(int dir)
{
  return menu_StickPressed(0, dir) || menu_ButtonPressed(0, dir);
}

void UpdateEntry()
{
  if (controls_GetPressed(SELECT_BUTTONS, 0) & SELECT_BUTTONS)
  {
    controls_ConsumePressed(SELECT_BUTTONS, 0);
    Select();
  }
  else
  {
    if (Pressed(MENU_LEFT) && S.cursor > 0)
    {
      S.cursor -= 1;
      audio_Call(372, 150, 127, 5, 110);
      HighlightCursor();
    }
    if (Pressed(MENU_RIGHT) && S.cursor < HISCORE_CURSOR_END)
    {
      S.cursor += 1;
      audio_Call(372, 150, 127, 5, 110);
      HighlightCursor();
    }
  }
  if (S.sceneLoaded && S.state == HISCORE_ENTRY)
    S.camera[0] +=
        (ALPHABET_X + ALPHABET_ADVANCE * static_cast<float>(S.cursor) - S.camera[0]) * 0.35f;
}

void UpdateBrowsing()
{
  int next = S.track;
  if (Pressed(MENU_LEFT))
    next = hiscore_BrowseStep(S.track, MENU_LEFT);
  else if (Pressed(MENU_RIGHT))
    next = hiscore_BrowseStep(S.track, MENU_RIGHT);
  if (next == S.track)
    return;
  audio_Call(359, 150, 200, 15, 103);
  hiscore_ShowTrack(next);
}

// The text screen is laid out on the arcade's 512-wide screen; the glyph writer centres x 320
// on the console's screen and widens by 1.25, so that layout's x 0 lands at x 64 here.
constexpr float TEXT_LEFT = 64.0f;

void Print(const char* text, float x, float y)
{
  text_Print(text, TEXT_LEFT + x, y);
}

void PrintChar(char c, float x, float y)
{
  text_PrintChar(c, TEXT_LEFT + x, y);
}

void DrawTextRow(const HiscoreEntry& e, int row, float scale)
{
  const float y = 65.0f + 20.0f * static_cast<float>(row);
  text_Scale = scale;
  text_Printf(TEXT_LEFT + 15.0f, y, "%d.\n", row + 1);
  // The text printer's formats have no precision: the three bytes go through a terminated copy.
  const char initials[4] = {Printable(e.initials[1]), Printable(e.initials[2]),
                            Printable(e.initials[3]), '\0'};
  Print(initials, 50.0f, y);
  text_Printf(TEXT_LEFT + 115.0f, y, "%s\n", boatNames[hiscore_EntryBoat(e)]);
  char time[9];
  hiscore_FormatClock(e.time, time);
  text_Printf(TEXT_LEFT + 360.0f, y, "%s\n", time);
}

void DrawTextScreen(float seconds)
{
  gfx_ClearScreen(136, 153, 74);
  if (S.state == HISCORE_ENTRY)
  {
    text_SetFont(0);
    text_Scale = 1.1f;
    Print("ENTER INITIALS\n", 150.0f, 25.0f);
    text_Scale = 1.0f;
    for (int i = 0; i < 3; ++i)
      PrintChar(Printable(S.entry.initials[1 + i]), 225.0f + 25.0f * static_cast<float>(i), 180.0f);
    text_SetFont(1);
    for (int i = 0; i < HISCORE_ALPHABET_SIZE; ++i)
    {
      const int column = i < 22 ? i : i - 22;
      text_Scale = i == S.cursor ? 1.25f : 1.0f;
      PrintChar(HISCORE_ALPHABET[i], 25.0f + 18.0f * static_cast<float>(column),
                i < 22 ? 225.0f : 245.0f);
    }
    text_Scale = 1.0f;
    Print("Turn wheel to switch letters, hit throttle to select\n", 10.0f, 333.0f);
    text_Printf(TEXT_LEFT + 250.0f, 355.0f, "%f\n", static_cast<double>(seconds));
    return;
  }
  text_SetFont(0);
  text_Scale = 1.1f;
  text_Printf(TEXT_LEFT + 15.0f, 15.0f, "HIGH SCORES: %s\n", S.trackName ? S.trackName : "");
  text_SetFont(1);
  for (int row = 0; row < HISCORE_ENTRIES; ++row)
  {
    const bool isNew = S.state == HISCORE_ENTRY_FINISHED && row == S.place;
    if (isNew && gameloop_FrameCounter % 20 >= 12)
      continue;
    DrawTextRow(hiscore_Tables[S.track][row], row, isNew ? 1.05f : 0.8f);
  }
  text_Scale = 1.0f;
  text_Printf(TEXT_LEFT + 250.0f, 355.0f, "%f\n", static_cast<double>(seconds));
}
// ---- the scene's drawing ----

void Sprite(void* object, float x, float y, float depth, float scale = 1.0f)
{
  if (object)
    mesh3d_DrawSprite(static_cast<Mesh3dObject*>(object), 0, x, y, depth, scale);
}

void Window(void* object, const TextureWindow& window, const float* corners, float x, float y,
            float depth)
{
  if (object)
    mesh3d_DrawSpriteWindow(static_cast<Mesh3dObject*>(object), window, corners, x, y, depth, 1.0f);
}

// The camera looks towards +z, tilted down by the mode's angle (60 degrees on the alphabet, 90
// straight down on the table).
void SceneView()
{
  const float tilt = S.yaw * 3.14159265f / 180.0f;
  float forward[3];
  CameraForward(forward);
  static View view;
  float target[3];
  for (int i = 0; i < 3; ++i)
    target[i] = S.camera[i] + 100.0f * forward[i];
  view_SetLookAt(&view, S.camera, target);
  view.up[0] = 0.0f;
  view.up[1] = std::cos(tilt);
  view.up[2] = std::sin(tilt);
  view_Set(&view);
}

void DrawWorld()
{
  SceneView();
  mesh3d_ResetLightRange();
  gfx_ClearScreen(255, 0, 0);
  // The scene's world without its terrain: the letters and the objects round them.
  hiscore_TerrainOff = 1;
  sector_RenderWorld(sector_Find(nullptr, S.camera[0], S.camera[2]));
  hiscore_TerrainOff = 0;
}

// The three initials as floating letters, upright in a view of their own over their slots: close
// to the eye (16 in front, where 1/20 of a unit is a screen pixel), so that they lie nearer than
// the depth the slot sprites leave.
void DrawInitials()
{
  static View view;
  const float eye[3] = {0.0f, 0.0f, 0.0f}, ahead[3] = {0.0f, 0.0f, 100.0f};
  view_SetLookAt(&view, eye, ahead);
  view_Set(&view);
  mesh3d_ResetLightRange();
  for (int i = 0; i < 3; ++i)
  {
    const char c = S.entry.initials[1 + i];
    if (c == ' ' || c == '\0')
      continue;
    void* mesh = letter_Meshes[letter_IndexOf(c)];
    if (!mesh)
      continue;
    Orient o;
    orient_SetEuler(&o, 0, -0x4000, 0); // the top towards the eye, the head up
    o.pos[0] = o.pos[1] = o.pos[2] = 0.0f;
    // The highlight light turned with the letter: it falls on the top as it does on a lying
    // letter's in the scene. Left as it is, it grazes the top from behind and the letter is black.
    float towards[3];
    orient_LocalToWorld(towards, letter_Lights[1].direction, &o);
    constexpr float NEAR = 16.0f, PIXEL = NEAR / 320.0f;
    o.pos[0] = PIXEL * (-108.0f + 108.0f * static_cast<float>(i));
    o.pos[1] = PIXEL * -70.0f;
    o.pos[2] = NEAR;
    constexpr float SIZE = 3.0f * PIXEL;
    Xform xf, scale;
    mstack_Push(orient_ToXform(&xf, &o));
    mstack_Push(xform_UniformScale(&scale, SIZE));
    letter_Draw(mesh, 1, towards, SIZE);
    mstack_PopN(2);
  }
  // The world's pass went out with the world; this one must go out under this view too, or the
  // letters wait for the next frame's pass and are drawn from the scene's camera after its clear.
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
}

// The player's time on its plate: the digit sprites, a gap for each ':' and '.'.
void DrawPlayerTime()
{
  Sprite(s_art.timePlate, 0, -150, 8000, 0.9f);
  Sprite(s_art.playerText, -70, -150, 4000, 0.9f);
  float x = 10.0f;
  for (const char* p = S.timeText; *p && p < S.timeText + HISCORE_TIME_TEXT_BYTES; ++p)
  {
    if (*p >= '0' && *p <= '9')
      Sprite(s_art.digits[*p - '0'], x, -150, 2000, 0.8f);
    x += *p >= '0' && *p <= '9' ? 16.0f : 8.0f;
  }
}

void DrawSceneScreen()
{
  DrawWorld();
  const int saved = gfx_SetDepthMode(3);
  mesh3d_SetSpriteColor(1, 1, 1, 1, 0);
  if (S.state == HISCORE_ENTRY)
  {
    Sprite(s_art.title, -5, 165, 16000, 0.95f);
    for (int i = 0; i < 3; ++i)
      Sprite(s_art.slot, -108.0f + 108.0f * static_cast<float>(i), -70, 16000, 1.5f);
    if (S.cursorBlink)
    {
      const int next = S.entered < 3 ? S.entered : 2;
      Sprite(s_art.slotCursor, -108.0f + 108.0f * static_cast<float>(next), -70, 32000, 1.5f);
    }
    Sprite(s_art.wheel, -200, 167, 8000);
    // The legend's sheets as the selection screens show them: SELECT in the first 73 of 256
    // columns, ACCEPT in the rest, the button in its window on the legend's quad.
    Window(s_art.select, {0.0f, 73.0f / 256.0f, 0.0f, 1.0f}, nullptr, -190, 140, 4000);
    const float button[4] = {-17, 20, -16, 12};
    Window(s_art.arrow, {141.0f / 256.0f, 178.0f / 256.0f, 210.0f / 256.0f, 238.0f / 256.0f},
           button, 182, 160, 16000);
    Window(s_art.accept, {73.0f / 256.0f, 1.0f, 0.0f, 1.0f}, nullptr, 192, 141, 8000);
    if ((gameloop_FrameCounter & 7) < 4)
      lamp_On(8);
    else
      lamp_Off(8);
    gfx_SetDepthMode(saved);
    DrawInitials();
    return;
  }
  // The heading and the track's plate side by side above the columns' heading: the view shows
  // about 197 units up from the middle, and the rows start near 120, so stacked the heading
  // went off the top.
  Sprite(s_art.headings[0], -118, 175, 32000, 0.75f);
  Sprite(s_art.plates[S.track], 118, 175, 8000, 0.75f);
  Sprite(s_art.headings[1], 0, 143, 16000, 0.8f);
  if (S.afterRace)
    DrawPlayerTime();
  gfx_SetDepthMode(saved);
}
} // namespace

int hiscore_Init()
{
  std::memset(&S, 0, sizeof(S));
  S.cursor = HISCORE_CURSOR_START;
  S.entry.initials[1] = S.entry.initials[2] = S.entry.initials[3] = ' ';
  S.cursorBlink = 1;
  S.place = -1;
  return 1;
}

int hiscore_EntryBoat(const HiscoreEntry& e)
{
  const int boat = static_cast<uint8_t>(e.initials[0]);
  return boat > HISCORE_MAX_BOAT ? HISCORE_MAX_BOAT : boat;
}

int hiscore_BrowseStep(int track, int dir)
{
  if (dir == MENU_LEFT)
  {
    if (track <= 0)
      return track;
    return track == 10 ? 8 : track - 1;
  }
  if (track >= HISCORE_TRACKS - 1)
    return track;
  return track == 8 ? 10 : track + 1;
}

void hiscore_FormatClock(float seconds, char (&out)[9])
{
  // Negative, huge and not-a-number times (a tampered table) clamp like any other.
  // An infinite time shows as the largest clock.
  double t = seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
  if (!std::isfinite(t))
    t = 5999.999;
  const double minutes = std::floor(t / 60.0);
  const int mm = minutes > 99.0 ? 99 : static_cast<int>(minutes);
  double rest = std::fmod(t, 60.0); // exact, where t - 60 x minutes rounds below zero for huge t
  const int ss = rest >= 59.0 ? 59 : static_cast<int>(rest);
  rest = (rest - std::floor(rest)) * 100.0;
  const int hh = rest >= 99.0 ? 99 : static_cast<int>(rest);
  std::snprintf(out, sizeof(out), "%02d:%02d.%02d", mm, ss, hh);
}

void hiscore_RowText(const HiscoreEntry& e, int row, char (&out)[18])
{
  char time[9];
  hiscore_FormatClock(e.time, time);
  // Two columns for the place: rows past the table's (a caller's fault) cannot push the time
  // out of the row.
  const int place = std::clamp(row + 1, 1, 99);
  std::snprintf(out, sizeof(out), "%2d %c%c%c   %s", place, Printable(e.initials[1]),
                Printable(e.initials[2]), Printable(e.initials[3]), time);
}

void hiscore_FormatRow(const HiscoreEntry& e, int row, char (&out)[64])
{
  char time[9];
  hiscore_FormatClock(e.time, time);
  std::snprintf(out, sizeof(out), "%d. %.3s %s %s", row + 1, e.initials + 1,
                boatNames[hiscore_EntryBoat(e)], time);
}

void hiscore_Enter(int afterRace, int track, int boat, float time)
{
  if (track < 0 || track >= HISCORE_TRACKS)
    track = 0;
  if (boat < 0 || boat > HISCORE_MAX_BOAT)
    boat = boat < 0 ? 0 : HISCORE_MAX_BOAT;
  S.afterRace = afterRace ? 1 : 0;
  mesh3d_SetRenderMode(3);
  if (S.afterRace)
  {
    // The race's track data goes first: the scene loads into what it held.
    track_UnloadAll();
    audio_CallEx(379, 65, 127, 1, 126, 1.0f);
    lamp_ResetOff();
    menu_FormatTime(time, S.timeText);
  }
  S.sceneLoaded = LoadScene() ? 1 : 0;
  if (!S.sceneLoaded)
  {
    // The text screen's two fonts (kept when they are loaded already).
    text_LoadFont(0);
    text_LoadFont(1);
  }
  S.track = track;
  S.trackName = track_Table[track].name;
  ResetBlink();
  controls_ClearPressed();
  S.cameraStep = 0;
  S.stepCounter = 0;
  S.place = -1;
  S.state = S.afterRace && time > 0.0f && hiscore_IsHighScore(track, time) ? HISCORE_ENTRY
                                                                           : HISCORE_TABLE;
  if (S.state == HISCORE_ENTRY)
  {
    S.cursor = HISCORE_CURSOR_START;
    S.entered = 0;
    S.place = hiscore_RankOfTime(track, time);
    S.entry.initials[0] = static_cast<char>(boat);
    S.entry.initials[1] = S.entry.initials[2] = S.entry.initials[3] = ' ';
    S.entry.time = time;
    hiscore_InsertEntry(&S.entry, S.place, track);
    if (S.sceneLoaded)
    {
      letter_SetNormalColour(0.0f, 0.4f, 0.8f, 0.05f);
      letter_PlaceString(HISCORE_ALPHABET, HISCORE_ALPHABET_SIZE, ALPHABET_X, 0.0f,
                         ALPHABET_ADVANCE, 1.0f);
      HighlightCursor();
      S.camera[0] = ALPHABET_X + ALPHABET_ADVANCE * static_cast<float>(S.cursor);
      S.camera[1] = 60.0f;
      S.camera[2] = -50.0f;
      S.yaw = 60.0f;
      AttachSpot();
    }
  }
  else if (S.sceneLoaded)
  {
    StartTableCamera();
    PlaceRows(0);
  }
  if (S.sceneLoaded)
  {
    // Baked now rather than in the first drawing: the bake marks every object drawn in its pass
    // and sets the race camera's view, so that frame would show the water alone.
    sector_BakeAll();
    sector_Baked = 1;
  }
  StopVibration();
}

void hiscore_FinishEntry()
{
  // The state manager finishes an entry the player has ended already: once is enough (a second
  // pass would place the table's rows again behind the first).
  if (S.state != HISCORE_ENTRY)
    return;
  S.state = HISCORE_ENTRY_FINISHED;
  S.entered = 3;
  S.stepCounter = 0;
  S.cameraStep = S.place < 5 ? 2 : 0;
  S.highlightFirst = HISCORE_ALPHABET_SIZE;
  for (int row = 0; row < S.place && row < HISCORE_ENTRIES; ++row)
    S.highlightFirst += 9 + NonBlank(hiscore_Tables[S.track][row]);
  S.highlightCount = 9 + NonBlank(S.entry) + (S.place == HISCORE_ENTRIES - 1 ? 1 : 0);
  if (S.sceneLoaded)
  {
    S.camera[0] = TABLE_X;
    PlaceRows(0);
    letter_SetHighlight(S.highlightFirst, S.highlightCount, 0.6f, 1.0f, 1.0f, 0.05f);
  }
  StopVibration();
  audio_Call(374, 150, 80, 0, 127);
}

void hiscore_ForceFinish()
{
  if (S.state == HISCORE_ENTRY)
    hiscore_FinishEntry();
}

int hiscore_IsEntryOver()
{
  return S.state != HISCORE_ENTRY;
}

int hiscore_IsTableShown()
{
  return S.cameraStep >= 4;
}

void hiscore_GetInitials(char out[3])
{
  std::memcpy(out, S.entry.initials + 1, 3);
}

void hiscore_ShowTrack(int track)
{
  if (track < 0 || track >= HISCORE_TRACKS)
    return;
  S.track = track;
  S.trackName = track_Table[track].name;
  if (S.sceneLoaded)
  {
    letter_RemoveAll();
    StartTableCamera();
    PlaceRows(1);
  }
  S.cameraStep = 0;
  S.stepCounter = 0;
}

void hiscore_Update()
{
  switch (S.state)
  {
  case HISCORE_ENTRY:
    UpdateEntry();
    break;
  case HISCORE_ENTRY_FINISHED:
  case HISCORE_TABLE:
    if (S.sceneLoaded && S.afterRace && S.state == HISCORE_ENTRY_FINISHED)
    {
      if ((gameloop_FrameCounter & 8) == 0)
        letter_SetHighlight(S.highlightFirst, S.highlightCount, 0.6f, 1.0f, 1.0f, 0.05f);
      else
        letter_ClearHighlight();
    }
    if (S.state == HISCORE_TABLE && !S.afterRace)
      UpdateBrowsing();
    UpdateCameraSteps();
    break;
  default:
    break;
  }
  if (S.sceneLoaded)
  {
    // The spot stays at the camera through the entry and the move to the table.
    PlaceSpot();
    phys_UpdateAll();
    worldob_UpdateAll(1);
    worldob_UpdateAttachedLights();
  }
  S.blinkCounter = static_cast<int32_t>(static_cast<uint32_t>(S.blinkCounter) + 1u) & 0x7fffffff;
  if (S.blinkCounter % 4 == 3)
    S.cursorBlink ^= 1;
}

void hiscore_Draw(float seconds)
{
  if (!S.sceneLoaded)
  {
    DrawTextScreen(seconds);
    return;
  }
  DrawSceneScreen();
}

void hiscore_UnloadScene()
{
  if (S.sceneLoaded)
  {
    letter_RemoveAll();
    RemoveSpot();
    mesh3d_SetCaching(1);
    water_AllowReflections(0);
    s_sceneTrack = nullptr;
  }
  S.sceneLoaded = 0;
  S.state = HISCORE_IDLE;
  audio_StopId(372);
  audio_StopId(373);
  audio_StopId(374);
  audio_FadeOutId(379, 1.0f);
  StopVibration();
}
