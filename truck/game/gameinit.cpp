// gameinit.cpp -- the module table and the reset list, the game settings object and the
// floating-point mode check.
#include "truck/game/gameinit.h"

#include <cfenv>
#include <cstdio>

#include "truck/engine/cardanim.h"
#include "truck/engine/flow.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/record.h"
#include "truck/engine/shadow.h"
#include "truck/engine/time.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/genanim.h"
#include "truck/sim/camera.h"
#include "truck/sim/carai.h"
#include "truck/sim/destruct.h"
#include "truck/sim/flame.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/powerup.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/rsound.h"
#include "truck/sim/sky.h"
#include "truck/sim/strobe.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"
#include "truck/sim/weather.h"
#include "truck/game/clock.h"
#include "truck/game/controls.h"
#include "truck/game/game.h"
#include "truck/game/gameloop.h"
#include "truck/game/later.h"
#include "truck/game/audits.h"
#include "truck/game/coins.h"
#include "truck/game/highscore.h"
#include "truck/game/marquee.h"
#include "truck/game/mproc.h"
#include "truck/game/nvram2.h"
#include "truck/game/operator.h"
#include "truck/game/stringtab.h"
#include "truck/game/text.h"
#include "truck/game/timer.h"

namespace
{
// The engine's seconds per count of the 64-bit time base (a 300 MHz counter).
constexpr float SECONDS_PER_TICK = 1.0f / 300000000.0f;

// Run top to bottom by gameinit_WalkModules, which stops at the first init that returns 0, so a
// module can rely only on those above it and on the calls gameinit_InitModules makes first. The
// null entry ends the walk and takes the extra place in the array size; a new module needs
// GAME_MODULES raised with it.
const GameModule MODULES[GAME_MODULES + 1] = {
    {timer_ModuleInit, "TIMER"},
    {clock_ModuleInit, "CLOCK"},
    {text_ModuleInit, "TEXT"},
    {controls_ModuleInit, "CONTROLS"},
    {mproc_ModuleInit, "MPROC"},
    {stringtab_ModuleInit, "STRINGTAB"},
    {operator_ModuleInit, "OPERATOR"},
    {audits_ModuleInit, "AUDITS"},
    {coins_ModuleInit, "COINS"},
    {money_ModuleInit, "MONEY"},
    {shadow_ModuleInit, "SHADOW"},
    {cardanim_ModuleInit, "CARDANIM"},
    {gamenet_ModuleInit, "GAMENET"},
    {game_ModuleInit, "GAME"},
    {race_ModuleInit, "RACE"},
    {racer_ModuleInit, "RACER"},
    {trucks_ModuleInit, "TRUCKS"},
    {physdata_ModuleInit, "PHYSDATA"},
    {physics_ModuleInit, "PHYSICS"},
    {physcoll_ModuleInit, "PHYSCOLL"},
    {gameloop_ModuleInit, "GAMELOOP"},
    {tracks_ModuleInit, "TRACKS"},
    {weather_ModuleInit, "WEATHER"},
    {terrain_ModuleInit, "TERRAIN"},
    {racecam_ModuleInit, "RACECAM"},
    {democam_ModuleInit, "DEMOCAM"},
    {highscore_ModuleInit, "HIGHSCORE"},
    {camera_ModuleInit, "CAMERA"},
    {sky_ModuleInit, "SKY"},
    {surface_ModuleInit, "SURFACE"},
    {marquis_ModuleInit, "MARQUIS"},
    {tripwire_ModuleInit, "TRIPWIRE"},
    {destruct_ModuleInit, "DESTRUCT"},
    {gamecoll_ModuleInit, "GAMECOLL"},
    {hud_ModuleInit, "HUD"},
    {rsound_ModuleInit, "RSOUND"},
    {genanim_ModuleInit, "GEN ANIM"},
    {strobe_ModuleInit, "STROBE"},
    {truckanim_ModuleInit, "TRUCK ANIM"},
    {carAI_ModuleInit, "CAR AI"},
    {powerup_ModuleInit, "POWERUP"},
    {feedback_ModuleInit, "FEEDBACK"},
    {flame_ModuleInit, "FLAME"},
    {attract_ModuleInit, "ATTRACT"},
    {initials_ModuleInit, "INITIALS"},
    {wrapper_ModuleInit, "WRAPPER"},
    {announce_ModuleInit, "ANNOUNCE"},
    {mvplayer_ModuleInit, "MVPLAYER"},
    {credits_ModuleInit, "CREDTIS"},
    {zeduvo_ModuleInit, "ZEDUVO ZAVODA"},
    {nullptr, ""},
};

// The resets whose engine entries answer a value nobody reads.
void WorldcollReset()
{
  worldcoll_ModuleReset();
}
void ObsysReset()
{
  obsys_ModuleReset();
}
// Resetting this module means running its init again, so that init, which is also in the module
// table, has to bear repeated calls.
void CardanimReset()
{
  cardanim_ModuleInit();
}
void SurfaceReset()
{
  surface_ModuleReset();
}

// Built like the module table, but the void signature leaves no way to report a failure, so the
// whole list runs. It has its own order, with world collision and the object system first. A new
// reset needs GAME_RESETS raised.
const GameResetFn RESETS[GAME_RESETS + 1] = {
    WorldcollReset,
    ObsysReset,
    mesh3d_ModuleReset,
    particle_ModuleReset,
    shadow_ModuleReset,
    camera_ModuleReset,
    carAI_ModuleReset,
    CardanimReset,
    clock_ModuleReset,
    controls_ModuleReset,
    destruct_ModuleReset,
    feedback_ModuleReset,
    game_ModuleReset,
    gamecoll_ModuleReset,
    hud_ModuleReset,
    money_ModuleReset,
    sky_ModuleReset,
    physics_ModuleReset,
    physcoll_ModuleReset,
    powerup_ModuleReset,
    weather_ModuleReset,
    racecam_ModuleReset,
    marquis_ModuleReset,
    democam_ModuleReset,
    racer_ModuleReset,
    rsound_ModuleReset,
    strobe_ModuleReset,
    SurfaceReset,
    terrain_ModuleReset,
    text_ModuleReset,
    genanim_ModuleReset,
    truckanim_ModuleReset,
    tracks_ModuleReset,
    tripwire_ModuleReset,
    trucks_ModuleReset,
    flame_ModuleReset,
    wrapper_ModuleReset,
    announce_ModuleReset,
    mvplayer_ModuleReset,
    zeduvo_ModuleReset,
    nullptr,
};

// All zero until the first successful load; gameinit_LoadGameData is the only writer.
GameSettings s_settings{};

// Field kind 1 (one value); types 0 float, 3 byte.
constexpr RecordField Field(const char* name, uint8_t type, uint32_t offset)
{
  RecordField f{};
  // f starts zeroed, so a shorter name is followed by zeros; characters past the 51st are dropped.
  for (int i = 0; name[i] != '\0' && i < 51; ++i)
    f.name[i] = name[i];
  f.kind = 1;
  f.type = type;
  f.offset = offset;
  return f;
}

// The offsets are written by hand and must match GameSettings: eight bytes at 0-7, then floats at
// 8, 12 and 16. The size assertion would not notice two members swapped. The empty record ends the
// list.
const RecordField SETTINGS_FIELDS[] = {
    Field("MAIN_VOLUME", 3, 0),      Field("ENGINES_VOLUME", 3, 1), Field("TIRES_VOLUME", 3, 2),
    Field("COLLISION_VOLUME", 3, 3), Field("MUSIC_VOLUME", 3, 4),   Field("AMBIENT_VOLUME", 3, 5),
    Field("VOICE_VOLUME", 3, 6),     Field("FX_VOLUME", 3, 7),      Field("MIC_RADIUS", 0, 8),
    Field("MIC_FWD_BIAS", 0, 12),    Field("MIC_REAR_BIAS", 0, 16), RecordField{},
};

// Makes a signed offset: 80 less 30 gives 50, 20 less 50 gives -30. The result fits int8_t only up
// to a volume of by + 127, which is 157 when by is 30.
int8_t Offset(uint8_t volume, int by)
{
  return static_cast<int8_t>(static_cast<int>(volume) - by);
}
} // namespace

