// link_host.cpp -- what the program's machine link reads and writes of the game: the state
// manager's mode and choices, the operator adjustments, the seed table and the check values.
// The race's part (racers, snapshots, the HUD) is link_racehost.cpp's.
#include "boat/game/link.h"
#include "boat/game/link_host.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/r2.h"
#include "boat/engine/track.h"
#include "boat/game/controls.h"
#include "boat/game/gameinit.h"
#include "boat/game/nvram.h"
#include "boat/game/race.h"
#include "boat/game/statemgr.h"
#include "console/ee/gs_lib.h"

namespace
{
// Holds no state of its own: its overrides read or forward to the program's globals, so link code
// reaches the game through the NetlinkHost interface and a context can supply a different host.
class GameHost final : public NetlinkHost
{
public:
  int32_t Mode() override { return statemgr_GameState; }
  uint32_t Adjustment(int index) override
  {
    // An index outside the table reads as 0, which a caller cannot tell from an adjustment set to
    // 0.
    return index >= 0 && index < NVRAM_ADJUSTMENTS ? game_Adjustments[index] : 0;
  }
  SeedTable& Seeds() override { return netlink_Seeds; }
  // The exclusive-or flips bit 16 alone: 0x2345 becomes 0x12345.
  uint32_t CheckA() override { return static_cast<uint32_t>(gameinit_GetStartArgB()) ^ 0x10000u; }
  uint32_t CheckB() override { return r2_GetCheckValue(); }
  void FillSeed(GameSeed* seed) override { linkhost_FillSeed(seed); }
  void Player0Controls(uint8_t out[28]) override
  {
    // Cleared first so that bytes past the end of Controls are zero, not stale; Controls must fit
    // in 28 bytes.
    std::memset(out, 0, 28);
    std::memcpy(out, &controls_Players[0], sizeof(Controls));
  }
  void LocalRacerControls(uint8_t out[28]) override { linkhost_LocalRacerControls(out); }
  void SetRacerControls(int unit, const uint8_t controls[28]) override
  {
    linkhost_SetRacerControls(unit, controls);
  }
  void ClearRacerControls(int unit) override { linkhost_ClearRacerControls(unit); }
  void CopyPlayer0ToLocal() override { linkhost_CopyPlayer0ToLocal(); }
  void Snapshot(int unit, NetlinkSnapshot* out) override { linkhost_Snapshot(unit, out); }
  void ShowOutOfSync(int unit) override { linkhost_ShowOutOfSync(unit); }
  void CountSyncReport() override { nvram_CountSyncReport(); }
  void CountDrop() override { nvram_CountLinkedGame(); }
  void Print(const char* line) override { std::fputs(line, stdout); }
  uint32_t Ticks() override { return sys_GetFrameCount(); }
  // A wait for other machines gives the field up instead of spinning.
  void Idle() override { sceGsSyncV(0); }
};
} // namespace

NetlinkHost& netlink_GameHost()
{
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid.
  static GameHost host;
  return host;
}

void linkhost_FillSeed(GameSeed* seed)
{
  GameSeed& s = *seed;
  // Wipes the whole seed, so a field not filled here keeps its default and a caller's own values
  // must be set after this call.
  s = GameSeed{};
  const StateMgrVars& v = statemgr_Vars;
  // A choice outside the table uses track 0 for the lookups below, while s.track still carries the
  // raw choice.
  const int track = v.chosenTrack >= 0 && v.chosenTrack < HISCORE_TRACKS ? v.chosenTrack : 0;
  std::memcpy(s.hiscores, hiscore_Tables[track], sizeof(s.hiscores));
  s.track = v.chosenTrack;
  s.boat = v.chosenBoat[0];
  // Per-track adjustments lie side by side: track 3 takes its level from entry 23 and opF from
  // entry 36.
  s.level = static_cast<uint8_t>(game_Adjustments[20 + track]);
  s.random = race_GetDroneLevel();
  s.tuningB = track_GetTweakValueB(track, 0);
  for (int i = 0; i < 5; ++i)
    s.tuningA[i] = track_GetTweakValueA(track, 0, i);
  s.opB = static_cast<uint8_t>(game_Adjustments[13]);
  s.opC = static_cast<uint8_t>(game_Adjustments[46]);
  s.opE = static_cast<uint8_t>(game_Adjustments[9]);
  s.opF = static_cast<uint8_t>(game_Adjustments[33 + track]);
}
