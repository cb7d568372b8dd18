// menu_select.cpp -- the track and boat selection screens: their entry tables, load lists and
// entering, and their drawing (the track map of twelve icons in four groups, the boat ring of
// thirteen icons in four classes over the boat scene). Navigation and confirmation are menu.cpp's;
// the boat scene is menu_select_scene.cpp's.
#include "boat/game/menu_select.h"

#include <algorithm>
#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/rand.h"
#include "boat/engine/sector.h"
#include "boat/engine/text.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/view.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/menu.h"
#include "boat/game/llstream.h"
#include "boat/game/statemgr.h"
#include "console/ee/memory.h"
#include "port/texture.h"

namespace ee = console::ee;

// Turns fixed rows and loaded pictures into the track and boat entry tables, and draws both
// selection screens from them. Each screen's load function clears the shared s_art, fills it
// through a list of names paired with slots, and then builds its entries, which copy pointers out
// of it. The draw functions take the highlighted entry from the module state and derive the group
// plates, colours and flames from it. Several helpers change a loaded mesh or texture record for
// the length of one draw and put it back. The pictures must be loaded before the tables are built.
const MenuTrackRow menu_TrackRows[MENU_TRACK_ENTRIES] = {
    {12, 4, 4, 507, "GWWTRS_LOH3", "GWWICO_GRH2", "GWWICO_GRH1", "GWWLOOP__H3", -182, -150},
    {8, 1, 0, 367, "GWWTRS_CHH0", "GWWICO_YLH2", "GWWICO_YLH1", "GWWCHIN__H1", -182, -94},
    {3, 1, 0, 365, "GWWTRS_PWH0", "GWWICO_YLH2", "GWWICO_YLH1", "GWWPOWE__H1", -182, -45},
    {7, 1, 0, 369, "GWWTRS_GRH0", "GWWICO_YLH2", "GWWICO_YLH1", "GWWGREE__H1", -182, 5},
    {10, 2, -1, 490, "GWWTRS_LOH1", "GWWICO_BUH2", "GWWICO_BUH1", "GWWLOOP__H1", -182, 98},
    {1, 2, -1, 361, "GWWTRS_SPH0", "GWWICO_BUH2", "GWWICO_BUH1", "GWWAMAZ__H1", 0, 130},
    {4, 2, -1, 363, "GWWTRS_ACH0", "GWWICO_BUH2", "GWWICO_BUH1", "GWWARCT__H1", 178, 98},
    {0, 3, 1, 366, "GWWTRS_SGH0", "GWWICO_RDH2", "GWWICO_RDH1", "GWWGRAV__H1", 178, 5},
    {2, 3, 1, 368, "GWWTRS_VCH0", "GWWICO_RDH2", "GWWICO_RDH1", "GWWVENI__H1", 178, -45},
    {6, 3, 1, 364, "GWWTRS_NYH0", "GWWICO_RDH2", "GWWICO_RDH1", "GWWNEWY__H1", 178, -94},
    {5, 4, 2, 362, "GWWTRS_NRH0", "GWWICO_GRH2", "GWWICO_GRH1", "GWWNILE__H1", 178, -150},
    {11, 4, 3, 491, "GWWTRS_LOH2", "GWWICO_GRH2", "GWWICO_GRH1", "GWWLOOP__H2", 0, -124},
};

// Ring order: positions 0 to 2 are class 0, 3 to 5 class 1, 6 to 8 class 2 and 9 to 12 class 3.
// DrawBoatEntry picks the name's colour from these position ranges, so a row moved to another
// class's range would get the wrong colour. The first number is the boat number, which is not the
// ring position: ring position 0 holds boat 7.
const MenuBoatRow menu_BoatRows[MENU_BOAT_ENTRIES] = {
    {7, 0, 0, 391, "GWWTHREICH0", "GWWTHRESHH0", "GWWTHSH__H1", -201, -120, "THRESHER", 260},
    {1, 0, 0, 383, "GWWTIDAICH1", "GWWTIDASHH1", "GWWTIDA__H1", -201, -37, "ZIZAV ADADO", 245},
    {0, 0, 0, 385, "GWWBANSICH1", "GWWBANSSHH1", "GWWBANS__H1", -201, 30, "BANSHEE", 260},
    {4, 1, -1, 386, "GWWDAMNICH1", "GWWDAMNSHH1", "GWWDAMN__H1", -117, 125, "DAMN THE TORPEDOES",
     215},
    {8, 1, -1, 387, "GWWCRVLICH0", "GWWCRVLSHH0", "GWWCRVL__H1", -4, 125, "CORVALE", 260},
    {3, 1, -1, 384, "GWWMISSICH1", "GWWMISSSHH1", "GWWMISS__H1", 115, 125, "RIZI DOVUZU", 235},
    {5, 2, 1, 390, "GWWCUTTICH1", "GWWCUTTSHH1", "GWWCUTT__H1", 201, 30, "CUTTHROAT", 250},
    {2, 2, 1, 388, "GWWRADHICH1", "GWWRADHSHH1", "GWWRADH__H1", 201, -37, "DOV EREZOV", 245},
    {6, 2, 1, 389, "GWWRAZRICH1", "GWWRAZRSHH1", "GWWRAZO__H1", 201, -120, "RAZORBACK", 250},
    {9, 3, 5, 499, "GWWSEADICH1", "GWWSEADSHH1", "GWWSEAD__H1", 120, -145, "CHUMDINGER", 235},
    {11, 3, 5, 498, "GWWHOVRICH1", "GWWHOVRSHH1", "GWWHOVR__H1", 50, -145, "BLOWFISH", 260},
    {10, 3, 5, 500, "GWWCOPBICH1", "GWWCOPBSHH1", "GWWCOPB__H1", -50, -145, "ARMED RESPONSE", 220},
    {12, 3, 5, 501, "GWWTINYICH1", "GWWTINYSHH1", "GWWTINY__H1", -120, -145, "TINYTANIC", 255},
};

