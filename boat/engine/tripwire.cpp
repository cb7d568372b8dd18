// tripwire.cpp -- the tripwire registry and its dispatch.
#include "boat/engine/tripwire.h"

#include <cstdio>

#include "boat/engine/worldob.h"
#include "console/base/fuzz_mark.h"

namespace
{
// Turns the crossing of a sector link's tripwire into a call of the game handler listed for its
// id. A dispatch looks the id up in the table, then tests the armed flag, the direction, the
// crosser and the calls left, in that order. A crossing counts against its entry only after the
// handler has run. The counts and the armed flag are shared by all crossers and last until the
// next reset, which clears the counts and arms the table again.
constexpr uint8_t F = TRIPWIRE_FORWARDS, B = TRIPWIRE_FORWARDS | TRIPWIRE_BACKWARDS,
                  R = TRIPWIRE_RACER, NL = TRIPWIRE_NO_LIMIT;
// Zero at start and after tripwire_ClearTriggered, so tripwire_ResetAll has to run before ids
// other than 6 can reach a handler.
int s_armed;
} // namespace

// The trailing 1 and 0 fill the `one` byte and the call count, so a row starts with no calls used.
#define TW(id, h, arg, flags, limit)                                                               \
  {                                                                                                \
    id, h, arg, flags, limit, 1, 0                                                                 \
  }