const GameModule* gameinit_ModuleTable()
{
  return MODULES;
}

const GameResetFn* gameinit_ResetList()
{
  return RESETS;
}

int gameinit_WalkModules(const GameModule* table)
{
  // An empty table counts as success. Inits that ran before a failure are not undone.
  for (const GameModule* m = table; m->init != nullptr; ++m)
    if (m->init() == 0)
    {
      std::printf("Game module init failure in module %s!\n", m->name);
      return 0;
    }
  return 1;
}

int gameinit_InitModules()
{
  tex_Init();
  nvram2_ModuleInit();
  // The result is not checked: if the settings cannot be read, start-up goes on with them at zero
  // and the mix untouched.
  gameinit_LoadGameData();
  if (!gameinit_WalkModules(MODULES))
    return 0;
  time_SetTickRate(SECONDS_PER_TICK);
  return 1;
}

void gameinit_ResetModules()
{
  for (const GameResetFn* r = RESETS; *r != nullptr; ++r)
    (*r)();
}

int gameinit_LoadGameData()
{
  // Reads into a copy, so a failed or partial load cannot disturb the settings in force. The copy
  // starts from the current values, which a field the reader leaves alone keeps.
  GameSettings read = s_settings;
  const int result = record_Load("D_GAME_DATA", SETTINGS_FIELDS, &read, nullptr);
  // Only 1 counts as success; another result goes back to the caller as it is, before the mix is
  // touched.
  if (result != 1)
  {
    debug_Print("Gameinit: Unable to load game settings data\n");
    return result;
  }
  s_settings = read;
  SoundMix* mix = sound_GetMix();
  // Indexed in the order of SETTINGS_FIELDS. Main and music go over as plain levels, while
  // engines, collision, ambient, voice and effects become offsets: an engines volume of 80 is
  // stored as 50.
  const uint8_t* v = s_settings.volume;
  mix->main = v[0];
  mix->engines = Offset(v[1], 30);
  mix->tyres = 80; // the settings' tyre volume is not used
  mix->collision = Offset(v[3], 50);
  mix->music = v[4];
  mix->ambient = Offset(v[5], 50);
  mix->voice = Offset(v[6], 40);
  mix->effects = Offset(v[7], 30);
  mix->micRadius = s_settings.micRadius;
  mix->micFwdBias = s_settings.micFwdBias;
  mix->micRearBias = s_settings.micRearBias;
  return result;
}

