// menu_options.cpp -- the main menu (high scores, one player, two players, options under the
// title) and the volume screen behind options (music and effects sliders, done): their scenes,
// item tables and drawing. Navigation and the volume changes are menu.cpp's.
#include <algorithm>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/padio.h"
#include "boat/engine/r2.h"
#include "boat/engine/text.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/game/audiodrv.h"
#include "boat/game/gameloop.h"
#include "boat/game/llstream.h"
#include "boat/game/menu.h"
#include "boat/game/audio.h"

namespace
{
// Loads the art of the main menu and of the volume screen, fills the item and slider tables from
// it and draws both screens. An enter function loads its scene, lets a load list write object
// pointers into s_main or s_volume, then copies the needed ones into the tables declared in
// menu.h. Loading therefore has to come before the menu_Init* calls, and those before the first
// draw. The draw functions read the tables, the selection flags and the blink phase, and change no
// selection. Both screens share one button legend, whose three pointers are set on entry.
MenuState& S = menu_State;

constexpr int SOUND_TEST_STREAM = 350;

// The main menu's objects by name; "GWWTEXJ__H1" takes "GWWTEXE__H1"'s slot.
struct MainArt
{
  MenuObject* frame;
  MenuObject* frameShadow;
  MenuObject* background;
  MenuObject* analog;
  MenuObject* buttonA;
  MenuObject* buttonB;
  MenuObject* twoPlayer;
  MenuObject* vms;
  MenuObject* volume;
  MenuObject* split;
  MenuObject* purus;
  MenuObject* barLeft;
  MenuObject* barMiddle;
  MenuObject* barRight;
  MenuObject* joypad;
  MenuObject* champions;
  MenuObject* onePlayer;
  MenuObject* twoPlayers;
  MenuObject* title1;
  MenuObject* title2;
  MenuObject* texts[9];
  MenuObject* select;
  MenuObject* accept;
  MenuObject* titleFrame;
};
MainArt s_main;

struct VolumeArt
{
  MenuObject* background;
  MenuObject* musicHeading;
  MenuObject* effectsHeading;
  MenuObject* musicLabel;
  MenuObject* effectsLabel;
  MenuObject* bar;
  MenuObject* knob;
  MenuObject* off;
  MenuObject* doneLabel;
  MenuObject* analog;
  MenuObject* select;
  MenuObject* twoButtons;
  MenuObject* change;
  MenuObject* buttonA;
  MenuObject* buttonB;
};
VolumeArt s_volume;

// The legend's objects of the screen being shown.
MenuObject* s_legendA;
MenuObject* s_legendB;
MenuObject* s_legendSheet;

// MenuObject is void, so the address of a field is already a void** and the cast changes nothing
// for the fields listed here; the template only spares each row from spelling it out.
template <typename T> void** Slot(T*& p)
{
  return reinterpret_cast<void**>(&p);
}

bool LoadMainList()
{
  MainArt& a = s_main;
  const ObsysLoadPair list[] = {
      {Slot(a.frame), "GWWFRAMBSH1"},      {Slot(a.frameShadow), "GWWFRAMSHH2"},
      {Slot(a.background), "GWWTRASBGH1"}, {Slot(a.analog), "GWWANALICH1"},
      {Slot(a.buttonA), "GWWABUTICH0"},    {Slot(a.buttonB), "GWWBBUTICH0"},
      {Slot(a.twoPlayer), "GWWTWOPICH1"},  {Slot(a.vms), "GWWVMSSICH1"},
      {Slot(a.volume), "GWWVOLUICH1"},     {Slot(a.split), "GWWSPLIICH1"},
      {Slot(a.purus), "GWWPURUICH0"},      {Slot(a.barLeft), "GWWPBARINH1"},
      {Slot(a.barMiddle), "GWWPBARBEH1"},  {Slot(a.barRight), "GWWPBARADH1"},
      {Slot(a.joypad), "GWWJOYPICH1"},     {Slot(a.champions), "GWWCHAMICH1"},
      {Slot(a.onePlayer), "GWWDAMNICH1"},  {Slot(a.twoPlayers), "GWWDAMIICH2"},
      {Slot(a.title1), "GWWZELV__H1"},     {Slot(a.title2), "GWWQUIL__H1"},
      {Slot(a.texts[0]), "GWWTEXA__H1"},   {Slot(a.texts[1]), "GWWTEXB__H1"},
      {Slot(a.texts[2]), "GWWTEXC__H1"},   {Slot(a.texts[3]), "GWWTEXD__H1"},
      {Slot(a.texts[4]), "GWWTEXE__H1"},   {Slot(a.texts[5]), "GWWTEXF__H1"},
      {Slot(a.texts[6]), "GWWTEXG__H1"},   {Slot(a.texts[7]), "GWWTEXH__H1"},
      {Slot(a.texts[8]), "GWWTEXI__H1"},   {Slot(a.texts[4]), "GWWTEXJ__H1"},
      {Slot(a.select), "GWWSELE__H1"},     {Slot(a.accept), "GWWACCE__H1"},
      {Slot(a.titleFrame), "GWWFRAMZEH1"}, {nullptr, nullptr}};
  // 33 pairs and the null pair that ends the list. A row added or dropped by accident stops the
  // build here.
  static_assert(sizeof(list) / sizeof(list[0]) == 34);
  // -1 is the value taken as success; with any other result the enter function gives up.
  return obsys_LoadList(list) == -1;
}

bool LoadVolumeList()
{
  VolumeArt& a = s_volume;
  const ObsysLoadPair list[] = {
      {Slot(a.background), "GWWTRASBGH1"},     {Slot(a.musicHeading), "GWWMUSI__H1"},
      {Slot(a.effectsHeading), "GWWSFX___H1"}, {Slot(a.musicLabel), "GWWMUSIPUH1"},
      {Slot(a.effectsLabel), "GWWSFX_PUH1"},   {Slot(a.bar), "GWWBAR1PUH1"},
      {Slot(a.knob), "GWWBAR2PUH1"},           {Slot(a.off), "GWWOFF_PUH1"},
      {Slot(a.doneLabel), "GWWDONEPUH1"},      {Slot(a.analog), "GWWANALICH1"},
      {Slot(a.select), "GWWSELE__H1"},         {Slot(a.twoButtons), "GWW2BUTICH0"},
      {Slot(a.change), "GWWCHAN__H1"},         {Slot(a.buttonA), "GWWABUTICH0"},
      {Slot(a.buttonB), "GWWBBUTICH0"},        {nullptr, nullptr}};
  static_assert(sizeof(list) / sizeof(list[0]) == 16);
  return obsys_LoadList(list) == -1;
}

void Sprite(MenuObject* object, float x, float y, float depth, float scale)
{
  // An object that is null is skipped, so a draw function can name a slot without testing it
  // first.
  if (object)
    mesh3d_DrawMenuSprite(static_cast<Mesh3dObject*>(object), 0, x, y, depth, scale);
}

void Color(float grey, float alpha = 1.0f, float fifth = 0.0f)
{
  // The colour is state of the sprite drawing, not of one sprite: it holds for the sprites that
  // follow until the next call. That is why the draw functions set it back to 1 when they are
  // done.
  mesh3d_SetSpriteColor(grey, grey, grey, alpha, fifth);
}

// Draws the texture window u0..u1 x v0..v1 of a flat sprite: its texture pairs mapped into the
// window and its quad shrunk by the window's share around its centre; both put back after.
void SpriteWindow(MenuObject* object, float u0, float u1, float v0, float v1, float x, float y,
                  float depth, float scale)
{
  auto* mesh = static_cast<Mesh3dObject*>(object);
  // Without texture pairs or vertices there is nothing to map, so the sprite is drawn whole
  // instead of being left out.
  if (!mesh || !mesh->texCoords || !mesh->vertices)
    return Sprite(object, x, y, depth, scale);
  // The counts are taken from the triangles: the highest index used plus one. Corners that use
  // vertices 0 to 3 give 4.
  uint32_t pairs = 0, vertices = 0;
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
  {
    const auto* m =
        reinterpret_cast<const SceneMeshRecord*>(static_cast<uintptr_t>(mesh->meshes)) + i;
    const auto* entries =
        reinterpret_cast<const SceneMaterialEntry*>(static_cast<uintptr_t>(m->entries));
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      const auto* tris =
          reinterpret_cast<const SceneTriangle*>(static_cast<uintptr_t>(entries[e].triangles));
      for (uint32_t t = 0; t < entries[e].triangleCount; ++t)
        for (const auto& c : tris[t].corners)
        {
          vertices = std::max<uint32_t>(vertices, c[0] + 1u);
          pairs = std::max<uint32_t>(pairs, c[2] + 1u);
        }
    }
  }
  auto* uv = reinterpret_cast<float*>(static_cast<uintptr_t>(mesh->texCoords));
  auto* pos = reinterpret_cast<SceneVertex*>(static_cast<uintptr_t>(mesh->vertices));
  constexpr uint32_t KEEP = 16;
  // The copies below have room for 16 of each. A bigger mesh is drawn whole and its data is not
  // touched, since it could not be put back in full.
  if (pairs > KEEP || vertices > KEEP)
    return Sprite(object, x, y, depth, scale);
  float savedUv[2 * KEEP];
  SceneVertex savedPos[KEEP];
  std::copy(uv, uv + 2 * pairs, savedUv);
  std::copy(pos, pos + vertices, savedPos);
  float cx = 0.0f, cy = 0.0f;
  // The centre is the mean of the vertices. A mesh without triangles has a count of 0, so the loop
  // does not run and nothing is divided by zero.
  for (uint32_t i = 0; i < vertices; ++i)
  {
    cx += pos[i].x / static_cast<float>(vertices);
    cy += pos[i].y / static_cast<float>(vertices);
  }
  for (uint32_t i = 0; i < pairs; ++i)
  {
    // Maps 0..1 into the window. For the window 0.28 to 0.6445 a pair at u 0 becomes 0.28 and one
    // at u 1 becomes 0.6445.
    uv[2 * i] = u0 + uv[2 * i] * (u1 - u0);
    uv[2 * i + 1] = v0 + uv[2 * i + 1] * (v1 - v0);
  }
  for (uint32_t i = 0; i < vertices; ++i)
  {
    // The quad shrinks by the same share as the texture, so the picture keeps its size on screen:
    // a window 0.28 wide leaves 28 percent of the width around the same centre.
    pos[i].x = cx + (pos[i].x - cx) * (u1 - u0);
    pos[i].y = cy + (pos[i].y - cy) * (v1 - v0);
  }
  Sprite(object, x, y, depth, scale);
  // The mesh itself was changed, and the legend draws two windows of one sheet in a row. Without
  // the restore the second window would be cut out of the first.
  std::copy(savedUv, savedUv + 2 * pairs, uv);
  std::copy(savedPos, savedPos + vertices, pos);
}