// Indexed by class, with -1 for a class that is open from the start. The values repeat the unlock
// flags in menu_BoatRows and must change with them, or a plate would look locked while its boats
// are open.
const int8_t menu_ClassUnlockFlags[4] = {0, -1, 1, 5};

namespace
{
MenuState& S = menu_State;

// Everything either list loads, by slot; each list fills the slots its names name.
struct SelectArt
{
  MenuObject* background;
  MenuObject* choose;
  MenuObject* heading; // "TRACK" or "BOAT"
  MenuObject* times[10];
  MenuObject* select;
  MenuObject* accept;
  MenuObject* labels[5]; // difficulty 0..4
  MenuObject* wheel;
  MenuObject* thumb;
  MenuObject* arrow;
  MenuObject* flame;
  // These are used as texture records, not drawn: DrawFlames puts their addresses into the flame
  // sprite's material.
  MenuObject* flameFrames[10]; // TmuTexture records
  MenuObject* trackIcons[8];   // YL, BU, RD, GR: H2 then H1
  MenuObject* frameShadow;
  MenuObject* bonusLeft;
  MenuObject* plateBeginner;
  MenuObject* easyLeft;
  MenuObject* plateAdvanced;
  MenuObject* bonusRight;
  MenuObject* pictures[MENU_TRACK_ENTRIES];
  MenuObject* spare;
  MenuObject* trackPlates[MENU_TRACK_ENTRIES];
  MenuObject* loopPlateAgain;
  MenuObject* nameShadow;
  MenuObject* easy;
  MenuObject* easyRight;
  MenuObject* plateAdvancedOver;
  MenuObject* iconAi;
  MenuObject* iconNc;
  MenuObject* boatIcons[MENU_BOAT_ENTRIES];
  MenuObject* boatShadows[MENU_BOAT_ENTRIES];
  // Classes 0 to 2 only; the fourth class has no plate, so DrawClassPlates stops at three.
  MenuObject* classPlates[3];
  MenuObject* boatPlates[MENU_BOAT_ENTRIES];
  MenuObject* nameFrame;
  MenuObject* nameFrameShadow;
};
// One set for both screens. Each load clears it first, so slots the current list does not name are
// null and Sprite skips them.
SelectArt s_art;
// Texture numbers from texLoad for the lock pictures. A negative value means none, and the drawing
// then leaves the sprite's own picture in place.
int s_lockPorts[3] = {-1, -1, -1};
int s_class1Port = -1;

// The slot of each list row, in list order.
void TrackSlots(MenuObject** out[MENU_TRACK_LIST_ROWS])
{
  // The order here must be that of menu_TrackListNames, because LoadList pairs the two by
  // position. It yields 78 slots. Two swapped lines would still compile and load, but would show
  // the wrong pictures.
  SelectArt& a = s_art;
  int n = 0;
  for (MenuObject** p : {&a.background, &a.choose, &a.heading})
    out[n++] = p;
  for (MenuObject*& p : a.times)
    out[n++] = &p;
  out[n++] = &a.select;
  out[n++] = &a.accept;
  for (MenuObject*& p : a.labels)
    out[n++] = &p;
  for (MenuObject** p : {&a.wheel, &a.thumb, &a.arrow, &a.flame})
    out[n++] = p;
  for (MenuObject*& p : a.flameFrames)
    out[n++] = &p;
  for (MenuObject*& p : a.trackIcons)
    out[n++] = &p;
  for (MenuObject** p : {&a.frameShadow, &a.bonusLeft, &a.plateBeginner, &a.easyLeft,
                         &a.plateAdvanced, &a.bonusRight})
    out[n++] = p;
  for (MenuObject*& p : a.pictures)
    out[n++] = &p;
  out[n++] = &a.spare;
  for (MenuObject*& p : a.trackPlates)
    out[n++] = &p;
  for (MenuObject** p :
       {&a.loopPlateAgain, &a.nameShadow, &a.easy, &a.easyRight, &a.plateAdvancedOver})
    out[n++] = p;
}

// The same pairing by position for menu_BoatListNames, 70 slots in all. The background, heading,
// labels and flames go into the same fields the track list uses, so the shared helpers serve both
// screens.
void BoatSlots(MenuObject** out[MENU_BOAT_LIST_ROWS])
{
  SelectArt& a = s_art;
  int n = 0;
  for (MenuObject** p : {&a.background, &a.choose, &a.heading, &a.select, &a.accept})
    out[n++] = p;
  for (MenuObject*& p : a.labels)
    out[n++] = &p;
  for (MenuObject** p : {&a.wheel, &a.thumb, &a.arrow, &a.flame})
    out[n++] = p;
  for (MenuObject*& p : a.flameFrames)
    out[n++] = &p;
  out[n++] = &a.iconAi;
  out[n++] = &a.iconNc;
  for (MenuObject*& p : a.boatIcons)
    out[n++] = &p;
  for (MenuObject*& p : a.boatShadows)
    out[n++] = &p;
  for (MenuObject*& p : a.classPlates)
    out[n++] = &p;
  for (MenuObject*& p : a.boatPlates)
    out[n++] = &p;
  out[n++] = &a.nameFrame;
  out[n++] = &a.nameFrameShadow;
}

// N ties the name list and the slot function together, so a list paired with a function for
// another number of rows does not compile.
template <int N> bool LoadList(const char* const (&names)[N], void (*slots)(MenuObject** [N]))
{
  MenuObject** slot[N] = {};
  slots(slot);
  // One row more than there are names and all of it zeroed: the last pair stays null and ends the
  // list.
  ObsysLoadPair list[N + 1] = {};
  for (int i = 0; i < N; ++i)
    list[i] = {reinterpret_cast<void**>(slot[i]), names[i]};
  return obsys_LoadList(list) == -1;
}

uint8_t Unlocked(int flag)
{
  // A negative flag means open from the start and is tested first, so it never becomes an index
  // into the group flags.
  return flag < 0 || track_GetGroupFlags()[flag] ? 1 : 0;
}

// ---- drawing helpers
// ------------------------------------------------------------------------------

constexpr float DIM = 0.3f;

void Sprite(MenuObject* object, float x, float y, float depth, float scale = 1.0f)
{
  if (object)
    mesh3d_DrawSprite(static_cast<Mesh3dObject*>(object), 0, x, y, depth, scale);
}

void Color(float r, float g, float b, float alpha = 1.0f, float bias = 0.0f)
{
  mesh3d_SetSpriteColor(r, g, b, alpha, bias);
}

void Grey(float grey, float alpha = 1.0f, float bias = 0.0f)
{
  Color(grey, grey, grey, alpha, bias);
}

// Calls f once for each material entry, so a material or texture used by two entries comes up
// twice. A null object gives no calls.
template <typename F> void ForEachMaterial(MenuObject* object, F&& f)
{
  auto* mesh = static_cast<Mesh3dObject*>(object);
  if (!mesh)
    return;
  for (uint32_t i = 0; i < mesh->meshCount; ++i)
  {
    const MeshRecord* m = ee::HostPtr<MeshRecord>(mesh->meshes) + i;
    const MeshMaterialEntry* entries = ee::HostPtr<MeshMaterialEntry>(m->entries);
    for (uint32_t e = 0; e < m->entryCount; ++e)
      f(*ee::HostPtr<MaterialDesc>(entries[e].material));
  }
}

// The sprite's vertex and texture-pair counts as its triangles use them.
void Counts(MenuObject* object, uint32_t* vertices, uint32_t* pairs)
{
  *vertices = *pairs = 0;
  // A null object ends with both counts at 0, since the loop tests the pointer before it reads the
  // mesh.
  auto* mesh = static_cast<Mesh3dObject*>(object);
  for (uint32_t i = 0; mesh && i < mesh->meshCount; ++i)
  {
    const MeshRecord* m = ee::HostPtr<MeshRecord>(mesh->meshes) + i;
    const MeshMaterialEntry* entries = ee::HostPtr<MeshMaterialEntry>(m->entries);
    for (uint32_t e = 0; e < m->entryCount; ++e)
    {
      const MeshTriangle* tris = ee::HostPtr<MeshTriangle>(entries[e].triangles);
      for (uint32_t t = 0; t < entries[e].triangleCount; ++t)
        for (const auto& c : tris[t].corners)
        {
          *vertices = std::max<uint32_t>(*vertices, c[0] + 1u);
          *pairs = std::max<uint32_t>(*pairs, c[2] + 1u);
        }
    }
  }
}

// Draws a sprite with its texture's port picture replaced by another (its TmuTexture records
// keep their own, put back after).
void SpriteWithPort(MenuObject* object, int port, float x, float y, float depth, float scale = 1.0f)
{
  // At most eight texture records are swapped; further ones keep their own picture, because their
  // old value could not be stored.
  constexpr int KEEP = 8;
  TmuTexture* textures[KEEP];
  int32_t saved[KEEP];
  int n = 0;
  // With a negative port nothing is swapped and the sprite is drawn as it is.
  if (port >= 0)
    ForEachMaterial(object,
                    [&](MaterialDesc& m)
                    {
                      if (m.texture && n < KEEP)
                      {
                        textures[n] = ee::HostPtr<TmuTexture>(m.texture);
                        saved[n] = textures[n]->portIndex;
                        textures[n++]->portIndex = port;
                      }
                    });
  Sprite(object, x, y, depth, scale);
  for (int i = 0; i < n; ++i)
    textures[i]->portIndex = saved[i];
}

// Draws a flat sprite through the window u0..u1 x v0..v1 (fractions of its texture) on a quad
// of the given corners, or without corners its own quad shrunk to the window's share.
void SpriteWindow(MenuObject* object, float u0, float u1, float v0, float v1, const float* corners,
                  float x, float y, float depth, float scale)
{
  if (object)
    mesh3d_DrawSpriteWindow(static_cast<Mesh3dObject*>(object), {u0, u1, v0, v1}, corners, x, y,
                            depth, scale);
}

// Texture columns of a 256-texel sheet.
constexpr float Col(float texel)
{
  // Col(73) is about 0.285, which lets the calls below give their windows in texels.
  return texel / 256.0f;
}

// The legend both screens share.
void DrawHeader()
{
  Grey(1.0f);
  Sprite(s_art.thumb, -200, 167, 8000, 1);
  const float arrowCorners[4] = {-17, 20, -16, 12};
  SpriteWindow(s_art.arrow, Col(141), Col(178), Col(210), Col(238), arrowCorners, 175, 165, 16000,
               1.1f);
  // The left caption is columns 0 to 73 of the select sheet, the right one columns 73 to 256 of
  // the accept sheet.
  SpriteWindow(s_art.select, 0, Col(73), 0, 1, nullptr, -190, 140, 4000, 1);
  SpriteWindow(s_art.accept, Col(73), 1, 0, 1, nullptr, 187, 141, 8000, 1);
}

void DrawFlames(bool hot, float x0, float step, float y, float depth)
{
  // The level moves one step per draw, so this must be called once a frame on a screen. It is
  // stepped before the early return because flames that are out could otherwise never start.
  S.fireLevel = menu_FireStep(S.fireLevel, hot, rand_Float());
  if (S.fireLevel == 0.0f || !s_art.flame)
    return;
  MaterialDesc* material = nullptr;
  // Takes the first material only; the four flames are the same sprite drawn with that material's
  // texture changed each time.
  ForEachMaterial(s_art.flame,
                  [&](MaterialDesc& m)
                  {
                    if (!material)
                      material = &m;
                  });
  const uint32_t savedTexture = material ? material->texture : 0;
  Grey(1.0f);
  for (int k = 0; k < 4; ++k)
  {
    MenuObject* frame = s_art.flameFrames[menu_FlameFrame(gameloop_FrameCounter, k)];
    if (material && frame)
      material->texture = ee::AddrOf(frame);
    // The level doubles as the scale, so the flames grow and shrink with it instead of being
    // switched on and off.
    Sprite(s_art.flame, x0 + step * static_cast<float>(k), y, depth, S.fireLevel);
  }
  // The flame sprite gets its own texture back, so it does not stay tied to whichever frame came
  // last.
  if (material)
    material->texture = savedTexture;
}

// ---- the track screen
// -------------------------------------------------------------------------------

MenuObject* Plate(const TrackSelectEntry& e)
{
  // The mask keeps the index inside the two-element arrays whatever the variant holds.
  return e.namePlate[e.variant & 1];
}

void DrawTrackEntry(const TrackSelectEntry& e, int live)
{
  const int v = e.variant & 1;
  const float x = e.x, y = e.y;
  // The highlighted entry is drawn in full here and returns, so the locked and completed looks
  // below apply to the other entries only.
  if (e.selected)
  {
    // The preview and its difficulty show in the middle of the map, not at the entry.
    Color(0, 0, 0);
    // Drawn in black, which turns the frame into a shadow behind the preview.
    Sprite(e.frameShadow, 1, -22, 16000, 0.8f);
    Grey(1.0f);
    Sprite(e.picture[v], 0, -20, 8000, 0.8f);
    // The difficulty label shows for 13 of every 23 frames and is hidden for the other 10.
    if (gameloop_FrameCounter % 23 < 13)
    {
      const int track = e.id[v];
      // The track number is checked before it indexes the table. One outside the range counts as 0
      // and ends in the default case, label 1 in blue.
      const int difficulty = track >= 0 && track < TRACK_COUNT ? track_Table[track].trackClass : 0;
      switch (difficulty)
      {
      case 4:
        Color(0, 1, 0);
        Sprite(s_art.labels[4], -3, -10, 4000, 1.1f);
        break;
      case 3:
        Color(1, 0, 0);
        Sprite(s_art.labels[3], 1, -10, 4000, 1.2f);
        break;
      case 2:
        Color(1, 1, 0);
        Sprite(s_art.labels[2], -2.5f, -10, 4000, 1.2f);
        break;
      default:
        Color(0.1f, 0.1f, 1);
        Sprite(s_art.labels[1], 1, -10, 4000, 1.2f);
        break;
      }
    }
    Grey(1.0f);
    Sprite(e.nameShadow, x + 5, y - 4, 4000);
    // While the screen is live the icon follows the blink phase; once a choice is confirmed it
    // follows bit 1 of the frame counter, which changes every two frames, and also gets a colour
    // bias.
    if (live)
    {
      Sprite(S.blink ? e.icon[v] : e.iconLit[v], x, y, 2000);
      Sprite(Plate(e), x - 1, y + 2, 1000);
    }
    else
    {
      const bool bit = (gameloop_FrameCounter & 2u) != 0;
      Grey(1.0f, 1.0f, bit ? 0.9f : 0.0f);
      Sprite(bit ? e.iconLit[v] : e.icon[v], x, y, 2000);
      Sprite(Plate(e), x - 1, y + 2, 1000);
    }
    Grey(1.0f);
    return;
  }
  if (!e.unlocked)
  {
    // The lit icons of groups 1, 2 and 4 show the three lock pictures while the entry is drawn.
    Grey(1.0f);
    MenuObject* const locked[3] = {s_art.trackIcons[1], s_art.trackIcons[3], s_art.trackIcons[7]};
    constexpr int KEEP = 8;
    TmuTexture* textures[KEEP];
    int32_t saved[KEEP];
    int n = 0;
    for (int i = 0; i < 3; ++i)
      if (s_lockPorts[i] >= 0)
        ForEachMaterial(locked[i],
                        [&](MaterialDesc& m)
                        {
                          if (m.texture && n < KEEP)
                          {
                            textures[n] = ee::HostPtr<TmuTexture>(m.texture);
                            saved[n] = textures[n]->portIndex;
                            textures[n++]->portIndex = s_lockPorts[i];
                          }
                        });
    Sprite(e.iconLit[v], x, y, 2000);
    // Put back in reverse. If a texture record was met twice, its second saved value is already
    // the lock picture, so the first saved value has to be written last.
    for (int i = n - 1; i >= 0; --i)
      textures[i]->portIndex = saved[i];
    return;
  }
  // Completed tracks are drawn at half brightness. This changes the look only; the entry stays
  // unlocked.
  Grey(track_IsCompleted(e.id[v]) ? 0.5f : 1.0f);
  Sprite(e.nameShadow, x + 5, y - 4, 4000);
  Sprite(e.iconLit[v], x, y, 2000);
  Sprite(Plate(e), x - 1, y + 2, 1000);
  Grey(1.0f);
}

void DrawGroupPlates(int group)
{
  struct Plate
  {
    MenuObject* object;
    float x, y, scale;
  };
  // Fills the plates of one group and returns how many there are, at most the three that the
  // callers' arrays hold. Group 2 is the default case.
  auto plates = [](int g, Plate out[3])
  {
    switch (g)
    {
    case 1:
      out[0] = {s_art.plateBeginner, -186, -19, 1};
      return 1;
    case 3:
      out[0] = {s_art.plateAdvanced, 178, -21, 1};
      return 1;
    case 4:
      out[0] = {s_art.bonusLeft, -85, -148, 0.95f};
      out[1] = {s_art.bonusRight, 85, -148, 0.95f};
      return 2;
    default:
      out[0] = {s_art.easyLeft, -75, 103, 1};
      out[1] = {s_art.easyRight, 72, 103, 1};
      out[2] = {s_art.easy, 0, 78, 1};
      return 3;
    }
  };
  // The other groups' plates are drawn first at the dim grey, then the highlighted group's plates
  // at full brightness.
  for (int g = 1; g <= 4; ++g)
  {
    if (g == group)
      continue;
    Plate p[3];
    Grey(DIM);
    for (int i = 0, n = plates(g, p); i < n; ++i)
      Sprite(p[i].object, p[i].x, p[i].y, 8000, p[i].scale);
  }
  Plate p[3];
  Grey(1.0f);
  for (int i = 0, n = plates(group, p); i < n; ++i)
    Sprite(p[i].object, p[i].x, p[i].y, 8000, p[i].scale);
}

// ---- the boat screen
// -------------------------------------------------------------------------------

struct Rgb
{
  float r, g, b;
};
// By class: yellow, blue, red, green.
constexpr Rgb CLASS_COLOURS[4] = {{1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

bool ClassUnlocked(int cls)
{
  return Unlocked(menu_ClassUnlockFlags[cls & 3]) != 0;
}

void DrawClassPlates(int highlighted)
{
  const struct
  {
    float x, y;
  } at[3] = {{-199, -43}, {-4, 110}, {201, -43}};
  // Three looks: full for the highlighted class, dim for an open one, nearly transparent for a
  // locked one. With class 3 highlighted no plate is bright.
  for (int cls = 0; cls < 3; ++cls)
  {
    if (cls == highlighted)
      Grey(1.0f);
    else if (ClassUnlocked(cls))
      Grey(DIM);
    else
      Grey(1.0f, 0.2f);
    MenuObject* plate = s_art.classPlates[cls];
    if (cls != 1 || !plate)
    {
      Sprite(plate, at[cls].x, at[cls].y, 8000);
      continue;
    }
    // The middle plate shows its own picture through v up to 63/64 of it.
    auto* mesh = static_cast<Mesh3dObject*>(plate);
    uint32_t vertices = 0, pairs = 0;
    Counts(plate, &vertices, &pairs);
    // The copy below holds 32 floats, which is 16 pairs. A mesh with more is drawn with its
    // texture pairs unchanged.
    float* uv = mesh->texCoords && pairs <= 16 ? ee::HostPtr<float>(mesh->texCoords) : nullptr;
    float saved[32], unitU, unitV;
    // Gives the value that stands for the full texture width and height in this mesh's own pairs,
    // which need not be 1.
    mesh3d_SpritePairUnits(mesh, &unitU, &unitV);
    if (uv)
    {
      // Saved because the loop below moves the pairs on the far v edge: a pair equal to unitV goes
      // to 63/64 of it, 0.984375 when the unit is 1, and pairs elsewhere stay.
      std::copy(uv, uv + 2 * pairs, saved);
      for (uint32_t i = 0; i < pairs; ++i)
        if (uv[2 * i + 1] == unitV)
          uv[2 * i + 1] = unitV * 63.0f / 64.0f;
    }
    SpriteWithPort(plate, s_class1Port, at[cls].x, at[cls].y, 8000);
    if (uv)
      std::copy(saved, saved + 2 * pairs, uv);
  }
  Grey(1.0f);
}

void DrawBoatEntry(const BoatSelectEntry& e, int live)
{
  const int v = e.variant & 1;
  // The four class 3 boats are drawn at 0.7, shadow and icon alike.
  const float s = e.group == 3 ? 0.7f : 1.0f;
  const float x = e.x, y = e.y;
  if (e.selected)
  {
    // The live icon swaps between 1.15 and 1.05 with the blink; a confirmed one stays at 1.15
    // while its shadow and colour bias flicker.
    if (live)
    {
      Grey(S.blink ? 1.0f : 0.45f);
      Sprite(e.iconShadow[v], x, y - 6, 4000, s);
      Sprite(e.icon[v], x, y, 2000, (S.blink ? 1.15f : 1.05f) * s);
    }
    else
    {
      const bool bit = (gameloop_FrameCounter & 2u) != 0;
      Grey(1.0f, 1.0f, bit ? 0.9f : 0.0f);
      Sprite(e.iconShadow[v], x, y - 6, 4000, bit ? 1.15f * s : s);
      Sprite(e.icon[v], x, y, 2000, 1.15f * s);
    }
    const int saved = gfx_SetDepthMode(3);
    const int ring = e.index % MENU_BOAT_ENTRIES;
    // The colour comes from the position in the ring: position 4 falls in the second range and
    // gives blue, the same as its class.
    const Rgb c = CLASS_COLOURS[ring < 3 ? 0 : ring < 6 ? 1 : ring < 9 ? 2 : 3];
    text_SetFont(4);
    text_SetColor(255, static_cast<uint32_t>(c.r * 255), static_cast<uint32_t>(c.g * 255),
                  static_cast<uint32_t>(c.b * 255));
    // The name at position 3 is the longest in the table and gets the smallest scale; position 11
    // gets one in between and the rest use 0.4.
    text_Scale = ring == 3 ? 0.28f : ring == 11 ? 0.35f : 0.4f;
    text_Print(menu_BoatRows[ring].name, menu_BoatRows[ring].textX, 310);
    // The class label is left out in a two-player game and otherwise blinks in the same 13 of 23
    // frames as the track difficulty.
    if (!menu_TwoPlayer && gameloop_FrameCounter % 23 < 13)
    {
      const Rgb k = CLASS_COLOURS[e.group & 3];
      Color(k.r, k.g, k.b, 0.75f);
      // Labels count from 1 and classes from 0, so class 0 takes label 1 and class 3 label 4; the
      // clamp keeps other values within the array.
      Sprite(s_art.labels[std::clamp(static_cast<int>(e.group) + 1, 1, 4)],
             e.group == 0 ? 1.5f : 5.0f, 0, 2000, 1.3f);
    }
    // Text colour and depth mode outlive this call, so both are put back before the next entry is
    // drawn.
    text_SetColor(255, 255, 255, 255);
    gfx_SetDepthMode(saved);
    Grey(1.0f);
    return;
  }
  // Open boats are dimmed to 0.45. A locked class 3 boat is not drawn at all, while locked boats
  // of the other classes show faintly.
  if (e.unlocked)
    Grey(0.45f);
  else if (e.group == 3)
    return;
  else
    Grey(1.0f, 0.283f);
  Sprite(e.iconShadow[v], x, y - 6, 4000, s);
  Sprite(e.icon[v], x, y, 2000, s);
  Grey(1.0f);
}

// Shows the texture columns u0..u1 of a flat sprite on a quad from x -90 to 90, for good.
void Crop(MenuObject* object, float u0, float u1)
{
  auto* mesh = static_cast<Mesh3dObject*>(object);
  uint32_t vertices = 0, pairs = 0;
  // Safe to call before the null test below, since Counts accepts a null object and returns zeros.
  Counts(object, &vertices, &pairs);
  if (!mesh || !mesh->texCoords || !mesh->vertices)
    return;
  float* uv = ee::HostPtr<float>(mesh->texCoords);
  float unitU, unitV;
  mesh3d_SpritePairUnits(mesh, &unitU, &unitV);
  // Rewrites the loaded mesh and saves nothing, so it may run only once per load; a second run
  // would crop the cropped half again. For columns 0.5 to 1 with a unit of 1, u 0 becomes 0.5 and
  // u 1 stays 1.
  for (uint32_t i = 0; i < pairs; ++i)
    uv[2 * i] = unitU * u0 + uv[2 * i] * (u1 - u0);
  MeshVertex* pos = ee::HostPtr<MeshVertex>(mesh->vertices);
  float mid = 0.0f;
  for (uint32_t i = 0; i < vertices; ++i)
    mid += pos[i].position[0] / static_cast<float>(vertices);
  // Each vertex goes to the side of the middle it already lies on, so the middle must be complete
  // before the first one moves.
  for (uint32_t i = 0; i < vertices; ++i)
    pos[i].position[0] = pos[i].position[0] > mid ? 90.0f : -90.0f;
}

void LoadLockTextures()
{
  for (int i = 0; i < 3; ++i)
    s_lockPorts[i] = texLoad(menu_LockTextures[i]);
}
} // namespace

// Hot: up by 0.15 a step, so 0 reaches 0.9 after six steps and is capped at 1.0 on the seventh;
// from then on it flickers just above 1 with the random value. Not hot: down by 0.15 a step, and
// anything at or below 0.01 becomes exactly 0, which DrawFlames relies on when it compares with 0.
float menu_FireStep(float level, bool hot, float random)
{
  if (hot)
    return level < 1.0f ? std::min(1.0f, level + 0.15f) : 1.0f + 0.1f * random;
  level -= 0.15f;
  return level <= 0.01f ? 0.0f : level;
}

int menu_FlameFrame(uint32_t frameCounter, int k)
{
  // Each flame runs four frames ahead of the one before it, so the four do not move in step. At
  // counter 7 they show frames 1, 5, 9 and 3. The last remainder keeps the result within the ten
  // frames.
  return static_cast<int>((frameCounter % 10u + 4u * static_cast<uint32_t>(k + 1)) % 10u);
}

void menu_InitTrackEntries()
{
  for (int i = 0; i < MENU_TRACK_ENTRIES; ++i)
  {
    const MenuTrackRow& r = menu_TrackRows[i];
    TrackSelectEntry& e = menu_TrackEntries[i];
    // Clears what the last visit left, including the selected flag, so just the default entry is
    // highlighted afterwards.
    e = TrackSelectEntry{};
    e.unlocked = Unlocked(r.unlockFlag);
    e.variantCount = i == 2 ? 2 : 1;
    e.id[0] = r.track;
    e.id[1] = -1;
    e.group = r.group;
    e.index = static_cast<uint16_t>(i);
    e.nameSound[0] = r.nameSound;
    e.picture[0] = s_art.pictures[i];
    // The icon pair of the group: YL, BU, RD, GR, each H2 then H1.
    e.icon[0] = s_art.trackIcons[2 * (r.group - 1)];
    // Group 3 takes slots 4 and 5: twice the group less one for the normal icon, and the next slot
    // for the lit one.
    e.iconLit[0] = s_art.trackIcons[2 * (r.group - 1) + 1];
    e.namePlate[0] = s_art.trackPlates[i];
    e.frameShadow = s_art.frameShadow;
    e.nameShadow = s_art.nameShadow;
    e.x = r.x;
    e.y = r.y;
  }
  // Entry 4 has unlock flag -1, so the default highlight always rests on an open track. The flag
  // and S.currentTrack are set together and must stay in agreement.
  menu_TrackEntries[4].selected = 1;
  S.currentTrack = &menu_TrackEntries[4];
}

void menu_InitBoatEntries()
{
  for (int i = 0; i < MENU_BOAT_ENTRIES; ++i)
  {
    const MenuBoatRow& r = menu_BoatRows[i];
    BoatSelectEntry& e = menu_BoatEntries[i];
    e = BoatSelectEntry{};
    e.unlocked = Unlocked(r.unlockFlag);
    e.variantCount = 1;
    e.id[0] = r.boat;
    e.id[1] = static_cast<int16_t>(i < 9 ? -1 : 0);
    e.group = r.group;
    e.index = static_cast<uint16_t>(i);
    // Without a scene the three pointers stay null from the clearing above, so code that uses them
    // has to allow for that.
    if (menu_SceneLoaded)
    {
      // Scene boats are indexed by boat number, not by ring position: entry 0 takes scene boat 7.
      MenuSceneBoat& b = menu_SceneBoats[r.boat];
      e.racer[0] = &b.racer;
      e.worldOb[0] = &b.worldOb;
      e.physics[0] = &b.body;
    }
    e.nameSound[0] = r.nameSound;
    e.icon[0] = s_art.boatIcons[i];
    e.iconShadow[0] = s_art.boatShadows[i];
    e.namePlate[0] = s_art.boatPlates[i];
    e.x = r.x;
    e.y = r.y;
  }
  // Entry 4 is a class 1 boat with flag -1, so it is open whatever the progress.
  menu_BoatEntries[4].selected = 1;
  S.currentBoat = &menu_BoatEntries[4];
}

// Does the loading without the stream or the loading screen, which belong to the caller. On false
// the menus are inactive and the caller has to clean up.
bool menu_LoadTrackSelection(int context)
{
  track_UnloadAll();
  r2_Close();
  menu_OpenWorld();
  controls_SetVibration(0.0f);
  lamp_Off(0x3); // the two start buttons' lamps
  s_art = SelectArt{};
  if (!LoadList(menu_TrackListNames, TrackSlots))
  {
    S.active = 0;
    return false;
  }
  S.active = 1;
  gameloop_ResetFrameTiming();
  S.context = context;
  menu_ResetScreenState();
  // The bonus group's plate is one picture shown as two halves, each on a quad 180 wide.
  Crop(s_art.bonusLeft, 0.0f, 0.5f);
  // Both crops change freshly loaded meshes, so they belong after LoadList and must run once for
  // each load.
  Crop(s_art.bonusRight, 0.5f, 1.0f);
  menu_InitTrackEntries();
  return true;
}

void menu_EnterTrackSelect(int, int, int context)
{
  menu_BeginLoading();
  llOpen(MENU_TRACK_STREAM);
  // The failure path returns with the stream still open; menu_EnterFailed closes it and ends the
  // loading screen.
  if (!menu_LoadTrackSelection(context))
    return menu_EnterFailed();
  llClose();
  LoadLockTextures();
  menu_EndLoading();
}

bool menu_LoadBoatSelection(int context, int withScene)
{
  mesh3d_SetRenderMode(3);
  track_UnloadAll();
  r2_Close();
  menu_OpenWorld();
  text_Reset();
  text_LoadFont(4);
  text_SetFont(4);
  controls_SetVibration(0.0f);
  lamp_Off(0x3);
  s_art = SelectArt{};
  // Cleared before anything can fail, so both early returns below leave the menus inactive.
  S.active = 0;
  if (!LoadList(menu_BoatListNames, BoatSlots))
    return false;
  // The scene is set up before menu_InitBoatEntries, which takes the racer, world object and body
  // pointers from it.
  if (withScene && !menu_SetUpScene())
    return false;
  S.active = 1;
  S.context = context;
  menu_ResetScreenState();
  menu_InitBoatEntries();
  s_class1Port = texLoad(MENU_CLASS1_TEXTURE);
  return true;
}

void menu_EnterBoatSelect(int, int, int context, int withScene)
{
  menu_BeginLoading();
  // The first player chooses first; in a two-player game the screen's caption is picked from this
  // value.
  statemgr_Vars.choosingPlayer = 0;
  llOpen(MENU_BOAT_STREAM);
  if (!menu_LoadBoatSelection(context, withScene))
    return menu_EnterFailed();
  llClose();
  menu_EndLoading();
}

void menu_LoadLockTextures()
{
  LoadLockTextures();
}

void menu_ReenterBoatSelect()
{
  // Loads nothing: the pictures in s_art and the scene are used again. The lock flags are read
  // anew and the highlight goes back to entry 4.
  menu_InitBoatEntries();
}

void menu_DrawTrackSelect(int live, int)
{
  const int saved = gfx_SetDepthMode(3);
  Grey(1.0f);
  Sprite(s_art.background, 0, 0, 32000);
  DrawHeader();
  Sprite(s_art.choose, -60, 170, 16000);
  Sprite(s_art.heading, 76, 168, 16000);
  // Without a current entry group 2 is assumed, the group of the default entry.
  const int group = S.currentTrack ? S.currentTrack->group : 2;
  DrawGroupPlates(group);
  for (const TrackSelectEntry& e : menu_TrackEntries)
    DrawTrackEntry(e, live);
  // Four flames at x 140, 158, 176 and 194, burning while group 3 is highlighted and dying down
  // over several draws after it is left.
  DrawFlames(group == 3, 140, 18, 57, 1000);
  // Group 3's plate is drawn once more after the flames and at a smaller depth, dim or bright to
  // match the one below.
  Grey(group == 3 ? 1.0f : DIM);
  Sprite(s_art.plateAdvancedOver, 178, -21, 500);
  Grey(1.0f);
  gfx_SetDepthMode(saved);
}

void menu_DrawBoatSelect(int live, int)
{
  // The 3D scene comes first, since it clears the screen; sprites drawn earlier would be lost.
  // Without a scene the screen is sprites only.
  if (menu_SceneLoaded)
  {
    static View view;
    view_SetLookAt(&view, menu_SceneCamera.eye, menu_SceneCamera.target);
    view_Set(&view);
    mesh3d_ResetLightRange();
    gfx_ClearScreen(255, 255, 255);
    sector_RenderWorld(menu_SceneCameraSector);
  }
  const int saved = gfx_SetDepthMode(3);
  Grey(1.0f);
  Sprite(s_art.background, 0, 0, 32000);
  DrawHeader();
  Sprite(s_art.choose, -52, 170, 8000);
  Sprite(s_art.heading, 72, 169, 8000);
  // Class 1 is the class of the default entry and stands in when no boat is current.
  const int cls = S.currentBoat ? S.currentBoat->group : 1;
  DrawFlames(cls == 2, 178, 17, 80, 16000);
  DrawClassPlates(cls);
  // The same order as for the track preview: a black shadow first, then the name frame in the
  // colour of the highlighted class.
  Color(0, 0, 0);
  Sprite(s_art.nameFrameShadow, 0, -19, 16000, 0.85f);
  const Rgb c = CLASS_COLOURS[cls & 3];
  Color(c.r, c.g, c.b);
  Sprite(s_art.nameFrame, 4, -19, 8000, 0.85f);
  Grey(1.0f);
  for (const BoatSelectEntry& e : menu_BoatEntries)
    DrawBoatEntry(e, live);
  if (menu_TwoPlayer)
  {
    text_SetFont(4);
    text_Scale = 0.5f;
    // A value other than 0 means the second player is choosing.
    if (statemgr_Vars.choosingPlayer)
      text_Print("PLAYER 2\n", 237, 188);
    else
      text_Print("PLAYER 1\n", 239, 188);
  }
  gfx_SetDepthMode(saved);
}