// The reference is to the live object, so a later load shows through it.
const GameSettings& gameinit_Settings()
{
  return s_settings;
}

int gameinit_DecodeFPUMode(uint32_t controlWord)
{
  static const int DECODE[4] = {0, 3, 1, 2};
  // The mask keeps the index inside the four entries whatever the other bits hold.
  return DECODE[(controlWord >> 8) & 3];
}

int gameinit_GetFPUMode()
{
  // The platform's rounding mode as the control word's two bits would hold it.
  uint32_t bits = 0;
  // After decoding, nearest comes out as 0, upward as 1, downward as 2 and toward zero as 3. The
  // default also takes a mode that cannot be determined.
  switch (std::fegetround())
  {
  case FE_TOWARDZERO:
    bits = 1;
    break;
  case FE_UPWARD:
    bits = 2;
    break;
  case FE_DOWNWARD:
    bits = 3;
    break;
  default:
    bits = 0;
    break;
  }
  return gameinit_DecodeFPUMode(bits << 8);
}

int gameinit_SetFPUMode(int mode)
{
  const int current = gameinit_GetFPUMode();
  // Mode 3, or another value outside 0-2, is not reported as a mismatch. The report goes through
  // debug_Print, whose body is empty, so a caller learns of a mismatch from the return value.
  if (mode >= 0 && mode <= 2 && mode != current)
  {
    const char* bar = "!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!\n";
    debug_Print("%s", bar);
    debug_Print("##### gameinit_SetFPUMode()\n");
    debug_Print("##### FPU Mode Change DID NOT STICK !!!!!\n");
    debug_Print("%s", bar);
  }
  return current;
}