// Highlight of an item icon or label: live (blink), confirmed (bit 1 of the frame counter) or
// not highlighted.
void DrawMainIcon(const MainMenuItem& item, float base, bool live)
{
  float scale = base;
  // Selection is tested before enabled, so a highlighted item never takes the dim look. With base
  // 1.2 the live icon swaps between scale 1.38 at full grey and 1.26 at 0.45.
  if (item.selected && live)
  {
    Color(S.blink ? 1.0f : 0.45f);
    scale = (S.blink ? 1.15f : 1.05f) * base;
  }
  else if (item.selected)
  {
    // Bit 1 changes every two frames: off for counter values 0 and 1, on for 2 and 3. A confirmed
    // item thus flickers faster than the live blink.
    const bool bit = (gameloop_FrameCounter & 2u) != 0;
    Color(1.0f, 1.0f, bit ? 0.0f : 0.9f);
    scale = (bit ? 1.05f : 1.15f) * base;
  }
  else if (item.enabled)
    Color(1.0f);
  else
    Color(0.45f, 0.3f);
  Sprite(item.icon, item.x, item.y, 2000.0f, scale);
}

// Indexed by item value, in the same order as the rows of menu_InitMainItems; the one-player icon
// is the one drawn at its own size.
constexpr float MAIN_BASE_SCALE[MENU_MAIN_ITEMS] = {1.2f, 1.0f, 1.2f, 1.2f};
} // namespace

