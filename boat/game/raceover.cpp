// raceover.cpp -- the race's hand-back to the state manager: the results counted, the front
// end's data fresh, and on to the high-score stage or attract mode with its stream.
#include <cstdio>

#include "boat/engine/gfx.h"
#include "boat/game/audio.h"
#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/game/link.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/statemgr.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"

void statemgr_RaceOver(int qualified)
{
  StateMgrVars& v = statemgr_Vars;
  // 1. Results.
  audio_driver_StopStreamVoice();
  const RacerRecord& local = racer_Table[localSlot < RACER_COUNT ? localSlot : 0];
  const int finished = local.finishTime != 0.0f;
  const int secondFinished = racerCount > 1 && racer_Table[1].finishTime != 0.0f;
  nvram_RecordRaceStats(static_cast<int>(local.place), v.chosenTrack, v.chosenBoat[0], finished,
                        secondFinished, static_cast<int>(humanCount));
  // The win histories count a win only for a finished race in first place: a human whose time
  // ran out while leading, or a damaged race's place, goes in as a race not won.
  racectl_RecordResult(finished, static_cast<int>(local.place));
  std::printf("STATEMGR: race over: place %u, finish %.2f, best %.2f\n", local.place,
              static_cast<double>(local.finishTime),
              static_cast<double>(hiscore_GetBestTime(v.chosenTrack)));
  // 2. The extra flag after a finished race.
  if (!v.extraFlag && finished)
    v.extraFlag = 1;
  // 3. Fresh marks and the front end's data.
  statemgr_ReloadFrontEnd();
  netlink_ResetGroup(0);
  llClose();
  // 4. The next mode with its stream.
  if (qualified)
  {
    v.hiscoreFromRace = 1;
    llOpen("end_race_hiscore.lin");
    statemgr_SwitchMode(STATEMGR_HISCORE);
  }
  else
  {
    llOpen("end_race2.lin");
    statemgr_SwitchMode(STATEMGR_ATTRACT);
  }
  // 5. The state manager's pair again.
  gameloop_SetUpdateMode(statemgr_Update, 0);
  gameloop_SetDrawMode(statemgr_Draw, 0);
}
