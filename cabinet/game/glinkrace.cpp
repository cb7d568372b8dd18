// glinkrace.cpp -- a linked race's forming (docs/cabinet.md, "The linked race").
//
// No cabinet leads until the grid: every one runs the same rounds over what it hears and they
// converge on one game mask; then the lowest slot of it, the sim manager, deals the grid and
// counts down for all.
#include "cabinet/game/glinkrace.h"

#include "cabinet/debug/dbg.h"
#include "cabinet/engine/enumber.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gpace.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/net/net.h"

namespace game
{
LinkRace g_link_race;

namespace
{
// A round lasts ten sends, so a few lost messages do not spoil it.
constexpr int32_t ROUND_SEND_MS = 200, ROUND_MS = 2000, GRID_SEND_MS = 200;
constexpr int32_t GRID_TIMER_MS = 10000, JOIN_TIMER_MS = 16000;

uint32_t Local()
{
  return link_state().local_slot;
}
uint32_t Bit(uint32_t slot)
{
  return 1u << slot;
}
uint8_t Tourney()
{
  return g_tournament.on ? 1 : 0;
}
int32_t Now()
{
  return game_clock();
}
int Bits(uint32_t m)
{
  int n = 0;
  for (; m; m &= m - 1)
    n++;
  return n;
}
int32_t V(const uint8_t* m, uint32_t i)
{
  return link_event_value(m, i);
}

// The local slot's record follows the select, so the rounds read one table.
void SyncLocal()
{
  // Overwrites track, flags, model and tournament, so a change made straight in the local slot's
  // record lasts only until the next call; change g_select instead.
  LinkSlot& me = g_link_slots[Local()];
  me.track = uint8_t(g_select.track & 3);
  me.flags = g_select.flags;
  me.model = uint8_t(g_select.shown & 7);
  me.tournament = Tourney();
}

// Puts the sender's slot in front, so the first listed pair is the receiver's V(m, 1). Receivers
// read by position, so the order of a list is part of the message format.
template <uint32_t N> void Send(uint32_t type, const LinkPair (&pairs)[N])
{
  static_assert(N < LINK_MAX_PAIRS);
  LinkPair all[LINK_MAX_PAIRS];
  uint32_t n = 0;
  all[n++] = {1, int32_t(Local())};
  for (const LinkPair& p : pairs)
    all[n++] = p;
  link_send_event(type, n, all);
}

const char* Flags(uint8_t f)
{
  // One static buffer: a second call overwrites the first text, so use it once per log line. 0x90
  // gives A__C____.
  static char text[9];
  static const char LETTERS[] = "ABTCSXDK";
  for (int i = 0; i < 8; i++)
    text[i] = f & (0x80 >> i) ? LETTERS[i] : '_';
  text[8] = 0;
  return text;
}

uint32_t HeardMask()
{
  uint32_t m = 0;
  for (uint32_t i = 0; i < 8; i++)
    if (g_link_race.entry[i].filled)
      m |= Bit(i);
  return m;
}

bool Solo()
{
  return g_select.solo != 0;
}

// S of a sender: a solo cabinet takes part in no one else's race.
void ApplySolo(uint32_t slot)
{
  // Taking A away is enough to keep a slot out, since link_game_mask_rebuild takes in only slots
  // that have it.
  if (Solo())
  {
    for (uint32_t i = 0; i < 8; i++)
      if (i != Local())
        g_link_slots[i].flags &= uint8_t(~SLOT_A);
  }
  else if (g_link_slots[slot].flags & SLOT_S)
    g_link_slots[slot].flags &= uint8_t(~SLOT_A);
}

void SendRound(bool track)
{
  SyncLocal();
  LinkRace& r = g_link_race;
  // This cabinet hears no frame of its own: its entry is what it sends.
  LinkRoundEntry& e = r.entry[Local()];
  // Set before HeardMask() below, so the sent heard mask includes this cabinet; Agreed() would
  // otherwise refuse the entry, since mask2 must equal mask.
  e.filled = true;
  e.round = r.round;
  e.mask = g_link.game_mask;
  e.channel = g_link.local_channel;
  e.mask2 = HeardMask();
  const LinkSlot& me = g_link_slots[Local()];
  // Both lists share positions 1 to 4 (track, heard mask, round, game mask) for ReceiveRound. The
  // car round strips the top flag bit, which the receiver puts back.
  if (track)
    Send(LINK_EV_TRACK_ROUND, {{2, me.track},
                               {5, int32_t(e.mask2)},
                               {5, int32_t(r.round)},
                               {5, int32_t(e.mask)},
                               {5, int32_t(g_link.local_channel)}});
  else
    Send(LINK_EV_CAR_ROUND, {{2, me.track},
                             {5, int32_t(e.mask2)},
                             {5, int32_t(r.round)},
                             {5, int32_t(e.mask)},
                             {4, me.model},
                             {5, me.flags & 0x7F},
                             {17, int32_t(g_options.difficulty[me.track & 3] & 7)},
                             {21, int32_t(g_options.markers)},
                             {22, int32_t(g_options.laps[me.track & 3])}});
  r.sent_ms = Now();
}

bool Agreed(bool track)
{
  const LinkRace& r = g_link_race;
  // Others are already in a later round, so this one cannot settle anything.
  if (r.forced)
    return false;
  for (uint32_t i = 0; i < 8; i++)
  {
    const LinkRoundEntry& e = r.entry[i];
    if (!e.filled)
    {
      if (g_link.game_mask & Bit(i))
        return false;
      continue;
    }
    // Each heard cabinet must hold the same mask and have heard exactly that mask. With a game
    // mask of 0x05, slot 2 sending mask 0x05 but heard mask 0x04 has not yet heard slot 0, so the
    // round goes on.
    if (e.mask != g_link.game_mask || e.mask2 != e.mask)
      return false;
    // A cabinet alone in its game needs no channel to race (its link may be down).
    if (track && e.channel == LINK_NONE && g_link.game_mask != Bit(Local()))
      return false;
  }
  return true;
}

void ClearEntries()
{
  for (LinkRoundEntry& e : g_link_race.entry)
    e = LinkRoundEntry{false, 0, 0, 0, LINK_NONE};
}

void NewRound(bool track, int32_t now)
{
  LinkRace& r = g_link_race;
  // Taken before forced is cleared below; only a round that ran its full time may count slots as
  // silent.
  const bool timed_out = !r.forced;
  // From round 3, a forced round of 6 jumps to 6; without force it becomes 4.
  r.round = r.forced && r.forced_round > r.round + 1 ? r.forced_round : r.round + 1;
  r.forced = false;
  uint32_t chosen;
  if (track)
  {
    // The mask the most slots hold; a tie to the one of more slots.
    uint32_t best = 0;
    int best_count = 0;
    for (uint32_t i = 0; i < 8; i++)
    {
      if (!r.entry[i].filled)
        continue;
      int count = 0;
      for (uint32_t j = 0; j < 8; j++)
        count += r.entry[j].filled && r.entry[j].mask == r.entry[i].mask;
      // Masks 0x07, 0x07 and 0x03 choose 0x07 by two to one; 0x03 against 0x07, one each, also
      // chooses 0x07 for its three slots.
      if (count > best_count || (count == best_count && Bits(r.entry[i].mask) > Bits(best)))
      {
        best = r.entry[i].mask;
        best_count = count;
      }
    }
    // A game cabinet silent for a whole round has left it (for its car select, or lost):
    // keeping it would hold this cabinet in rounds for ever.
    const uint32_t silent = timed_out ? g_link.game_mask & ~HeardMask() & ~Bit(Local()) : 0;
    // If slot 0 finds best to be 0x07 but has not heard slot 2, silent is 0x04 and 0x03 is chosen.
    // The local bit is kept in all cases.
    chosen = (best | Bit(Local())) & ~silent;
    dbg_log("ER: max_cnt:%ld   new_mask:%lx", long(best_count), long(chosen));
  }
  else
  {
    // The car round takes no vote: this cabinet stays with those whose mask equals its own and
    // lets go of the rest.
    chosen = Bit(Local());
    for (uint32_t i = 0; i < 8; i++)
      if (r.entry[i].filled && r.entry[i].mask == g_link.game_mask)
        chosen |= Bit(i);
    dbg_log("new_mask:%lx", long(chosen));
  }
  // Worked out before the mask is replaced, because link_remove_from_game clears bits in it.
  const uint32_t leaving = g_link.game_mask & ~chosen;
  for (uint32_t i = 0; i < 8; i++)
    if (leaving & Bit(i))
      link_remove_from_game(track ? 5 : 6, i);
  g_link.game_mask = chosen;
  if (track)
    for (uint32_t i = 0; i < 8; i++)
      if (chosen & Bit(i))
      {
        g_link_slots[i].flags |= SLOT_A;
        g_link_slots[i].track = uint8_t(g_select.track & 3);
      }
  // Votes are for one round only. An empty local entry also makes Round() send at once.
  ClearEntries();
  r.round_ms = now;
  (track ? g_select.track_phase : g_select.car_phase) = 2;
}

bool Round(bool track, int32_t now)
{
  LinkRace& r = g_link_race;
  if (now - r.sent_ms >= ROUND_SEND_MS || !r.entry[Local()].filled)
    SendRound(track);
  if (Agreed(track))
  {
    (track ? g_select.track_phase : g_select.car_phase) = 3;
    return true;
  }
  if (r.forced || now - r.round_ms > ROUND_MS)
    NewRound(track, now);
  return false;
}

void ReceiveRound(bool track, uint32_t slot, const uint8_t* m)
{
  if (g_state == ATTRACT)
  {
    link_slot_set_state(slot, SLOT_BUSY);
    return;
  }
  if (g_state != (track ? TRKSEL : CARSEL))
    return;
  uint8_t& phase = track ? g_select.track_phase : g_select.car_phase;
  // In phase 3 the round is agreed and must not be reopened by a late message; in phase 0 round
  // messages are ignored as well.
  if (phase == 0 || phase == 3)
    return;
  LinkRace& r = g_link_race;
  LinkRoundEntry& e = r.entry[slot];
  LinkSlot& s = g_link_slots[slot];
  if (uint32_t(V(m, 1)) != (g_select.track & 3u) || s.tournament != Tourney() ||
      !(g_link.game_mask & Bit(slot)))
  {
    // Emptied rather than left, so an earlier vote does not count after the sender's track or game
    // has changed.
    e = LinkRoundEntry{false, 0, 0, 0, LINK_NONE};
    return;
  }
  if (phase == 1)
  {
    // The first message from a game member starts the rounds here, with the round clock starting
    // now.
    phase = 2;
    r.round_ms = Now();
  }
  const uint32_t round = uint32_t(V(m, 3));
  if (round > r.round)
  {
    // Only noted: the next Round() call jumps ahead. The vote itself is not stored, but its sender
    // repeats it every 200 ms. Of several later rounds the highest wins: 4 then 3 leaves 4.
    r.forced = true;
    if (round > r.forced_round || r.forced_round <= r.round)
      r.forced_round = round;
    return;
  }
  // A sender that is behind catches up when it hears this cabinet's higher round.
  if (round < r.round)
    return;
  e.filled = true;
  e.mask2 = uint32_t(V(m, 2));
  e.mask = uint32_t(V(m, 4));
  e.round = round;
  if (track)
  {
    e.channel = uint32_t(V(m, 5));
    dbg_log("%ld-%6s T Negotiate T:%2.2lx D:%2.2lx C:%2ld P:%2ld", long(slot), link_colour(slot),
            long(e.mask), long(e.mask2), long(e.channel), long(round));
  }
  else
  {
    s.model = uint8_t(V(m, 5));
    // 0x90 restores the top bit the sender stripped and sets the bit Flags() prints as C.
    s.flags = uint8_t(V(m, 6) | 0x90);
    s.difficulty = uint8_t(V(m, 7));
    s.markers = uint8_t(V(m, 8));
    s.laps = uint8_t(V(m, 9));
    dbg_log("%ld-%6s R Negotiate T:%2.2lx D:%2.2lx P:%ld", long(slot), link_colour(slot),
            long(e.mask), long(e.mask2), long(round));
  }
}

// The race's cars: this cabinet's first, then every other slot that takes part (a cabinet
// in the game, or a drone someone owns), in slot order.
void FillCars()
{
  LinkRace& r = g_link_race;
  for (CarSlot& c : g_car_slots)
    c = CarSlot{};
  r.cars = 0;
  // The local car comes first, so the same slot can have different car indices on different
  // cabinets; car_slot maps an index back to its slot, the number used in messages.
  r.car_slot[r.cars++] = uint8_t(Local());
  g_car_slots[LOCAL_CAR] = CarSlot{CAR_HUMAN, int8_t(g_select.shown), int8_t(8 + Local())};
  for (uint32_t i = 0; i < 8; i++)
  {
    if (i == Local())
      continue;
    // One hex digit per slot: 0 to 7 is the cabinet that owns the slot's drone, 8 + the slot means
    // no drone.
    const uint32_t owner = r.owners >> (4 * i) & 0xF;
    CarSlot c{};
    if (g_link.game_mask & Bit(i))
      c = CarSlot{CAR_HUMAN, int8_t(g_link_slots[i].model & 7), int8_t(8 + i)};
    else if (owner < 8)
      c = CarSlot{CAR_DRONE, 0, int8_t(owner)};
    else
      continue;
    g_car_slots[r.cars] = c;
    r.car_slot[r.cars++] = uint8_t(i);
  }
  for (uint32_t c = r.cars; c < 8; c++)
    r.car_slot[c] = 0xFF;
}

// The race start, dealt here or received from the sim manager.
void StartRace(uint32_t flags_word, uint32_t owners, uint32_t poles)
{
  LinkRace& r = g_link_race;
  r.flags_word = flags_word;
  r.owners = owners;
  r.poles = poles;
  g_race_catchup = (flags_word & 1) != 0;
  dbg_log("Sim ID = %ld, drone_list = %08lx, pole_list: %08lx", long(link_state().sim_id),
          long(owners), long(poles));
  for (uint32_t i = 0; i < 8; i++)
  {
    g_link_slots[i].owner = uint8_t(owners >> (4 * i) & 0xF);
    g_link_slots[i].priority = uint8_t(poles >> (4 * i) & 0xF);
    // Drones of this cabinet carry the race's flags. A slot without a drone holds 8 or more here,
    // so it never matches.
    if (g_link_slots[i].owner == Local())
      g_link_slots[i].flags = uint8_t(flags_word);
  }
  g_link_slots[Local()].flags = uint8_t(flags_word);
  r.solo = Bits(g_link.game_mask | Bit(Local())) <= 1;
  FillCars();
  // Set last: it opens link_race_frame and makes ReceiveStart ignore the manager's repeats.
  g_link.race_started = 1;
}

void Deal(int32_t now)
{
  LinkRace& r = g_link_race;
  r.countdown = 3;
  timer_set(GRID_TIMER_MS);
  uint32_t game = g_link.game_mask | Bit(Local());
  if (Solo())
    game = Bit(Local());
  g_link.game_mask = game;
  // Bits 2 to 6 count only if all cabinets set them, bits 0 and 1 if one does: 0xB2 and 0xB1 give
  // 0x33, and 0x80 is added below.
  uint32_t and_bits = 0x7C, or_bits = 0;
  uint8_t cabinets[8];
  uint32_t n = 0;
  for (uint32_t i = 0; i < 8; i++)
    if (game & Bit(i))
    {
      const uint8_t f = i == Local() ? g_select.flags : g_link_slots[i].flags;
      and_bits &= f;
      or_bits |= f & 3u;
      cabinets[n++] = uint8_t(i);
    }
  uint32_t flags = (and_bits & 0x7C) | or_bits;
  const bool drones = flags & SLOT_D;
  uint32_t owners = 0;
  uint8_t drone[8];
  uint32_t d = 0;
  for (uint32_t i = 0; i < 8; i++)
  {
    uint32_t owner = 8 + i;
    // Empty slots go to the cabinets in turn. With cabinets 0 and 2, slots 1, 4 and 6 go to 0 and
    // slots 3, 5 and 7 to 2, so owners is 0x20202A08.
    if (drones && !(game & Bit(i)))
    {
      owner = cabinets[d % n];
      drone[d++] = uint8_t(i);
    }
    owners |= owner << (4 * i);
  }
  // Every place 0xF until dealt: the drones first, in random order, then the cabinets.
  uint32_t poles = 0xFFFFFFFF, place = 0;
  auto deal = [&](uint8_t* list, uint32_t count)
  {
    while (count)
    {
      uint32_t k = uint32_t(eng::random_int(int32_t(count)));
      if (k >= count)
        k = count - 1;
      // Writes the place into the slot's digit; the last list entry then fills the gap, so no slot
      // is dealt twice. place runs on across both calls: six drones get 0 to 5 and two cabinets 6
      // and 7.
      poles = (poles & ~(0xFu << (4 * list[k]))) | place++ << (4 * list[k]);
      list[k] = list[--count];
    }
  };
  deal(drone, d);
  deal(cabinets, n);
  flags |= 0x80;
  // link_grid_step deals only in phase 0, so this prevents a second deal.
  g_link.race_phase = 1;
  // Comes before StartRace, which logs the sim id, and before link_race_frame, which sends only
  // for the elected manager.
  link_elect_manager(Solo());
  StartRace(flags, owners, poles);
  // Set back by one interval so the first start goes out at once.
  r.grid_sent_ms = now - GRID_SEND_MS;
  link_race_frame();
}

void SendStart()
{
  const LinkRace& r = g_link_race;
  Send(LINK_EV_START, {{2, g_select.track & 3},
                       {6, int32_t(r.countdown)},
                       {5, int32_t(r.flags_word)},
                       {13, int32_t(r.owners)},
                       {14, int32_t(r.poles)}});
}

// The guards of the race start and the countdown: the forming race's own sim manager.
bool FromRace(uint32_t slot, const uint8_t* m)
{
  return !g_demo && (g_link.game_mask & Bit(slot)) && uint32_t(V(m, 1)) == (g_select.track & 3u) &&
         (g_state == CARSEL || g_state == PREPLAY || g_state == COUNTDOWN) &&
         g_link_slots[slot].tournament == Tourney();
}

void CountdownNumber(uint32_t slot, uint32_t number)
{
  if (number != g_link_race.countdown)
    dbg_log("ER: %ld-%s Countdown gstate = %s, num %ld", long(slot), link_colour(slot),
            game_state_name(g_state), long(number));
  g_link_race.countdown = number;
}

void ReceiveStart(uint32_t slot, const uint8_t* m)
{
  // The manager repeats the start every 200 ms: one that comes before link_grid_step has set phase
  // 1 is dropped, a later copy is taken, and the rest are ignored.
  if (g_link.race_started || !FromRace(slot, m) || g_link.race_phase != 1)
    return;
  link_elect_manager(false);
  CountdownNumber(slot, uint32_t(V(m, 2)));
  StartRace(uint32_t(V(m, 3)), uint32_t(V(m, 4)), uint32_t(V(m, 5)));
}

void ReceiveCountdown(uint32_t slot, const uint8_t* m)
{
  if (!FromRace(slot, m) || g_link.race_phase < 2)
    return;
  const uint32_t n = uint32_t(V(m, 2));
  CountdownNumber(slot, n);
  // For number 2 this is 2999 ms, the longest time that still shows 2. The timer is only shortened
  // here, so a late message cannot lengthen the countdown.
  const int32_t at_most = int32_t(n + 1) * 1000 - 1;
  if (g_state == COUNTDOWN && timer_remaining() > at_most)
    timer_set(at_most);
}

// 0x100 and 0x101: a cabinet joins the track select.
void ReceiveJoin(uint32_t slot, uint32_t type, const uint8_t* m)
{
  LinkSlot& s = g_link_slots[slot];
  link_slot_set_state(slot, SLOT_JOINING);
  s.tournament = uint8_t(V(m, 3) != 0);
  // A game forms elsewhere: the attract page makes way for the join page.
  if (type == LINK_EV_PLAY && g_state == ATTRACT)
    g_attract.advance = true;
  const bool ours = g_state == TRKSEL && s.tournament == Tourney();
  if (type == LINK_EV_PLAY && ours)
  {
    // A newcomer's play restarts the select time. It is answered with a join, and joins get no
    // answer, so the exchange ends.
    timer_set(JOIN_TIMER_MS);
    link_select_announce(LINK_EV_JOIN);
  }
  if (!ours)
    return;
  s.track = uint8_t(V(m, 1));
  s.heard_ms = uint32_t(Now());
  s.flags = uint8_t(V(m, 2) | SLOT_A);
  if (s.flags & SLOT_T)
    link_slot_set_state(slot, SLOT_LOCKED);
  if (s.flags & SLOT_S)
  {
    // Overrides the JOINING or LOCKED set above; without A the slot stays out of the game mask.
    link_slot_set_state(slot, SLOT_BUSY);
    s.flags &= uint8_t(~SLOT_A);
  }
  // Runs last, as it ranks by the track, flags and heard time just stored.
  link_pole_priority();
  dbg_log("ER: %ld-%4s Can%s   T:%ld P:%ld F:%s", long(slot), link_colour(slot),
          type == LINK_EV_PLAY ? "Play" : "Join", long(s.track), long(s.priority), Flags(s.flags));
}

bool AnyJoining()
{
  for (uint32_t i = 0; i < 8; i++)
    if ((g_link.live_mask & Bit(i)) && g_link_slots[i].state == SLOT_JOINING)
      return true;
  return false;
}

void ReceiveTrackLock(uint32_t slot, const uint8_t* m)
{
  LinkSlot& s = g_link_slots[slot];
  const uint8_t flags = uint8_t(V(m, 2));
  link_slot_set_state(slot, flags & SLOT_S ? SLOT_BUSY : SLOT_LOCKED);
  if (g_select.track_phase < 2)
    dbg_log("JG: %ld-%4s TrackLock T:%ld     F:%s", long(slot), link_colour(slot), long(V(m, 1)),
            Flags(flags));
  if (g_state != TRKSEL || s.tournament != Tourney())
    return;
  s.track = uint8_t(V(m, 1));
  s.flags = uint8_t((flags | SLOT_T) & ~SLOT_B);
  if (g_select.track_phase < 2)
    s.flags |= SLOT_A;
  ApplySolo(slot);
  dbg_log("ER: %ld-%4s TrackLock T:%ld     F:%s", long(slot), link_colour(slot), long(s.track),
          Flags(s.flags));
  // While somebody is still joining, the timer is left alone so this lock does not cut their time
  // short.
  if (AnyJoining() && !Solo())
    return;
  const int32_t timer = V(m, 3);
  if (Solo() || timer < timer_remaining())
    timer_set(timer);
  Send(LINK_EV_TIMER, {{15, timer_remaining()}});
  link_game_mask_rebuild();
  g_link.decided = link_everyone_decided();
}

void ReceiveCarLock(uint32_t slot, const uint8_t* m, uint32_t pairs)
{
  LinkSlot& s = g_link_slots[slot];
  link_slot_set_state(slot, SLOT_BUSY);
  if (!g_select.locked && !(g_link.game_mask & Bit(slot)))
    s.flags &= uint8_t(~SLOT_A);
  if (g_state != CARSEL || s.tournament != Tourney())
    return;
  s.model = uint8_t(V(m, 1));
  s.flags = uint8_t(V(m, 2) | 0x90);
  // These pairs are optional; the count is tested first because index 3 exists only with four
  // pairs or more.
  s.difficulty = uint8_t(pairs > 3 ? V(m, 3) : 0);
  s.markers = uint8_t(pairs > 4 ? V(m, 4) : 0);
  s.laps = uint8_t(pairs > 5 ? V(m, 5) : 0);
  ApplySolo(slot);
  dbg_log("%ld-%4s CarLocked car %ld   F:%s", long(slot), link_colour(slot), long(s.model),
          Flags(s.flags));
  if (link_cars_locked() && !g_link_race.all_locked_ms)
    g_link_race.all_locked_ms = Now() | 1;
}
} // namespace

void link_select_announce(uint32_t type)
{
  SyncLocal();
  if (type == LINK_EV_PLAY)
    link_slot_set_state(Local(), SLOT_JOINING);
  Send(type, {{2, g_select.track & 3}, {5, g_select.flags}, {5, Tourney()}});
}

void link_select_track_lock(int32_t timer_ms)
{
  SyncLocal();
  link_slot_set_state(Local(), g_select.solo ? SLOT_BUSY : SLOT_LOCKED);
  Send(LINK_EV_TRACK_LOCK, {{2, g_select.track & 3}, {5, g_select.flags}, {15, timer_ms}});
  link_game_mask_rebuild();
}

void link_select_car_lock()
{
  SyncLocal();
  link_slot_set_state(Local(), SLOT_BUSY);
  const uint32_t t = uint32_t(g_select.track & 3);
  Send(LINK_EV_CAR_LOCK, {{4, g_select.shown & 7},
                          {5, g_select.flags & 0x7F},
                          {17, int32_t(g_options.difficulty[t] & 7)},
                          {21, int32_t(g_options.markers)},
                          {22, int32_t(g_options.laps[t])}});
  if (link_cars_locked() && !g_link_race.all_locked_ms)
    g_link_race.all_locked_ms = Now() | 1;
}

void link_rounds_clear()
{
  ClearEntries();
  // The count restarts at 0; if others are further on, ReceiveRound forces this cabinet up to
  // their round.
  g_link_race.round = 0;
  g_link_race.forced = false;
  g_link_race.forced_round = 0;
  g_link_race.round_ms = Now();
  g_link_race.sent_ms = Now() - ROUND_SEND_MS;
}

void link_game_mask_rebuild()
{
  uint32_t mask = Bit(Local());
  if (!Solo())
    for (uint32_t i = 0; i < 8; i++)
    {
      const LinkSlot& s = g_link_slots[i];
      // A slot must be live, in the game, locked on a track, and on this one. With local slot 1
      // and slot 3 passing, the mask is 0x0A.
      if (i != Local() && (g_link.live_mask & Bit(i)) && (s.flags & SLOT_A) && (s.flags & SLOT_T) &&
          s.track == (g_select.track & 3u))
        mask |= Bit(i);
    }
  g_link.game_mask = mask;
}

bool link_everyone_decided()
{
  // Slots that are locked, busy or inactive count as decided; the local slot is not asked.
  for (uint32_t i = 0; i < 8; i++)
    if (i != Local() && (g_link.live_mask & Bit(i)) &&
        (g_link_slots[i].state == SLOT_IDLE || g_link_slots[i].state == SLOT_JOINING))
      return false;
  return true;
}

bool link_cars_locked()
{
  for (uint32_t i = 0; i < 8; i++)
  {
    if (!(g_link.game_mask & Bit(i)))
      continue;
    // The local lock is read from g_select, which is current even when the slot record is not.
    const bool locked = i == Local() ? g_select.locked != 0 : (g_link_slots[i].flags & SLOT_C);
    if (!locked)
      return false;
  }
  return true;
}

void link_pole_priority()
{
  SyncLocal();
  for (LinkSlot& s : g_link_slots)
    s.priority = 0;
  LinkSlot& me = g_link_slots[Local()];
  if (Solo())
  {
    me.priority = me.flags & SLOT_D ? 7 : 0;
    return;
  }
  for (uint32_t t = 0; t < 4; t++)
  {
    uint32_t marked = 0;
    for (uint32_t i = 0; i < 8; i++)
    {
      const LinkSlot& s = g_link_slots[i];
      if (s.track == t && ((s.flags & SLOT_A && !(s.flags & SLOT_S)) || i == Local()))
        marked |= Bit(i);
    }
    // The latest heard first.
    uint8_t next = 7;
    while (marked)
    {
      uint32_t pick = 8;
      for (uint32_t i = 0; i < 8; i++)
        if (marked & Bit(i) &&
            (pick == 8 || int32_t(g_link_slots[i].heard_ms - g_link_slots[pick].heard_ms) > 0))
          pick = i;
      // Slots 0, 2 and 5 heard at 900, 1500 and 1200 ms get 5, 7 and 6. Stopping at 0 keeps the
      // unsigned value from wrapping.
      g_link_slots[pick].priority = next > 0 ? next-- : 0;
      marked &= ~Bit(pick);
    }
  }
}

bool link_track_round(int32_t now)
{
  return Round(true, now);
}

bool link_car_round(int32_t now)
{
  return Round(false, now);
}

void link_elect_manager(bool solo)
{
  // Stands when solo or when the mask is empty; otherwise the lowest slot in the mask wins, so
  // equal masks elect the same manager everywhere.
  uint32_t manager = Local();
  if (!solo)
    for (uint32_t i = 0; i < 8; i++)
      if (g_link.game_mask & Bit(i))
      {
        manager = i;
        break;
      }
  const uint32_t channel =
      manager == Local() ? g_link.local_channel : g_link_slots[manager].channel;
  const bool changed = g_link.manager != manager;
  g_link.manager = manager;
  // The next announcement carries this as the join target, and cabinets that hear a valid one mark
  // this one busy.
  link_negotiate(1, channel);
  if (changed)
    dbg_log("Sim Manager is %ld-%6s", long(manager), link_colour(manager));
  // LINK_NONE fails this test and leaves the sim id and group as they were. Channel 3 gives sim id
  // 103.
  if (channel < 16)
  {
    link_set_sim_id(100 + channel);
    // The race's own group: the packet layer's multicast group of its channel.
    uint8_t group[6];
    if (net_join_group(link_state().endpoint, int(channel), group) == 1)
      link_set_group(group);
  }
}

bool link_is_manager()
{
  if (Solo())
    return true;
  // Worked out from the mask rather than g_link.manager, since link_grid_step asks before the
  // election has run.
  const uint32_t game = g_link.game_mask | Bit(Local());
  for (uint32_t i = 0; i < 8; i++)
    if (game & Bit(i))
      return i == Local();
  return true;
}

bool link_grid_step(int32_t now)
{
  if (g_link.race_started)
    return true;
  if (!link_is_manager())
  {
    g_link.race_phase = 1; // the first race start awaited
    return false;
  }
  if (g_link.race_phase == 0)
    Deal(now);
  return g_link.race_started != 0;
}

void link_race_frame()
{
  LinkRace& r = g_link_race;
  if (!g_link.race_started || g_link.manager != Local() || g_demo)
    return;
  const int32_t now = Now();
  if ((g_state == CARSEL || g_state == PREPLAY || g_state == COUNTDOWN) &&
      now - r.grid_sent_ms >= GRID_SEND_MS)
  {
    SendStart();
    r.grid_sent_ms = now;
  }
  if (g_state == COUNTDOWN && g_link.race_phase == 3 && now - r.countdown_sent_ms >= GRID_SEND_MS)
  {
    Send(LINK_EV_COUNTDOWN, {{2, g_select.track & 3}, {6, timer_remaining() / 1000}});
    r.countdown_sent_ms = now;
  }
}

void link_countdown_begin()
{
  if (g_link.race_phase == 2)
  {
    g_link_race.countdown = 3;
    g_link.race_phase = 3;
    g_link_race.countdown_sent_ms = Now() - GRID_SEND_MS;
  }
}

int32_t link_countdown(int32_t remaining_ms)
{
  // The - 1 drops the number as soon as a second begins: 3000 ms already gives 2, and 1000 ms
  // gives 0.
  if (g_demo || !g_link.race_started || g_link.manager == Local())
    return remaining_ms > 0 ? (remaining_ms - 1) / 1000 : 0;
  return int32_t(g_link_race.countdown);
}

uint32_t link_car_of_slot(uint32_t slot)
{
  for (uint32_t c = 0; c < g_link_race.cars; c++)
    if (g_link_race.car_slot[c] == slot)
      return c;
  return 0xFF;
}

bool link_race_solo()
{
  return g_link_race.solo || !g_link.race_started;
}

int32_t link_grid_place(int32_t car)
{
  if (car < 0 || car >= g_link_race.cars)
    return -1;
  const uint32_t place = g_link_race.poles >> (4 * g_link_race.car_slot[car]) & 0xF;
  // An undealt slot still has 0xF and yields -1.
  return place < 8 ? int32_t(place) : -1;
}

// True means the type is known, even if the current state ignores it; false makes
// link_events_handler log it as unexpected. Pairs are read unchecked, relying on that caller's
// count test.
bool link_race_event(uint32_t slot, uint32_t type, const uint8_t* m)
{
  const uint32_t pairs = link_event_count(m);
  switch (type)
  {
  case LINK_EV_PLAY:
  case LINK_EV_JOIN:
    ReceiveJoin(slot, type, m);
    return true;
  case LINK_EV_TRACK_LOCK:
    ReceiveTrackLock(slot, m);
    return true;
  case LINK_EV_CAR_LOCK:
    ReceiveCarLock(slot, m, pairs);
    return true;
  case LINK_EV_COUNTDOWN:
    ReceiveCountdown(slot, m);
    return true;
  case LINK_EV_TIMER:
  {
    const int32_t timer = V(m, 1);
    link_slot_set_state(slot, timer ? SLOT_LOCKED : SLOT_BUSY);
    if (g_state == ATTRACT && g_link_slots[slot].tournament == Tourney() && !g_name_entry.pending)
    {
      dbg_log("ER: %ld-%4s Timer msec:%ld Join:%02lx", long(slot), link_colour(slot), long(timer),
              long(g_link.game_mask));
      // The page ends with the others' track select.
      if (timer < timer_remaining() && timer_remaining() >= 501)
        timer_set(timer);
    }
    return true;
  }
  case LINK_EV_TRACK_ROUND:
    ReceiveRound(true, slot, m);
    return true;
  case LINK_EV_CAR_ROUND:
    ReceiveRound(false, slot, m);
    return true;
  case LINK_EV_CHECKPOINT:
  {
    link_slot_set_state(slot, SLOT_BUSY);
    if (g_state != PLAYGAME)
      return true;
    const uint32_t car = uint32_t(V(m, 1));
    dbg_log("ER: %ld-%4s Checkpoint slot:%ld, ckpt:%lx flags:%ld", long(slot), link_colour(slot),
            long(car), long(V(m, 2)), long(V(m, 3)));
    // The message names a slot; its car index is local to each cabinet. 0xFF means no such car
    // here, and the event is dropped.
    const uint32_t c = link_car_of_slot(car);
    if (c < 8)
      race_checkpoint_event(int32_t(c), uint32_t(V(m, 2)), V(m, 3));
    return true;
  }
  case LINK_EV_FINISH:
  {
    link_slot_set_state(slot, SLOT_BUSY);
    if (g_state != PLAYGAME)
      return true;
    const uint32_t car = uint32_t(V(m, 1));
    dbg_log("ER: %ld-%4s GameOver slot:%ld score:%ld flags:%ld", long(slot), link_colour(slot),
            long(car), long(V(m, 2)), long(V(m, 3)));
    const uint32_t c = link_car_of_slot(car);
    if (c < 8)
      race_finish_event(int32_t(c), uint32_t(V(m, 2)), V(m, 3));
    return true;
  }
  case LINK_EV_COIN:
    // NOCHANGE renews the heard time without altering the slot's state.
    link_slot_set_state(slot, SLOT_NOCHANGE);
    dbg_log("EventReport: %ld-%4s Coin", long(slot), link_colour(slot));
    if (g_state == ATTRACT || g_state == TRKSEL)
      timer_set(JOIN_TIMER_MS);
    return true;
  case LINK_EV_START:
    ReceiveStart(slot, m);
    return true;
  case LINK_EV_TOURNEY:
  {
    link_slot_set_state(slot, SLOT_NOCHANGE);
    const int32_t laps[3] = {V(m, 2), V(m, 3), V(m, 4)};
    dbg_log("ER: %ld-%4s Tourney flags 0x%08lx laps %ld %ld %ld ", long(slot), link_colour(slot),
            long(uint32_t(V(m, 1))), long(laps[0]), long(laps[1]), long(laps[2]));
    // Read before tourney_apply so that the timer ends only when this event turns the mode on, not
    // on every repeat.
    const bool before = tournament_mode();
    tourney_apply(uint32_t(V(m, 1)), laps, 3);
    if (!before && tournament_mode())
      timer_set(0);
    return true;
  }
  case LINK_EV_TOURNEY_START:
  {
    link_slot_set_state(slot, SLOT_NOCHANGE);
    const int32_t track = V(m, 1), start = V(m, 2);
    const bool ends = tourney_start_event(uint32_t(track), start);
    dbg_log("ER: %ld-%4s T.Start flags 0x%08lx Start %ld, track %ld", long(slot), link_colour(slot),
            long(gTourney.cabinet_mask), long(start), long(track));
    if (ends)
      timer_set(0);
    return true;
  }
  default:
    return false;
  }
}
} // namespace game