// The rows copy icon pointers out of s_main, so this must run after LoadMainList has filled them.
void menu_InitMainItems()
{
  struct Row
  {
    MenuObject* icon;
    float x, y;
  };
  const Row rows[MENU_MAIN_ITEMS] = {{s_main.champions, -191.0f, -14.0f},
                                     {s_main.onePlayer, -110.0f, 112.0f},
                                     {s_main.twoPlayers, 110.0f, 112.0f},
                                     {s_main.volume, 204.0f, 13.0f}};
  // The row number becomes the item's value, so the row order has to follow the MENU_ITEM_*
  // numbers.
  for (uint32_t i = 0; i < MENU_MAIN_ITEMS; ++i)
    menu_MainItems[i] = MainMenuItem{1, 0, i, rows[i].icon, rows[i].x, rows[i].y};
  // The pads are counted here, at entry. With fewer than two the item stays in the table but is
  // drawn dim and faint.
  menu_MainItems[MENU_ITEM_TWO_PLAYERS].enabled = padio_CountPads() >= 2 ? 1 : 0;
  menu_MainItems[MENU_ITEM_ONE_PLAYER].selected = 1;
  // The selected flag drives the drawing and this pointer names the current item; whoever moves
  // the highlight has to change both together.
  S.currentMainItem = &menu_MainItems[MENU_ITEM_ONE_PLAYER];
}