// Rows may stand in any order, because lookup is a linear scan; with a duplicate id the first row
// would win. The zero row must stay last, since the scan and the reset both stop at id 0. A new
// row needs TRIPWIRE_ENTRIES raised too, or the initialiser no longer fits the array. Example: id
// 10 has F | R and limit 1, so the first forward crossing by a local racer calls sky_OnDarken with
// argument 0, and later ones do nothing until a reset.
TripwireEntry tripwire_Table[TRIPWIRE_ENTRIES + 1] = {
    TW(1, hud_OnCheckpoint, 0, F, NL),
    TW(2, hud_OnCheckpoint, 1, F, NL),
    TW(3, hud_OnCheckpoint, 2, F, NL),
    TW(4, hud_OnCheckpoint, 3, F, NL),
    TW(5, hud_OnCheckpoint, 4, F, NL),
    TW(6, hud_OnFinishLine, 0, F, NL),
    TW(7, sky_OnSwitch, 1, B | R, NL),
    TW(8, sky_OnSwitch, 0, B | R, NL),
    TW(9, hud_OnLapLine, 0, B, NL),
    TW(10, sky_OnDarken, 0, F | R, 1),
    TW(11, sky_OnDarken, 1, F | R, 1),
    TW(12, sky_OnDarken, 2, F | R, 1),
    TW(13, sky_OnDarken, 3, F | R, 1),
    TW(14, sky_OnDarken, 4, F | R, 1),
    TW(20, sky_OnBrighten, 0, F | R, 1),
    TW(21, sky_OnBrighten, 1, F | R, 1),
    TW(22, sky_OnBrighten, 2, F | R, 1),
    TW(23, sky_OnBrighten, 3, F | R, 1),
    TW(24, sky_OnBrighten, 4, F | R, 1),
    TW(30, boats_HeadlightTripwire, 1, B | R, NL),
    TW(31, boats_HeadlightTripwire, 0, B | R, NL),
    TW(33, hud_OnRadarBurst, 0, B | R, NL),
    TW(34, hud_OnRadarStaticZone, 0, B | R, NL),
    TW(35, hud_OnRadarStaticZone, 1, B | R, NL),
    TW(36, hud_OnRadarStaticZone, 2, B | R, NL),
    TW(37, hud_OnRadarClearZone, 0, B | R, NL),
    TW(38, hud_OnRadarClearZone, 1, B | R, NL),
    TW(39, hud_OnRadarClearZone, 2, B | R, NL),
    TW(50, chasecam_SwayTripwireIn, 0, B | R, NL),
    TW(51, chasecam_SwayTripwireIn, 2, B | R, NL),
    TW(55, chasecam_SwayTripwireOut, 0, B | R, NL),
    TW(56, chasecam_SwayTripwireOut, 2, B | R, NL),
    TW(60, storm_OnTripwire, 0, B | R, NL),
    TW(61, storm_OnTripwire, 1, B | R, NL),
    TW(70, sky_OnTunnel, 0, B | R, NL),
    TW(71, sky_OnTunnel, 1, B | R, NL),
    TW(80, arcjets_OnTripwireOn, 0, B | R, NL),
    TW(81, arcjets_OnTripwireOn, 1, B | R, NL),
    TW(82, arcjets_OnTripwireOn, 2, B | R, NL),
    TW(85, arcjets_OnTripwireOff, 0, B | R, NL),
    TW(86, arcjets_OnTripwireOff, 1, B | R, NL),
    TW(87, arcjets_OnTripwireOff, 2, B | R, NL),
    TW(90, switchscroll_OnTripwire, 0, B | R, NL),
    TW(95, flare_OnTripwireOff, 0, B | R, NL),
    TW(96, flare_OnTripwireOff, 1, B | R, NL),
    TW(97, flare_OnTripwireOn, 0, B | R, NL),
    TW(98, flare_OnTripwireOn, 1, B | R, NL),
    TW(100, audio_OnZoneTripwireA, 0, B | R, NL),
    TW(101, audio_OnZoneTripwireA, 1, B | R, NL),
    TW(102, audio_OnZoneTripwireB, 0, B | R, NL),
    TW(103, audio_OnZoneTripwireB, 1, B | R, NL),
    TW(110, lighthouse_OnTripwire, 0, B | R, NL),
    TW(111, dispgroup_OnTripwire, 0, B | R, NL),
    TW(112, dispgroup_OnTripwire, 1, B | R, NL),
    TW(113, dispgroup_OnTripwire, 2, B | R, NL),
    TW(114, dispgroup_OnTripwire, 3, B | R, NL),
    TW(115, dispgroup_OnTripwire, 4, B | R, NL),
    TW(211, dispgroup_OnTripwire, 5, B | R, NL),
    TW(212, dispgroup_OnTripwire, 6, B | R, NL),
    TW(213, dispgroup_OnTripwire, 7, B | R, NL),
    TW(214, dispgroup_OnTripwire, 8, B | R, NL),
    TW(215, dispgroup_OnTripwire, 9, B | R, NL),
    TW(216, sparkle_OnTripwire, 0, B | R, NL),
    TW(217, sparkle_OnTripwire, 1, B | R, NL),
    TW(120, dockship_OnTripwire, 0, F, NL),
    TW(130, takeoff_OnTripwire, 0, F | R, 1),
    TW(131, takeoff_OnTripwire, 1, F | R, 1),
    TW(132, takeoff_OnTripwire, 2, F | R, 1),
    TW(133, takeoff_OnTripwire, 3, F | R, 1),
    TW(134, takeoff_OnTripwire, 4, F | R, 1),
    TW(150, audio_OnAnnouncerTripwire, 0, F | R, NL),
    TW(151, audio_OnAnnouncerTripwire, 1, F | R, NL),
    TW(152, audio_OnAnnouncerTripwire, 2, F | R, NL),
    TW(153, audio_OnAnnouncerTripwire, 3, F | R, NL),
    TW(154, audio_OnAnnouncerTripwire, 4, F | R, NL),
    TW(155, audio_OnAnnouncerTripwire, 5, F | R, NL),
    TW(156, audio_OnAnnouncerTripwire, 6, F | R, NL),
    TW(157, audio_OnAnnouncerTripwire, 7, F | R, NL),
    TW(158, audio_OnAnnouncerTripwire, 8, F | R, NL),
    TW(159, audio_OnAnnouncerTripwire, 9, F | R, NL),
    TW(160, audio_OnAnnouncerTripwire, 10, F | R, NL),
    TW(161, audio_OnAnnouncerTripwire, 11, F | R, NL),
    TW(162, audio_OnAnnouncerTripwire, 12, F | R, NL),
    TW(170, audio_OnSoundTripwire, 1, B | R, NL),
    TW(171, audio_OnSoundTripwire, 2, B | R, NL),
    TW(172, audio_OnSoundTripwire, 3, F | R, 1),
    TW(173, audio_OnSoundTripwire, 4, F | R, 1),
    TW(174, audio_OnSoundTripwire, 5, F | R, 1),
    TW(175, audio_OnSoundTripwire, 6, B | R, NL),
    TW(176, audio_OnSoundTripwire, 7, B | R, NL),
    TW(177, audio_OnSoundTripwire, 8, B | R, NL),
    TW(178, audio_OnSoundTripwire, 9, B | R, NL),
    TW(179, audio_OnSoundTripwire, 10, B | R, NL),
    TW(180, audio_OnSoundTripwire, 11, B | R, NL),
    TW(190, nile_OnStamperTripwire, 0, F, NL),
    TW(191, nile_OnStamperTripwire, 1, F, NL),
    TW(192, nile_OnStamperTripwire, 2, F, NL),
    TW(193, nile_OnStamperTripwire, 3, F, NL),
    TW(194, sarcophagus_OnTripwire, 0, B, NL),
    TW(195, sarcophagus_OnTripwire, 1, B, NL),
    TW(196, nile_OnSlabTripwire, 0, B | R, NL),
    TW(197, nile_OnLightTripwire, 0, B | R, NL),
    TW(200, finale_OnStartTripwire, 0, B | R, NL),
    TW(204, finale_OnStormTripwire, 0, B | R, NL),
    TW(206, nile_OnFlickerTripwire, 0, B | R, NL),
    TW(198, nullptr, 0, F | R, NL),
    TW(199, nullptr, 0, F | R, NL),
    TW(201, nile_OnFollowerTripwire, 0, B | R, NL),
    TW(202, nile_OnFollowerTripwire, 1, B | R, NL),
    TW(203, finale_OnResetTripwire, 0, F | R, NL),
    TW(205, finale_OnStrikeTripwire, 0, F, NL),
    {0, nullptr, 0, 0, 0, 0, 0},
};
#undef TW

