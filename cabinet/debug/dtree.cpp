// dtree.cpp -- the developers' menus of the race game.
#include "cabinet/debug/dtree.h"

#include <cstdarg>

#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gplace.h"
#include "cabinet/game/gselect.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/sim/drone.h"
#include "cabinet/sim/recover.h"
#include "cabinet/video/txt.h"

namespace game
{
// Builds the developers' menu tree over the race's road, checkpoints and maxpath sets, and holds
// the actions its entries run. The actions share g_editor, which keeps the chosen set, cursor,
// markers and mode between frames. Current and Road reach the live data and give null or an empty
// road outside a race. A page is drawn by its menu's header handler or by the action that changed
// it. Inserts, deletes and whole-set copies run with interrupts masked, because the simulation
// tick reads the same sets. Path and weight edits stay in memory until a save entry is chosen.
MpEditor g_editor;
// The first row shown in the maxpath list and in the path point list. Both outlive leaving the
// menu, so a list reopens where it was left.
int32_t g_mp_list_first = 0, g_path_page_first = 0;

namespace
{
constexpr uint32_t C_PAGE = 0x1C00, C_PICK = 0x1000, C_OTHER = 0x800, C_BRIGHT = 0x9C00;
// Twenty rows from row 16 end at 35, inside the menus' work area of rows 15 to 36.
constexpr int32_t LIST_ROWS = 20, PATH_ROWS = 20;

// The hints by number as the point lines name them, and as the editor's header does.
const char* const POINT_HINTS[] = {"Within width",  "Get on maxpath", "Stay on maxpath",
                                   "Stay parallel", "Reset parallel", "Ease on maxpath",
                                   "Invalid hint"};
// Indexed by the same hint numbers as POINT_HINTS but with no slot for an invalid one, so EditPage
// shows entry 0 for a number outside 0 to 5.
const char* const EDIT_HINTS[] = {"Stay within width       ", "Get on maxpath          ",
                                  "Stay on maxpath         ", "Stay parallel to maxpath",
                                  "Reset parallel path     ", "Ease on maxpath         "};

const char* PointHint(int32_t hint)
{
  // A hint below 0 or above 5 takes slot 6, the invalid name, instead of reading past the table.
  return POINT_HINTS[hint < 0 || hint > 5 ? 6 : hint];
}

// Declared apart from its body because GCC does not take the attribute in this place on a
// definition; with it the compiler checks the arguments against the format.
void Print(int row, int column, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Erases the whole row before printing, so one call owns its row and a shorter text leaves nothing
// of a longer one. Text past 255 characters is cut.
void Print(int row, int column, uint32_t colour, const char* fmt, ...)
{
  char line[256];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  txt_erase(0, row, TXT_COLUMNS);
  txt_print(column, row, line, colour);
}

void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Shares one row between all messages: a new one erases the last, so when two come in a frame the
// later is what stays.
void Say(const char* fmt, ...)
{
  char line[256];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  txt_erase(0, EDIT_MESSAGE_ROW, TXT_COLUMNS);
  txt_print(2, EDIT_MESSAGE_ROW, line, EDIT_MESSAGE_COLOUR);
}

// Stops at the work area's last row, which leaves the title, label and help rows below it to the
// menu system.
void ClearWork()
{
  for (int row = MENU_WORK_FIRST; row <= MENU_WORK_LAST; row++)
    txt_erase(0, row, TXT_COLUMNS);
}

// Whether the race's load (its road and path sets, in the arena) is in place: outside a race
// the arena may hold the next load's data over them.
bool InRace()
{
  return g_state == PREPLAY2 || g_state == COUNTDOWN || g_state == PLAYGAME || g_state == ENDGAME;
}

// The set being edited, null outside a race.
sim::MpSet* Current()
{
  // Null also comes back for a set number outside the table or an empty slot, so callers have one
  // test for all three cases.
  const int32_t k = g_editor.set;
  return InRace() && k >= 0 && k < sim::MP_SETS ? sim::g_mp.set[k] : nullptr;
}

// Clamped to the weight table's tracks, as the result indexes it directly.
int32_t Track()
{
  const int32_t t = sim::g_drone_world.track;
  return t < 0 ? 0 : t >= sim::MP_TRACKS ? sim::MP_TRACKS - 1 : t;
}

// Handed to mp_link as its callback, so that the watchdog can be written while the sets are being
// linked.
void Watchdog()
{
  cab_io_w32(CAB_WATCHDOG, 1);
}

// ---- the checkpoint and road-path viewers ----

// The race's road, empty outside a race.
const sim::Road& Road()
{
  // An empty road rather than null lets callers go on without a pointer test: their loops and
  // checks on section_count end at once.
  static const sim::Road none{};
  return InRace() ? g_race_road : none;
}

void PathLine(int row)
{
  const sim::Road& r = Road();
  Print(row, 2, C_PAGE, "Path start=%d  end=%d  loop=%d", int(r.path_start), int(r.path_end),
        int(r.path_loop));
}

// The checkpoint a developer works on: the one the viewed car is heading for.
int32_t CheckSelected()
{
  // Follows the viewed car, or the cabinet's own when the view's number is not a race car. The
  // result is 0 even when the race has no checkpoints, so callers have to look at g_race.count
  // first.
  const int32_t c = g_viewed_car >= 0 && g_viewed_car < RACE_CARS ? g_viewed_car : LOCAL_CAR;
  const int32_t k = g_cars[c].next;
  return k >= 0 && k < g_race.count ? k : 0;
}

void CheckLine(int32_t k, uint32_t colour)
{
  // The alternate tracks' sources sit four places after the normal ones: track 2 reads entry 6
  // when the alternate is chosen, but entry 2 in the demo.
  const int32_t table = (select_alternate() && !g_demo ? 4 : 0) + (g_select.track & 3);
  const CheckSource* src = g_track_sources[table] ? g_track_sources[table]->checks : nullptr;
  const Checkpoint& c = g_track.checks[k];
  const float zero[3] = {0, 0, 0};
  // Without a source table the saved position is printed as zeros, and the live one is still
  // shown.
  const float* built = src ? src[k].pos : zero;
  Print(18 + k, 0, colour, "  %3d (%5g %5g %5g)    (%g %g %g)", int(c.road_point), double(c.pos[0]),
        double(c.pos[1]), double(c.pos[2]), double(built[0]), double(built[1]), double(built[2]));
}

// Draws the whole table on entry. Later frames redraw the selected line alone, in a colour that
// follows bit 8 of the clock, so it blinks as the car's next checkpoint moves on.
void CheckMenu(int32_t mode)
{
  if (mode == 0)
  {
    ClearWork();
    PathLine(15);
    Print(17, 0, C_PAGE, "index       position          old saved pos");
    // Rows 18 to 36 hold 19 checkpoints; any beyond those are left off the page, here and in the
    // redraws.
    for (int32_t k = 0; k < g_race.count && 18 + k <= MENU_WORK_LAST; k++)
      CheckLine(k, C_PAGE);
    return;
  }
  if (g_race.count <= 0 || 18 + CheckSelected() > MENU_WORK_LAST)
    return;
  CheckLine(CheckSelected(), eng::game_ms() & 0x100 ? C_OTHER : C_PICK);
}

// Rows 41-43: each of the ten points around the path's start, its loop and its end stepped
// one way.
void StepRows(int32_t direction)
{
  const sim::Road& r = Road();
  const int32_t around[3] = {r.path_start, r.path_loop, r.path_end};
  for (int k = 0; k < 3; k++)
  {
    // Erased before the road is tested, so that numbers from an earlier road do not stay on an
    // empty one.
    txt_erase(0, 41 + k, TXT_COLUMNS);
    if (r.section_count <= 0)
      continue;
    for (int32_t i = 0; i < 10; i++)
    {
      // The ten points run from 5 before to 4 after, held inside the road: around point 2 they are
      // 0, 0, 0, 0, 1, 2, 3, 4, 5, 6. What is printed is the point that road_step gives from
      // there, not the point itself.
      int32_t p = around[k] - 5 + i;
      p = p < 0 ? 0 : p >= r.section_count ? r.section_count - 1 : p;
      char cell[8];
      libc::snprintf(cell, sizeof cell, "%3d", int(road_step(r, p, direction)));
      txt_print(2 + 4 * i, 41 + k, cell, C_PAGE);
    }
  }
}

void CheckMove(int32_t direction)
{
  // The rows are redrawn even when there is no checkpoint to move.
  StepRows(direction);
  if (g_race.count <= 0 || Road().section_count <= 0)
    return;
  const int32_t k = CheckSelected();
  // Road() had sections just above, which proves that a race is on and that it returned
  // g_race_road itself.
  const int32_t p = road_step(g_race_road, g_track.checks[k].road_point, direction);
  g_track.checks[k].road_point = int16_t(p);
  road_point(g_race_road, p, g_track.checks[k].pos);
  // The checkpoint is held in both g_track and g_race, so the new point and position go to both;
  // with one of them left out, the race and the page would disagree. The bound is that of g_race's
  // array.
  if (k < MAX_CHECKPOINTS)
  {
    g_race.checks[k].road_point = g_track.checks[k].road_point;
    for (int i = 0; i < 3; i++)
      g_race.checks[k].pos[i] = g_track.checks[k].pos[i];
  }
  if (18 + k <= MENU_WORK_LAST)
    CheckLine(k, C_PAGE);
}

void CheckForward(int32_t)
{
  // Forward is the way the track is driven: where the direction is negative, it steps -1 along the
  // road's points.
  CheckMove(g_track.direction < 0 ? -1 : 1);
}

void CheckBackward(int32_t)
{
  CheckMove(g_track.direction < 0 ? 1 : -1);
}

void PathPage()
{
  ClearWork();
  const sim::Road& r = Road();
  PathLine(15);
  for (int32_t i = 0; i < PATH_ROWS; i++)
  {
    const int32_t p = g_path_page_first + i;
    // A last page that is not full ends here; on an empty road this stops at the first row.
    if (p >= r.section_count)
      break;
    float at[3];
    road_point(r, p, at);
    const sim::RoadSection& s = r.sections[p];
    // The slopes are shown times 100 and cut to whole numbers, so 0.25 reads 25.
    Print(16 + i, 0, C_PAGE, "  %3d (%5g %5g %5g) %5d %5d %3d %3d %4d %4d ", int(p), double(at[0]),
          double(at[1]), double(at[2]), int(s.width), int(s.length), int(s.neg_edge),
          int(s.pos_edge), int(s.slope_neg * 100), int(s.slope_pos * 100));
  }
}

// Nothing to do on later frames: the two actions redraw the page themselves when they change it.
void PathMenu(int32_t mode)
{
  if (mode == 0)
    PathPage();
}

void PathForward(int32_t)
{
  const int32_t end = Road().path_end;
  g_path_page_first += PATH_ROWS;
  // Paging past the path's end or the last section wraps to the first page.
  if (g_path_page_first > end || g_path_page_first >= Road().section_count)
    g_path_page_first = 0;
  PathPage();
}

void PathBackward(int32_t)
{
  const int32_t end = Road().path_end;
  // Going back from the first page wraps to the one that holds the path's end: with an end of 57
  // it is 20 x (57 / 20) = 40.
  g_path_page_first = g_path_page_first >= PATH_ROWS ? g_path_page_first - PATH_ROWS
                                                     : PATH_ROWS * (end / PATH_ROWS);
  PathPage();
}

// ---- the maxpath viewer ----

void MpList()
{
  ClearWork();
  const sim::MpSet* s = Current();
  if (!s)
  {
    Print(15, 2, C_PAGE, "No maxpath data");
    return;
  }
  Print(15, 2, C_PAGE, "Current set=%d   Num points=%ld", int(g_editor.set), long(s->h.count));
  for (int32_t i = 0; i < LIST_ROWS; i++)
  {
    const int32_t k = g_mp_list_first + i;
    // Both limits are needed: the count comes from the set's header and could be larger than the
    // array.
    if (k >= s->h.count || k >= sim::MP_MAX_POINTS)
      break;
    const sim::MpPoint& p = s->p[k];
    // The distance and road point tables are kept for the base set's points, so the other sets
    // show 0 in those columns.
    const bool base = g_editor.set == 0;
    // Printed as y, -z, x, which turns the simulation's axes into the engine's x, y up and z. Of
    // the hint, the low four bits are shown as one hex digit.
    Print(16 + i, 0, C_PAGE, "%4d (%7.1f %7.1f %7.1f) %5.1f %5u %4d %1.1lx %4d %4d", int(k),
          double(p.y), double(-p.z), double(p.x), double(p.speed),
          unsigned(base ? sim::g_mp.distance[k] : 0), int(base ? sim::g_mp.road_point[k] : 0),
          (unsigned long)(p.hint & 0xF), int(p.link[0]), int(p.link[1]));
  }
}

void MpMenu(int32_t mode)
{
  if (mode == 0)
    MpList();
}

void MpForward(int32_t)
{
  const sim::MpSet* s = Current();
  // Moves on when there is at least one further point and otherwise stays, so unlike the path
  // point list this one does not wrap.
  if (s && g_mp_list_first + LIST_ROWS < s->h.count)
    g_mp_list_first += LIST_ROWS;
  MpList();
}

void MpBackward(int32_t)
{
  g_mp_list_first = g_mp_list_first >= LIST_ROWS ? g_mp_list_first - LIST_ROWS : 0;
  MpList();
}

uint8_t* Area()
{
  // The base set's address serves as the start of the whole path area; both save actions write
  // MP_AREA_BYTES from it.
  return InRace() ? reinterpret_cast<uint8_t*>(sim::g_mp.set[0]) : nullptr;
}

void SavePath(int32_t)
{
  if (!Area())
  {
    Say("No maxpath data");
    return;
  }
  // The notice goes up before the write and is cleared after it, so that it can be seen while the
  // file is written.
  eng::text_printf(10, 10, TXT_LIGHT, "Writing %s to hard drive", "dpath.rom");
  const int wrote = WrFile(track_dir(g_select.track), "dpath.rom", sim::MP_AREA_BYTES, Area());
  eng::text_clear_rows(10, 10, 0, TXT_COLUMNS - 1);
  // A short write counts as a failure: the number of bytes written has to match the whole area.
  Say(wrote == int(sim::MP_AREA_BYTES) ? "Saved dpath.rom" : "Could not save dpath.rom");
}

void SaveRec(int32_t)
{
  if (!Area())
  {
    Say("No maxpath data");
    return;
  }
  // Writes the same live area as SavePath but under another name, so the two files do not replace
  // each other.
  Say(path_file_write("dpath1.rom", Area(), sim::MP_AREA_BYTES) ? "Saved dpath1.rom"
                                                                : "Could not save dpath1.rom");
}

void LinkPaths(int32_t)
{
  if (!Area())
  {
    Say("No maxpath data");
    return;
  }
  Say(sim::mp_link(sim::g_mp, Watchdog) ? "Active paths linked to the base path"
                                        : "Paths not linked: a set failed its checks");
}

// ---- the editor ----

void EditPage()
{
  // Read again on each draw, as the race can end while the menu is still up.
  const sim::MpSet* s = Current();
  if (!s)
  {
    Print(15, 2, C_PAGE, "No maxpath data");
    return;
  }
  const MpEditor& e = g_editor;
  Print(15, 2, C_PAGE, "Editing set: %d     Priority: %d  ", int(e.set), int(s->h.priority));
  Print(16, 2, C_PAGE, "Lap_start=%3d  end=%3d  len=%3d  ", int(s->h.loop_start),
        int(s->h.loop_end), int(s->h.loop_length));
  Print(17, 2, C_PAGE, "Current hint: %s", EDIT_HINTS[e.hint >= 0 && e.hint <= 5 ? e.hint : 0]);
  Print(18, 2, C_PAGE, "Marker A=%4d  Marker B=%4d  Points=%4ld", int(e.mark_a), int(e.mark_b),
        long(s->h.count));
  const char* const lines[3] = {"Previous point/speed/hint = ", "Current point/speed/hint  = ",
                                "Next point/speed/hint     = "};
  for (int k = 0; k < 3; k++)
  {
    // Rows 20, 21 and 22 show the points before, at and after the cursor. At either end of the set
    // the missing neighbour's row stays blank, as it was erased first.
    const int32_t i = e.point - 1 + k;
    txt_erase(0, 20 + k, TXT_COLUMNS);
    if (i < 0 || i >= s->h.count)
      continue;
    char line[128];
    // The point number is padded with zeros to four digits, so 12 reads 0012.
    libc::snprintf(line, sizeof line, "%s%4.4d  %6.2f  %s", lines[k], int(i), double(s->p[i].speed),
                   PointHint(s->p[i].hint));
    txt_print(2, 20 + k, line, k == 1 ? C_PICK : C_PAGE);
  }
  // Erased on each draw, so the mode's name goes away once the mode is left.
  txt_erase(0, 24, TXT_COLUMNS);
  if (e.mode == EDIT_CURVE)
    txt_print(2, 24, "Curving", C_BRIGHT);
  else if (e.mode == EDIT_MOVE)
    txt_print(2, 24, "Moving ", C_BRIGHT);
}

void EditMenu(int32_t mode)
{
  // Serves as the header of the edit, More and hint menus alike. A curve or move therefore goes on
  // in all of them, and stands still in sub-menus with another header or none, as nothing else
  // calls edit_mode_frame.
  if (mode == 0)
  {
    ClearWork();
    EditPage();
    return;
  }
  sim::MpSet* s = Current();
  MpEditor& e = g_editor;
  if (s && e.mode != EDIT_NONE)
  {
    // TRACK1 and TRACK2 lean the curve towards marker B or A.
    if (g_buttons.edge & BTN_TRACK1)
      e.bend += 0.1f;
    // One press changes the bend by 0.1, so ten from the middle reach the full lean that
    // edit_mode_frame uses.
    if (g_buttons.edge & 0x20)
      e.bend -= 0.1f;
    // shifter_gear can answer 0xFFFF, which used as a gear would multiply the pedal's speed by
    // 65,535. It is passed on as 0, which counts as 1.
    const int32_t g = sim::shifter_gear(g_buttons.level, false, false);
    edit_mode_frame(e, *s, frame_delta(), ctl::g_ctl.value[ctl::IN_GAS],
                    ctl::g_ctl.value[ctl::IN_BRAKE], ctl::g_ctl.value[ctl::IN_WHEEL],
                    g == 0xFFFF ? 0 : g);
  }
  EditPage();
}

// The common first step of the actions on the current set: fetches it and puts up the message when
// there is none. On false, *s is null and the action has to stop.
bool Need(sim::MpSet** s)
{
  *s = Current();
  if (!*s)
    Say("No maxpath data");
  return *s != nullptr;
}

void EditForward(int32_t)
{
  sim::MpSet* s;
  if (Need(&s))
    edit_forward(g_editor, *s);
}
void EditBackward(int32_t)
{
  // Needs no set, because the lower limit is point 0 whatever the set holds.
  edit_backward(g_editor);
}
void EditCurve(int32_t)
{
  sim::MpSet* s;
  // The toggle fails in one case, when the other mode is on, so the message can name it.
  if (Need(&s) && !edit_mode_toggle(g_editor, *s, EDIT_CURVE))
    Say("Leave the move first");
}
void EditMove(int32_t)
{
  sim::MpSet* s;
  if (Need(&s) && !edit_mode_toggle(g_editor, *s, EDIT_MOVE))
    Say("Leave the curve first");
}
void EditCancel(int32_t)
{
  sim::MpSet* s;
  if (Need(&s))
    edit_cancel(g_editor, *s);
}
void MarkA(int32_t)
{
  // Marker A may lie after marker B: edit_range sorts the two when an operation uses them.
  g_editor.mark_a = g_editor.point;
}
void MarkB(int32_t)
{
  g_editor.mark_b = g_editor.point;
}

// Takes the result of an edit and speaks up when it is false; a success prints nothing.
void Refused(bool ok)
{
  if (!ok)
    Say("Markers outside the set, or no room");
}

void EditLine(int32_t)
{
  sim::MpSet* s;
  if (Need(&s))
    Refused(edit_line(*s, g_editor.mark_a, g_editor.mark_b));
}
void EditCopy(int32_t)
{
  sim::MpSet* s;
  // The marked points go to the cursor, so the markers are set first and the cursor is then moved
  // to the target.
  if (Need(&s))
    Refused(edit_copy(*s, g_editor.mark_a, g_editor.mark_b, g_editor.point));
}
void EditInsert(int32_t)
{
  sim::MpSet* s;
  if (!Need(&s))
    return;
  // The points move and the count grows in separate steps, and a tick between them would see a
  // half-made set. The old level is put back before any text is printed.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const bool ok = edit_insert(*s, g_editor.mark_a, g_editor.mark_b, g_editor.point);
  CabIntLevelSet(level);
  Refused(ok);
}
void EditDelete(int32_t)
{
  sim::MpSet* s;
  if (!Need(&s))
    return;
  // The drones read the set in the simulation tick.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const bool ok = edit_delete(*s, g_editor.mark_a, g_editor.mark_b);
  // The cursor must stay on a point: deleting 90-99 of 100 points with the cursor at 99 leaves 90
  // points and moves it to 89. An emptied set puts it at 0.
  if (ok && g_editor.point >= s->h.count)
    g_editor.point = s->h.count > 0 ? s->h.count - 1 : 0;
  CabIntLevelSet(level);
  Refused(ok);
}

// A menu action receives nothing but the mode, so the set's number is built into the function,
// with one instance for each entry.
template <int32_t K> void SelectSet(int32_t)
{
  g_editor.set = K;
  // Another set may have fewer points, so the cursor and both markers start again at 0.
  g_editor.point = g_editor.mark_a = g_editor.mark_b = 0;
  g_mp_list_first = 0;
  Say("Editing set %d", int(K));
}

void Deactivate(int32_t)
{
  sim::MpSet* s;
  if (!Need(&s))
    return;
  // The base set always stays on; the other sets are linked to it.
  if (g_editor.set == 0)
  {
    Say("Can't De-activate set 0");
    return;
  }
  s->h.active = 0;
  // The flag alone is not enough: the list of active sets has to be made again after it changes.
  sim::mp_list_active(sim::g_mp);
  Say("Set %d De-activated     ", int(g_editor.set));
  // Done after the message, which still needs the old number. The editor falls back to the base
  // set.
  g_editor.set = 0;
}

template <int32_t K> void Activate(int32_t)
{
  sim::MpSet* s = sim::g_mp.set[K];
  // A slot without a set, or a set without points, cannot be turned on.
  if (!s || s->h.count <= 0)
  {
    Say("Set %d not valid", int(K));
    return;
  }
  s->h.active = 1;
  sim::mp_list_active(sim::g_mp);
  Say("Set %d activated       ", int(K));
}

void Loop(int32_t)
{
  sim::MpSet* s;
  if (Need(&s))
    Refused(edit_loop(*s, g_editor.mark_a, g_editor.mark_b));
}

template <int32_t K> void CopyFrom(int32_t)
{
  sim::MpSet* s;
  // A missing current set has been reported by Need; a missing source ends the action without a
  // message.
  if (!Need(&s) || !sim::g_mp.set[K])
    return;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  // Replaces the header as well as the points, so count, loop, priority and active flag come from
  // the source too. Masked, since a tick must not read a partly copied set.
  edit_copy_set(*s, *sim::g_mp.set[K]);
  CabIntLevelSet(level);
  Say("Set %d copied into set %d", int(K), int(g_editor.set));
}

void Priority(int32_t step)
{
  sim::MpSet* s;
  if (!Need(&s))
    return;
  edit_priority(*s, step);
  Say("Set %d priority %d", int(g_editor.set), int(s->h.priority));
}
void IncPriority(int32_t)
{
  Priority(1);
}
void DecPriority(int32_t)
{
  Priority(-1);
}

// The weight page: the drone edited and its six weights, the selected one picked out.
void WeightPage()
{
  // The mask keeps the drone's index within 0 to 7.
  const sim::DroneWeights& w = sim::g_mp.weights.w[Track()][g_editor.drone & 7];
  static const char* const names[6] = {
      "Distance weight:     ", "Direction weight:    ", "Speed weight:        ",
      "Own path weight:     ", "Priority weight:     ", "On good hint weight: "};
  Print(27, 2, C_PAGE, "Editing drone:         %d ", int(g_editor.drone));
  // edit_weight_ref takes a set of weights that can be changed, so it is given a copy here, which
  // is just read.
  sim::DroneWeights copy = w;
  for (int32_t k = 0; k < 6; k++)
    Print(28 + k, 2, k == g_editor.weight ? C_PICK : C_PAGE, "%s%6.2f ", names[k],
          double(edit_weight_ref(copy, k)));
}

void WeightMenu(int32_t mode)
{
  if (mode != 0)
  {
    // TRACK1-4: add the wheel's way once, add it x 0.1, set 0, set 1.
    const int16_t wheel = ctl::g_ctl.value[ctl::IN_WHEEL];
    // The wheel has to be more than a quarter of its lock to one side to choose a sign. In between
    // dir is 0, and the two adding buttons leave the weight as it is.
    const int32_t dir = wheel > 512 ? 1 : wheel < -512 ? -1 : 0;
    // The four buttons sit on neighbouring bits, so the shift pairs them with edit_weight's
    // operations 0 to 3.
    for (int32_t how = 0; how < 4; how++)
      if (g_buttons.edge & (BTN_TRACK1 << how))
        edit_weight(sim::g_mp.weights.w[Track()][g_editor.drone & 7], g_editor.weight, how, dir);
  }
  WeightPage();
}

template <int32_t K> void PickWeight(int32_t)
{
  g_editor.weight = K;
}
template <int32_t K> void PickDrone(int32_t)
{
  g_editor.drone = K;
}

void SaveWeights(int32_t)
{
  Say(path_file_write("temp0.rom", &sim::g_mp.weights, sim::MP_WEIGHT_BYTES)
          ? "Saved temp0.rom"
          : "Could not save temp0.rom");
}

template <int32_t H> void HintSingle(int32_t)
{
  sim::MpSet* s;
  // Kept before the set is looked up, so the page's current hint shows the last choice even if it
  // could not be applied.
  g_editor.hint = H;
  if (Need(&s))
    Refused(edit_hint(*s, g_editor.point, H));
}
template <int32_t H> void HintMulti(int32_t)
{
  sim::MpSet* s;
  g_editor.hint = H;
  if (Need(&s))
    Refused(edit_hint_range(*s, g_editor.mark_a, g_editor.mark_b, H));
}

// ---- the tree ----

const MenuEntry CHECK_MENU[] = {
    {"Check point menu", nullptr, CheckMenu, nullptr},
    {"Forward", "Move checkpoint to next path point", CheckForward, nullptr},
    {"Backward", "Move checkpoint to previous path point", CheckBackward, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// The tables are written from the leaves up, because a parent's entry needs its sub-menu's
// address.
const MenuEntry PATH_MENU[] = {{"Path point menu", nullptr, PathMenu, nullptr},
                               {"Forward", "Move up path points list", PathForward, nullptr},
                               {"Backward", "Move down path points list", PathBackward, nullptr},
                               {nullptr, nullptr, nullptr, nullptr}};

// With no header handler, nothing redraws the work area that entering the menu cleared; the
// message from SelectSet is the sign that a choice was taken. Choosing does not leave the menu.
const MenuEntry SET_MENU[] = {{"Set maxpath data set to use", nullptr, nullptr, nullptr},
                              {"Base_set", "Select maxpath base set", SelectSet<0>, nullptr},
                              {"Set 1", "Select maxpath set 1", SelectSet<1>, nullptr},
                              {"Set 2", "Select maxpath set 2", SelectSet<2>, nullptr},
                              {"Set 3", "Select maxpath set 3", SelectSet<3>, nullptr},
                              {"Set 4", "Select maxpath set 4", SelectSet<4>, nullptr},
                              {"Set 5", "Select maxpath set 5", SelectSet<5>, nullptr},
                              {"Set 6", "Select maxpath set 6", SelectSet<6>, nullptr},
                              {"Set 7", "Select maxpath set 7", SelectSet<7>, nullptr},
                              {nullptr, nullptr, nullptr, nullptr}};

// Has no entry for the base set, which Deactivate refuses to turn off.
const MenuEntry ACTIVATE_MENU[] = {
    {"Activate maxpath set previously de-activated", nullptr, nullptr, nullptr},
    {"Set 1", "Activate maxpath set 1", Activate<1>, nullptr},
    {"Set 2", "Activate maxpath set 2", Activate<2>, nullptr},
    {"Set 3", "Activate maxpath set 3", Activate<3>, nullptr},
    {"Set 4", "Activate maxpath set 4", Activate<4>, nullptr},
    {"Set 5", "Activate maxpath set 5", Activate<5>, nullptr},
    {"Set 6", "Activate maxpath set 6", Activate<6>, nullptr},
    {"Set 7", "Activate maxpath set 7", Activate<7>, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// Choosing an entry copies at once over the set being edited, with no question asked.
const MenuEntry COPY_MENU[] = {
    {"Copy to current path from selected set", nullptr, nullptr, nullptr},
    {"Base_set", "Select maxpath base set", CopyFrom<0>, nullptr},
    {"Set 1", "Select maxpath set 1", CopyFrom<1>, nullptr},
    {"Set 2", "Select maxpath set 2", CopyFrom<2>, nullptr},
    {"Set 3", "Select maxpath set 3", CopyFrom<3>, nullptr},
    {"Set 4", "Select maxpath set 4", CopyFrom<4>, nullptr},
    {"Set 5", "Select maxpath set 5", CopyFrom<5>, nullptr},
    {"Set 6", "Select maxpath set 6", CopyFrom<6>, nullptr},
    {"Set 7", "Select maxpath set 7", CopyFrom<7>, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

const MenuEntry PRIORITY_MENU[] = {
    {"Set path priorites", nullptr, nullptr, nullptr},
    {"Inc_Priority", "Add 1 to solo priority (0=lowest)", IncPriority, nullptr},
    {"Dec_Priority", "Subtract 1 from path priority (0=lowest)", DecPriority, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// Shares its header with the weight menu, so the weights follow the drone as it is picked and can
// be edited from here as well.
const MenuEntry DRONE_MENU[] = {{"Set drone number for weight table", nullptr, WeightMenu, nullptr},
                                {"Drone0", "Select drone 0", PickDrone<0>, nullptr},
                                {"Drone1", "Select drone 1", PickDrone<1>, nullptr},
                                {"Drone2", "Select drone 2", PickDrone<2>, nullptr},
                                {"Drone3", "Select drone 3", PickDrone<3>, nullptr},
                                {"Drone4", "Select drone 4", PickDrone<4>, nullptr},
                                {"Drone5", "Select drone 5", PickDrone<5>, nullptr},
                                {"Drone6", "Select drone 6", PickDrone<6>, nullptr},
                                {"Drone7", "Select drone 7", PickDrone<7>, nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};

const MenuEntry WEIGHT_MENU[] = {
    {"Update path weight menu", nullptr, WeightMenu, nullptr},
    {"Set_drone", "Select drone to update", nullptr, DRONE_MENU},
    {"Dist", "Weigh distance of drone to path", PickWeight<0>, nullptr},
    {"Dir", "Weigh equivalence of drone and path direction", PickWeight<1>, nullptr},
    {"Speed", "Weigh equivalence of drone and path speed", PickWeight<2>, nullptr},
    {"Own_path", "Weigh if path is drone default path", PickWeight<3>, nullptr},
    {"Priority", "Weigh according to path priority", PickWeight<4>, nullptr},
    {"W_Hint", "Weigh if current path is on priority hint", PickWeight<5>, nullptr},
    {"Save", "Save weight file to hard drive", SaveWeights, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// The entries are not in the order of the hint numbers; the constants tie each label to its
// number.
const MenuEntry HINT_SINGLE_MENU[] = {
    {"Edit hint on current point", nullptr, EditMenu, nullptr},
    {"Width", "Stay within maxpath width", HintSingle<sim::HINT_WITHIN_WIDTH>, nullptr},
    {"Get_on", "Try to get back to maxpath", HintSingle<sim::HINT_GET_ON>, nullptr},
    {"Ease_on", "Ease back onto maxpath", HintSingle<sim::HINT_EASE_ON>, nullptr},
    {"Stay_on", "Stay on maxpath", HintSingle<sim::HINT_STAY_ON>, nullptr},
    {"Parallel", "Stay parallel to maxpath", HintSingle<sim::HINT_STAY_PARALLEL>, nullptr},
    {"Reset_Par", "Pick new parallel line", HintSingle<sim::HINT_RESET_PARALLEL>, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

const MenuEntry HINT_MULTI_MENU[] = {
    {"Edit hint from marker A to B", nullptr, EditMenu, nullptr},
    {"Width", "Stay within maxpath width", HintMulti<sim::HINT_WITHIN_WIDTH>, nullptr},
    {"Get_on", "Try to get back to maxpath", HintMulti<sim::HINT_GET_ON>, nullptr},
    {"Ease_on", "Ease back onto maxpath", HintMulti<sim::HINT_EASE_ON>, nullptr},
    {"Stay_on", "Stay on maxpath", HintMulti<sim::HINT_STAY_ON>, nullptr},
    {"Parallel", "Stay parallel to maxpath", HintMulti<sim::HINT_STAY_PARALLEL>, nullptr},
    {"Reset_Par", "Pick new parallel line", HintMulti<sim::HINT_RESET_PARALLEL>, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

const MenuEntry HINT_MENU[] = {{"Edit hint menu", nullptr, EditMenu, nullptr},
                               {"Single", "Edit hint on current point", nullptr, HINT_SINGLE_MENU},
                               {"Multi", "Edit hints from marker A to B", nullptr, HINT_MULTI_MENU},
                               {nullptr, nullptr, nullptr, nullptr}};

const MenuEntry MORE_MENU[] = {
    {"Edit hint data menu / Select mpath set", nullptr, EditMenu, nullptr},
    {"MP_set", "Select maxpath point set to edit", nullptr, SET_MENU},
    {"De-act", "De-activate current set", Deactivate, nullptr},
    {"Activ", "Activate any set currently de-activated", nullptr, ACTIVATE_MENU},
    {"Loop", "Set loop data (Mrk_A=start, Mrk_B=end)", Loop, nullptr},
    {"P_Copy", "Copy full path from another mpath set", nullptr, COPY_MENU},
    {"Priority", "Set track priorities", nullptr, PRIORITY_MENU},
    {"Weights", "Update weights for each drone", nullptr, WEIGHT_MENU},
    {"Hints", "Edit hint data", nullptr, HINT_MENU},
    {nullptr, nullptr, nullptr, nullptr}};

// The labels are cut short to share one row: by menu_draw's layout the twelfth, More, starts at
// column 56. A menu may hold at most 16 entries.
const MenuEntry EDIT_MENU[] = {
    {"Edit maxpath data menu", nullptr, EditMenu, nullptr},
    {"Fwrd", "Move to next maxpath point", EditForward, nullptr},
    {"Bkwd", "Move to previous maxpath point", EditBackward, nullptr},
    {"Curv", "Curve marked maxpath points (toggle)", EditCurve, nullptr},
    {"Line", "Make marker A to B into a straight line", EditLine, nullptr},
    {"Move", "Move marked maxpath points (toggle)", EditMove, nullptr},
    {"MrkA", "Set marker A to current maxpath point", MarkA, nullptr},
    {"MrkB", "Set marker B to current maxpath point", MarkB, nullptr},
    {"Copy", "Copy from marker_A:B to current mpath point", EditCopy, nullptr},
    {"Ins", "Insert from marker_A:B to current mpath point", EditInsert, nullptr},
    {"Del", "Delete from marker_A to marker_B", EditDelete, nullptr},
    {"Cancl", "Cancel current move/curve", EditCancel, nullptr},
    {"More", "Edit maxpath hint data / Select mpath set", nullptr, MORE_MENU},
    {nullptr, nullptr, nullptr, nullptr}};

const MenuEntry MAXPATH_MENU[] = {
    {"Max Path menu", nullptr, MpMenu, nullptr},
    {"Forward", "Move up maxpath points list", MpForward, nullptr},
    {"Backward", "Move down maxpath points list", MpBackward, nullptr},
    {"Edit_path", "Edit maxpath data", nullptr, EDIT_MENU},
    {"Save_Path", "Save path file to hard drive", SavePath, nullptr},
    {"Save_Rec", "Save recorded path file to hard drive", SaveRec, nullptr},
    {"Link", "Link active paths to base path", LinkPaths, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};
} // namespace

const MenuEntry g_main_menu[] = {
    {"Main Menu", nullptr, nullptr, nullptr},
    {"Check points", "Add/delete/edit checkpoints", nullptr, CHECK_MENU},
    {"Path points", "View path points", nullptr, PATH_MENU},
    {"Max Path", "View maxpath data", nullptr, MAXPATH_MENU},
    {nullptr, nullptr, nullptr, nullptr}};

void dtree_start()
{
  // Mode 0 just resets the menu state; the root is not read until a later step opens the menus.
  menu_step(0, g_main_menu);
  g_editor.set = g_editor.point = g_editor.mark_a = g_editor.mark_b = 0;
  // With no mode on, the snapshot and the offsets can stay as they are: edit_mode_toggle sets them
  // on entry, and edit_cancel does not use them before that.
  g_editor.mode = EDIT_NONE;
  g_editor.drone = g_editor.weight = g_editor.hint = 0;
  g_mp_list_first = g_path_page_first = 0;
}
} // namespace game