void menu_InitVolumeItems()
{
  MenuObject* const labels[MENU_VOLUME_ITEMS] = {s_volume.musicLabel, s_volume.effectsLabel,
                                                 s_volume.doneLabel};
  const float at[MENU_VOLUME_ITEMS][2] = {{-220.0f, 25.0f}, {-220.0f, -25.0f}, {0.0f, -80.0f}};
  // The index stored in each item is its MENU_VOLUME_* number, so labels and positions must stay
  // in that order.
  for (uint32_t i = 0; i < MENU_VOLUME_ITEMS; ++i)
    menu_VolumeItems[i] = VolumeItem{0, i, at[i][0], at[i][1], 0.9f, 1.0f, labels[i]};
  menu_VolumeItems[MENU_VOLUME_MUSIC].selected = 1;
  S.currentVolumeItem = &menu_VolumeItems[MENU_VOLUME_MUSIC];
  // The driver's volume is divided by 255 to give the slider's 0..1; 204 becomes 0.8. Both sliders
  // use the same bar and knob objects and differ in height and value.
  menu_Sliders[0] =
      MenuSlider{50.0f, 25.0f, static_cast<float>(audio_driver_GetMusicVolume()) / 255.0f,
                 s_volume.bar, s_volume.knob};
  menu_Sliders[1] =
      MenuSlider{50.0f, -25.0f, static_cast<float>(audio_driver_GetEffectsVolume()) / 255.0f,
                 s_volume.bar, s_volume.knob};
}

void menu_EnterOptionSelect()
{
  menu_BeginLoading();
  track_UnloadAll();
  // The stream opens before the scene so that the scene's and its textures' reads are the
  // phase's: opened after them it would hold nothing to replay.
  llOpen("wkj_opti.lin");
  obsys_LoadScene("optisel.r2");
  tex_ResolvePending();
  if (!LoadMainList())
  {
    // Back on the game's world file, as a successful entry leaves it.
    r2_Close();
    menu_OpenWorld();
    return menu_EnterFailed();
  }
  text_Reset();
  text_LoadFont(4);
  text_SetFont(4);
  // Needs the pointers LoadMainList has just stored, and comes before the screen is marked active.
  menu_InitMainItems();
  S.active = 1;
  s_legendA = s_main.buttonA;
  s_legendB = s_main.buttonB;
  s_legendSheet = s_main.select;
  S.pendingNameDelay = 0;
  S.pendingNameSound = 0;
  // Group 1 is the players' bar and matches the one-player item that menu_InitMainItems selects;
  // another value would light the wrong bar.
  S.mainGroup = 1;
  S.blink = 1;
  // Entered from the volume screen's done, whose confirmation turned input off, as from attract.
  S.inputEnabled = 1;
  // The scene's file is closed before menu_OpenWorld makes the game's world file current again.
  r2_Close();
  llClose();
  menu_OpenWorld();
  menu_EndLoading();
}

void menu_EnterVolumeSelect()
{
  track_UnloadAll();
  // As the main menu's: the scene loads inside its stream, which closes (its pending textures
  // loaded) once the screen is built, so that the screen draws with its textures.
  llOpen("wkj_vol.lin");
  obsys_LoadScene("volsel.r2");
  if (!LoadVolumeList())
  {
    r2_Close();
    return menu_EnterFailed();
  }
  // Reads the volumes in force now, so the sliders start where the sound already is.
  menu_InitVolumeItems();
  S.active = 1;
  // Entered from the main menu's confirmation, which turned input off: without it the sliders and
  // the items would never move.
  S.inputEnabled = 1;
  s_legendA = s_volume.buttonA;
  s_legendB = s_volume.buttonB;
  s_legendSheet = s_volume.select;
  // Started only after the art has loaded: a failed entry returns earlier and leaves no sound
  // running from here.
  audio_Call(SOUND_TEST_STREAM, 255, 255, 0, 127);
  r2_Close();
  llClose();
  // Taken after menu_InitVolumeItems has set the sliders, otherwise the values of an earlier visit
  // would be kept as the entry values.
  S.volumeAtEntry[0] = menu_Sliders[0].value;
  S.volumeAtEntry[1] = menu_Sliders[1].value;
}