namespace
{
// The table's entry of `id`, or its end (id 0). The fuzz build leaves this scan of up to 111
// entries, made at every crossing, without coverage hooks; what it finds shows in the
// dispatch's branches.
FUZZ_NO_HOOKS TripwireEntry* FindTripwire(uint32_t id)
{
  TripwireEntry* e = tripwire_Table;
  // Testing for id 0 first stops an unknown id at the end row instead of running past the array.
  // Asking for id 0 itself lands there too.
  while (e->id && e->id != id)
    ++e;
  return e;
}
} // namespace

// Every test that fails returns before the count changes, so a rejected crossing never uses up a
// limited entry. ob may be null here: racer entries drop such a crossing, the others hand the null
// on to their handler.
void tripwire_Dispatch(WorldOb* ob, uint32_t id, int forward)
{
  TripwireEntry* e = FindTripwire(id);
  // This comes before the armed test, so unknown ids are reported even while the tripwires are
  // disarmed.
  if (!e->id)
  {
    std::printf("TRIPWIRE: Unknown tripwire id %d\n", static_cast<int>(id));
    return;
  }
  // Id 6 gets past a disarmed table but must still pass the tests below, so a backward crossing of
  // it does nothing.
  if (!s_armed && id != 6)
    return;
  // The direction picks one bit to test. A backward crossing of id 1 gives 0x1 & 0x2 = 0 and ends
  // here, while id 7 carries 0x7 and passes both ways.
  if (!(e->flags & (forward ? TRIPWIRE_FORWARDS : TRIPWIRE_BACKWARDS)))
    return;
  if (e->flags & TRIPWIRE_RACER)
  {
    const RacerRecord* racer = ob ? ob->racer.get() : nullptr;
    // A racer without RACER_LOCAL that crosses id 130 first leaves that entry's single call for a
    // local one.
    if (!racer || !(racerview_Flags(racer) & RACER_LOCAL))
      return;
  }
  // The limit byte holds either the 0x8 flag or a number, so a numeric limit must not have bit 0x8
  // set: a limit of 8 would read as unlimited. With limit 1, count 0 passes and count 1 is
  // refused.
  if (!(e->limit & TRIPWIRE_NO_LIMIT) && e->count >= e->limit)
    return;
  // Ids 198 and 199 are listed without a handler, so crossing them prints no message and their
  // count stays 0.
  if (!e->handler)
    return;
  // While the handler runs, the entry's count does not yet include this crossing.
  e->handler.get()(ob, e->argument, forward);
  ++e->count;
}

// Lets entries with a used-up limit fire again and undoes tripwire_ClearTriggered. The objclass5
// and objclass11 resets belong to the same step, so callers need not make them separately.
void tripwire_ResetAll()
{
  for (TripwireEntry* e = tripwire_Table; e->id; ++e)
    e->count = 0;
  s_armed = 1;
  objclass5_ResetTrip();
  objclass5_ResetTripB();
  objclass11_Reset();
}

int tripwire_Init()
{
  tripwire_ResetAll();
  return 1;
}

// The counts stay as they are, so this alone does not give limited entries their calls back.
void tripwire_ClearTriggered()
{
  s_armed = 0;
}

int tripwire_Armed()
{
  return s_armed;
}