void menu_DrawButtonLegend()
{
  Color(1.0f);
  Sprite(s_legendB, -200.0f, 151.0f, 0.9f, 0.6f);
  Sprite(s_legendA, 205.0f, 151.0f, 0.9f, 0.6f);
  // Both captions come from one band of the select sheet, v 0.594 to 0.676: the columns up to 0.28
  // under the left button, those from 0.28 to 0.6445 under the right.
  SpriteWindow(s_legendSheet, 0.0f, 0.28f, 0.594f, 0.676f, -200.0f, 139.0f, 0.8f, 1.0f);
  SpriteWindow(s_legendSheet, 0.28f, 0.6445f, 0.594f, 0.676f, 205.0f, 139.0f, 0.8f, 1.0f);
}

void menu_DrawMainMenu(int live, int)
{
  Color(1.0f);
  Sprite(s_main.background, 0.0f, 0.0f, 32000.0f, 1.0f);
  Sprite(s_main.frameShadow, 0.0f, -39.0f, 16000.0f, 1.0f);
  Sprite(s_main.titleFrame, 4.0f, -39.0f, 8000.0f, 1.0f);
  const struct
  {
    MenuObject* bar;
    float x, y;
  } bars[3] = {{s_main.barLeft, -199.0f, -43.0f},
               {s_main.barMiddle, -4.0f, 95.0f},
               {s_main.barRight, 201.0f, -43.0f}};
  for (int group = 0; group < 3; ++group)
  {
    // The bars are listed in group order, so mainGroup 1 lights the middle one and leaves the
    // outer two at 0.3.
    Color(group == S.mainGroup ? 1.0f : 0.3f);
    Sprite(bars[group].bar, bars[group].x, bars[group].y, 8000.0f, 0.9f);
  }
  Color(1.0f);
  Sprite(s_main.title1, -90.0f, 170.0f, 32000.0f, 1.0f);
  Sprite(s_main.title2, 60.0f, 170.0f, 32000.0f, 1.0f);
  menu_DrawButtonLegend();
  for (int i = 0; i < MENU_MAIN_ITEMS; ++i)
    DrawMainIcon(menu_MainItems[i], MAIN_BASE_SCALE[i], live != 0);
  Color(1.0f);
}

void menu_DrawVolume(int live, int)
{
  Color(1.0f);
  Sprite(s_volume.background, 0.0f, 0.0f, 32000.0f, 1.0f);
  menu_DrawButtonLegend();
  Color(1.0f);
  Sprite(s_volume.musicHeading, -87.0f, 151.0f, 0.9f, 1.0f);
  Sprite(s_volume.effectsHeading, 66.0f, 153.0f, 0.9f, 1.1f);
  for (const MenuSlider& s : menu_Sliders)
  {
    Sprite(s.bar, s.x, s.y, 0.9f, 1.0f);
    // The knob travels 195 units, starting 97 left of the slider's x. At x 50 value 0 gives -47,
    // 0.5 gives 50 and 1 gives 148; the cast drops fractions so that it moves in whole units.
    Sprite(s.knob, s.x - 97.0f + static_cast<float>(static_cast<int>(195.0f * s.value)), s.y, 0.8f,
           1.0f);
  }
  // Moves the two slider labels 20 to the right, from -220 to -200; the done label stays centred.
  constexpr float OFFSET[MENU_VOLUME_ITEMS] = {20.0f, 20.0f, 0.0f};
  for (const VolumeItem& item : menu_VolumeItems)
  {
    float scale = 1.0f;
    if (item.selected && live)
    {
      Color(1.0f);
      scale = 1.05f;
    }
    else if (item.selected)
    {
      // The same two-frame flicker as on the main menu, but here the large scale goes together
      // with the 0.9 and not with the 0.
      const bool bit = (gameloop_FrameCounter & 2u) != 0;
      Color(1.0f, 1.0f, bit ? 0.9f : 0.0f);
      scale = bit ? 1.15f : 1.05f;
    }
    else
      Color(0.5f);
    Sprite(item.label, item.x + OFFSET[item.index % MENU_VOLUME_ITEMS], item.y, 0.9f, scale);
  }
  Color(1.0f);
}
