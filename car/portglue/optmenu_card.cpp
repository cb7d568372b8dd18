// optmenu_card.cpp -- the options menu's save and load pages: a confirmation, then the card in
// slot 1 checked every frame with one message at a time, the working message for 40 frames and
// the card work in the frame after them, and the success message.
#include <cstdio>
#include <cstring>
#include <iterator>

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
#include "boat/game/cardslots.h"
#endif
#include "car/portglue/optmenu.h"
#include "car/portglue/optmenu_local.h"
#include "car/profiles/mcsave.h"
#include "port/handoff.h"
#include "port/ps2memcard.h"

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "truck/game/saveimage.h"
#elif PORT_PROGRAM != PORT_PROGRAM_ZELVO
#error "the options menu's card pages are the boat and truck racers' builds only so far"
#endif

using namespace optmenu;

namespace
{
// Two pages run as state machines, one call per frame, over the shared menu state: steps 0 and 1
// are the answers No and Yes, 2 is the card work, 3 the success message and -1 finished. In step 2
// a frame picks a status from the card, draws the message for it, then acts on that same status,
// so a change made by the action shows a frame later. Data passes through g_handoffBlock: a load
// fills it from two files and copies one option record out, a save puts that record in and writes
// both files.
OptionsMenu& m = optmenu_State;

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// Index into SaveFileTable for the file name, and the argument that makes the hand-off calls read
// or write this game's own save.
constexpr int GAME_SAVE = SAVE_KLVRN;
// Position of this program's record among the block's option records, the same number as the truck
// racer's game index.
constexpr int OWN_RECORD = 2;
#else
constexpr int GAME_SAVE = SAVE_ZELVO;
// The boat racer is game 0, so its options sit in the first record.
constexpr int OWN_RECORD = 0;
#endif

// Index 0 here and in the mc calls below is the slot the messages call MEMORY CARD slot 1.
const McSlotRecord& Card()
{
  return g_mcSlots[0];
}

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// This program's card queries keep their old (mis)meanings for the game's other callers; the
// pages read the slot record itself.
bool CardPresent()
{
  return Card().present != 0;
}

bool CardFormatted()
{
  return Card().formatted != 0;
}

bool CardLacksRoom()
{
  // Free space equal to the needed size still counts as too little: with a need of 196, a card
  // with 196 free lacks room and one with 197 does not.
  return Card().freeSpace <= saveimage_CardKB();
}
#else
bool CardPresent()
{
  return mcIsPresent(0) != 0;
}

bool CardFormatted()
{
  return mcIsFormatted(0) != 0;
}

bool CardLacksRoom()
{
  return mcLacksRoom(0) != 0;
}
#endif

// The game's own save file in the title directory.
bool GameSaveOnCard()
{
  // snprintf cuts a path longer than 63 characters instead of writing past the buffer.
  char path[64];
  std::snprintf(path, sizeof path, "/%s/%s", mcGetTitle(), SaveFileTable[GAME_SAVE].name);
  const int fd = mcOpen(0, path);
  // A negative handle is taken as "no such save"; the reason for the failed open is not looked at.
  if (fd < 0)
    return false;
  // The load page asks this again in every frame of its wait, so a handle left open here would
  // pile up about 40 times per load.
  mcClose(fd);
  return true;
}

// A message: its lines (a line with two forms takes the first with a multitap), the scale,
// and its footer (-1 none).
struct MessageLine
{
  // A null pointer here marks the end of a message's lines, so a real line must fill this form
  // even when it also has a single form.
  const char* multitap;
  const char* single; // nullptr: the same as multitap
};
struct Message
{
  // The OptionsCardStatus this message belongs to; DrawMessage searches by it, so the order of a
  // table's entries does not matter.
  int status;
  float scale;
  // Kept as int rather than Footer so that -1 can stand for no footer, as in the working messages,
  // during which no button is acted on.
  int footer;
  // Entries not given are zero-filled, and the first null multitap stops the drawing. The longest
  // messages use seven of the eight, so one more line still fits.
  MessageLine lines[8];
};

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// Holds an entry for every status the load page can have when it draws; a new status needs one
// too, or the page shows no text.
const Message LOAD_MESSAGES[] = {
    {OPTIONS_CARD_FAILED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Load failed! Check memory"},
      {"card (8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A", "in MEMORY CARD slot 1"},
      {"and please try again."}}},
    {OPTIONS_CARD_NO_CARD,
     0.8f,
     FOOTER_CONTINUE,
     {{"No memory card "},
      {"(8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A. If", "in MEMORY CARD slot 1. If"},
      {"you continue, scores and"},
      {"settings will not be loaded."}}},
    {OPTIONS_CARD_UNFORMATTED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Memory card"},
      {"(8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A is", "in MEMORY CARD slot 1 is"},
      {"unformatted"}}},
    {OPTIONS_CARD_LOADING,
     0.8f,
     -1,
     {{"Loading data. do not remove "},
      {"memory card "},
      {"(8MB)(for PlayStation~2)"},
      {"controller, or reset/switch"},
      {"off the console."}}},
    {OPTIONS_CARD_NO_DATA,
     0.8f,
     FOOTER_CONTINUE,
     {{"Memory card"},
      {"(8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A", "in MEMORY CARD slot 1"},
      {"has no valid data"},
      {"for this game, if you continue,"},
      {"scores and settings will not be"},
      {"loaded."}}},
};
// UNFORMATTED is the one entry with the accept footer, because it asks a question;
// optmenu_SavePage draws its No and Yes separately.
const Message SAVE_MESSAGES[] = {
    {OPTIONS_CARD_FAILED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Save failed! Check memory"},
      {"card (8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A", "in MEMORY CARD slot 1"},
      {"and please try again."}}},
    {OPTIONS_CARD_FORMAT_FAILED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Format failed! Check memory"},
      {"card (8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A", "in MEMORY CARD slot 1"},
      {"and please try again."}}},
    {OPTIONS_CARD_NO_CARD,
     0.8f,
     FOOTER_CONTINUE,
     {{"No memory card"},
      {"(8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A.", "in MEMORY CARD slot 1."},
      {"If you continue, auto-save"},
      {"will be disabled."}}},
    {OPTIONS_CARD_FORMATTING,
     0.8f,
     -1,
     {{"Formatting memory card"},
      {"(8MB)(for PlayStation@2)"},
      {"in MEMORY CARD slot 1-A.", "in MEMORY CARD slot 1."},
      {"Please wait..."}}},
    {OPTIONS_CARD_FORMAT_DECLINED,
     0.8f,
     FOOTER_CONTINUE,
     {{"If you continue, auto-save"}, {"will be disabled."}}},
    {OPTIONS_CARD_UNFORMATTED,
     0.8f,
     FOOTER_ACCEPT,
     {{"Memory card"},
      {"(8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A is", "in MEMORY CARD slot 1 is"},
      {"unformatted. Format memory"},
      {"card (8MB)(for PlayStation~2)?"}}},
    {OPTIONS_CARD_SAVING,
     0.8f,
     -1,
     {{"Saving data. do not remove "},
      {"memory card"},
      {"(8MB)(for PlayStation?2),"},
      {"controller, or reset/switch"},
      {"off the console."}}},
    {OPTIONS_CARD_NO_ROOM,
     0.77f,
     FOOTER_CONTINUE,
     {{"Insufficient free space on memory"},
      {"card (8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A. Corvale", "in MEMORY CARD slot 1. Corvale"},
      {"Arcade Trovelle3 requires (196)KB "},
      {"of free space to save all game "},
      {"data. If you continue, auto-save"},
      {"will be disabled."}}},
};
// Drawn from y 140 in steps of 20, the five lines end at 220, just above the "No" at 240. A sixth
// would land on it.
const MessageLine SAVE_QUESTION[] = {
    {"Scores and settings will be saved"},
    {"to the memory card"},
    {"(8MB)(for PlayStation@2) in"},
    {"MEMORY CARD slot 1-A. Continue", "MEMORY CARD slot 1. Continue"},
    {"saving?"}};
#else
const Message LOAD_MESSAGES[] = {
    {OPTIONS_CARD_FAILED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Load failed! Check memory"},
      {"card (8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A", "in MEMORY CARD slot 1"},
      {"and please try again."}}},
    {OPTIONS_CARD_NO_CARD,
     0.8f,
     FOOTER_CONTINUE,
     {{"No memory card"},
      {"(8MB)(for PlayStation~2) in "},
      {"MEMORY CARD slot 1-A. If you", "MEMORY CARD slot 1. If you"},
      {" continue, scores and settings"},
      {" will not be loaded."}}},
    {OPTIONS_CARD_UNFORMATTED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Memory card"},
      {"(8MB)(for PlayStation~2) in"},
      {"MEMORY CARD slot 1-A is", "MEMORY CARD slot 1 is "},
      {"unformatted."}}},
    {OPTIONS_CARD_LOADING,
     0.8f,
     -1,
     {{"Loading data. do not remove "},
      {"memory card"},
      {"(8MB)(for PlayStation~2)"},
      {"controller, or reset/switch"},
      {"off the console."}}},
    {OPTIONS_CARD_NO_DATA,
     0.8f,
     FOOTER_CONTINUE,
     {{"Memory card"},
      {"(8MB)(for PlayStation~2) in"},
      {"MEMORY CARD slot 1-A has", "MEMORY CARD slot 1 has "},
      {"no valid data for this game."},
      {"If you continue, scores and"},
      {"settings will not be loaded."}}},
};
const Message SAVE_MESSAGES[] = {
    {OPTIONS_CARD_FAILED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Save failed! Check memory"},
      {"card (8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A", "in MEMORY CARD slot 1"},
      {"and please try again."}}},
    {OPTIONS_CARD_FORMAT_FAILED,
     0.8f,
     FOOTER_CONTINUE,
     {{"Format failed! Check memory"},
      {"card (8MB)(for PlayStation~2)"},
      {"in MEMORY CARD slot 1-A", "in MEMORY CARD slot 1"},
      {"and please try again."}}},
    {OPTIONS_CARD_NO_CARD,
     0.8f,
     FOOTER_CONTINUE,
     {{"No memory card "},
      {"(8MB)(for PlayStation~2) in"},
      {"MEMORY CARD slot 1-A. If", "MEMORY CARD slot 1. If"},
      {"you continue, auto-save"},
      {"will be disabled."}}},
    {OPTIONS_CARD_FORMATTING,
     0.8f,
     -1,
     {{"Formatting memory card "},
      {"(8MB)(for PlayStation@2) in "},
      {"MEMORY CARD slot 1-A.", "MEMORY CARD slot 1."},
      {"Please wait..."}}},
    {OPTIONS_CARD_FORMAT_DECLINED,
     0.8f,
     FOOTER_CONTINUE,
     {{"If you continue, auto-save"}, {"will be disabled."}}},
    {OPTIONS_CARD_UNFORMATTED,
     0.8f,
     FOOTER_ACCEPT,
     {{"Memory card"},
      {"(8MB)(for PlayStation@2) in"},
      {"MEMORY CARD slot 1-A is", "MEMORY CARD slot 1 is"},
      {"unformatted, Format memory"},
      {"card (8MB)(for PlayStation~2)?"}}},
    {OPTIONS_CARD_SAVING,
     0.8f,
     -1,
     {{"Saving data. do not remove "},
      {"memory card"},
      {"(8MB)(for PlayStation~2)"},
      {"controller, or "},
      {"reset/switch off the console."}}},
    {OPTIONS_CARD_NO_ROOM,
     0.77f,
     FOOTER_CONTINUE,
     {{"Insufficient free space on memory"},
      {"card (8MB)(for PlayStation~2) in "},
      {"MEMORY CARD slot 1-A. Corvale", "MEMORY CARD slot 1. Corvale"},
      {"Arcade Trovelle3 requires (196)KB "},
      {"of free space to save all game"},
      {"data. If you continue, auto-save"},
      {"will be disabled."}}},
};
const MessageLine SAVE_QUESTION[] = {{"Scores and settings will be "},
                                     {"saved to the memory card "},
                                     {"(8MB)(for PlayStation@2) in "},
                                     {"MEMORY CARD slot 1-A. ", "MEMORY CARD slot 1. "},
                                     {"Continue saving?"}};
#endif
// Used by both builds. The load page passes its length as a literal 3, so a line added here needs
// that count raised as well.
const MessageLine LOAD_QUESTION[] = {
    {"All unsaved scores and settings"}, {"will be lost. Are you sure you"}, {"want to load?"}};

// Picks the wording for the slot name: "slot 1-A" with a multitap, "slot 1" without. A line
// lacking a second form falls back to the first in both cases.
const char* Form(const MessageLine& line)
{
  return mcMultitap || !line.single ? line.multitap : line.single;
}

// Draws the first entry whose status matches and nothing when none does.
void DrawMessage(const Message* messages, size_t count, int status)
{
  for (size_t i = 0; i < count; ++i)
  {
    const Message& msg = messages[i];
    if (msg.status != status)
      continue;
    // Seven lines run from y 150 to 270; the five of the format question end at 230, clear of its
    // answers at 280 and 310.
    float y = 150;
    for (const MessageLine& line : msg.lines)
    {
      if (!line.multitap)
        break;
      Text(250, y, Form(line), msg.scale);
      y += 20;
    }
    if (msg.footer >= 0)
      DrawFooter(static_cast<Footer>(msg.footer), FOOTER_SINGLE_X);
    return;
  }
}

// The caller supplies the second line, since the two pages differ only in "loaded" and "saved".
void DrawSuccess(const char* last)
{
  Text(250, 150, "High scores and settings were");
  Text(250, 170, last);
  DrawFooter(FOOTER_CONTINUE, FOOTER_SINGLE_X);
}

// The confirmation of both pages: 1 when it was answered this frame (the step is then -1 or 2).
void Confirmation(const char* title, const MessageLine* lines, size_t count, float firstY)
{
  // The answer is reported through m.step alone: 0 and 1 are the highlighted rows No and Yes while
  // the question is open, and CROSS turns them into -1 or 2.
  DrawFooter(FOOTER_ACCEPT, FOOTER_SINGLE_X);
  if (m.step == 0)
    ValueBar(245);
  else
    ValueBar(275);
  Text(250, 110, title);
  for (size_t i = 0; i < count; ++i)
    Text(250, firstY + 20.0f * static_cast<float>(i), Form(lines[i]));
  // The answers sit 5 above their highlight bars at 245 and 275; move a label and its bar
  // together.
  Text(380, 240, "No", 1.0f);
  Text(380, 270, "Yes", 1.0f);
  const uint32_t roles = Released();
  // With two rows, up and down do the same thing. A direction let go in the same frame as CROSS
  // wins, and the CROSS is dropped.
  if (roles & (UP | DOWN))
  {
    m.step = m.step == 0 ? 1 : 0;
    optmenu_PlayMenuSound(1);
  }
  else if (roles & CROSS)
  {
    optmenu_PlayMenuSound(2);
    // Row 0 ends the page and row 1 starts the card work. The page's own step test has already
    // been made, so that work begins in the next frame.
    m.step = m.step == 0 ? OPTIONS_STEP_DONE : OPTIONS_STEP_CARD;
    if (m.step == OPTIONS_STEP_CARD)
    {
      // This function serves both pages, so it clears the counters and statuses of both. A
      // leftover frame count would turn a missing card into a failed load at once, and a leftover
      // FAILED status would never be chosen again from the card.
      m.loadFrames = m.saveFrames = 0;
      m.loadStatus = m.saveStatus = OPTIONS_CARD_UNCHECKED;
      m.loadReadFailed = 0;
    }
  }
}

// The load's card work: the option file, then the game's save; the option records come from
// the block only when both were read. A failed read leaves the block as it was: the option
// records, and the save the program started with (a failed read of this program's file would
// leave it an empty save).
void LoadFromCard(GameOptionInfo* options)
{
  // Static, so there is one copy that each load overwrites; two loads cannot overlap.
  static HandoffBlock kept;
  // Must come before the first read, which already changes the block.
  kept = g_handoffBlock;
  if (handoffLoadSave(SAVE_OPTION) != 1)
  {
    // FAILED needs no extra flag to stay up, because the page does not choose a new status over
    // it.
    g_handoffBlock = kept;
    m.loadStatus = OPTIONS_CARD_FAILED;
    return;
  }
  if (handoffLoadSave(GAME_SAVE) != 1)
  {
    // Puts back the whole block, which also undoes the option file that was just read
    // successfully.
    g_handoffBlock = kept;
    m.loadStatus = OPTIONS_CARD_NO_DATA;
    // Without this flag the next frame would find the save file on the card and go back to
    // LOADING.
    m.loadReadFailed = 1;
    return;
  }
  // Takes out the full set of records, of which just this program's own is copied to the menu's
  // options.
  GameOptionInfo records[HANDOFF_OPTION_RECORDS];
  GetGameOptionInfo(records, sizeof records);
  *options = records[OWN_RECORD];
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // Runs after both reads succeeded, so the game never takes over a half-loaded block.
  optmenu_TakeLoadedSave();
#endif
  m.step = OPTIONS_STEP_SUCCESS;
}

// The save's card work: this program's record into the block, then the option file and the
// game's save, each after the game's settings went into its save image.
bool SaveToCard(const GameOptionInfo* options)
{
  // Starts from the block's current records, so that writing the full set back changes no other
  // game's options.
  GameOptionInfo records[HANDOFF_OPTION_RECORDS];
  std::memcpy(records, g_handoffBlock.options, sizeof records);
  records[OWN_RECORD] = *options;
  SetGameOptionInfo(records, sizeof records);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The game's save image goes into the block first; one that does not fit is not written.
  if (!optmenu_StoreSettings())
    return false;
  // The option file goes first, and a failure here leaves the game's save on the card unwritten.
  if (handoffSaveToCard(SAVE_OPTION) != 1)
    return false;
#else
  menu_StoreSettings();
  if (handoffSaveToCard(SAVE_OPTION) != 1)
    return false;
  menu_StoreSettings();
#endif
  // True needs both writes to succeed. When this one fails, the option file has already been
  // written and is not put back.
  return handoffSaveToCard(GAME_SAVE) == 1;
}
} // namespace

int optmenu_LoadPage(int, GameOptionInfo* options)
{
  // Comes before the slot queries, so that the whole frame judges the card by one reading.
  mcRefreshStatus();
  if (m.step == 0 || m.step == 1)
    Confirmation("LOAD SCORES AND SETTINGS", LOAD_QUESTION, 3, 150);
  else if (m.step == OPTIONS_STEP_CARD)
  {
    // A reference to the shared state: changes last into the next frame, and a status set inside
    // LoadFromCard is seen here too.
    int& status = m.loadStatus;
    // 1-2. A card pulled once the work began is a failed load; else the message by the card.
    if (m.loadFrames > 0 && !CardPresent())
      status = OPTIONS_CARD_FAILED;
    // A save that would not read keeps its message until CROSS: chosen again from the card, it
    // would start the same failing read over and over.
    if (status != OPTIONS_CARD_FAILED && !(status == OPTIONS_CARD_NO_DATA && m.loadReadFailed))
    {
      // The tests go from the broadest to the narrowest; the save file is looked for only on a
      // card that is present, formatted and has the icon.
      if (!CardPresent())
        status = OPTIONS_CARD_NO_CARD;
      else if (!CardFormatted())
        status = OPTIONS_CARD_UNFORMATTED;
      else if (Card().hasIcon && GameSaveOnCard())
        status = OPTIONS_CARD_LOADING;
      else
        status = OPTIONS_CARD_NO_DATA;
    }
    DrawMessage(LOAD_MESSAGES, std::size(LOAD_MESSAGES), status);
    // 3. By the message.
    const bool cross = (Released() & CROSS) != 0;
    if (status == OPTIONS_CARD_LOADING)
    {
      // Counts from 1: calls 1 to 40 just show the message, and call 41 draws it once more and
      // then does the load.
      ++m.loadFrames;
      if (m.loadFrames < OPTIONS_WORK_FRAMES)
      {
        if (m.loadFrames > 0 && !CardPresent())
          status = OPTIONS_CARD_FAILED;
      }
      else
      {
        // Cleared before the work, so that pulling the card while a failed read's message is up
        // does not turn that message into "Load failed".
        m.loadFrames = 0;
        LoadFromCard(options);
      }
    }
    else if (status == OPTIONS_CARD_FAILED && cross)
    {
      optmenu_PlayMenuSound(2);
      status = OPTIONS_CARD_LOADING;
      m.step = OPTIONS_STEP_DONE;
      // A card pulled during the wait leaves the count above 0, so it is cleared on the way out.
      m.loadFrames = 0;
    }
    else if ((status == OPTIONS_CARD_NO_DATA || status == OPTIONS_CARD_UNFORMATTED ||
              status == OPTIONS_CARD_NO_CARD) &&
             cross)
    {
      optmenu_PlayMenuSound(2);
      status = OPTIONS_CARD_UNCHECKED;
      m.step = OPTIONS_STEP_DONE;
      // Lets the status follow the card again on the next visit.
      m.loadReadFailed = 0;
    }
  }
  else if (m.step == OPTIONS_STEP_SUCCESS)
  {
    DrawSuccess("loaded successfully.");
    if (Released() & CROSS)
    {
      optmenu_PlayMenuSound(2);
      m.step = OPTIONS_STEP_DONE;
      m.loadFrames = 0;
    }
  }
  // Also 1 in the frame where the confirmation is answered with No. The step stays at -1 until
  // something outside this function changes it.
  return m.step == OPTIONS_STEP_DONE ? 1 : 0;
}

int optmenu_SavePage(int, GameOptionInfo* options)
{
  mcRefreshStatus();
  if (m.step == 0 || m.step == 1)
    Confirmation("SAVE SCORES AND SETTINGS", SAVE_QUESTION, std::size(SAVE_QUESTION), 140);
  else if (m.step == OPTIONS_STEP_CARD)
  {
    int& status = m.saveStatus;
    // 1. A card pulled during the work fails it.
    if (m.saveFrames > 0 && !CardPresent())
    {
      // Only the two working messages turn into failures, each into its own; the other messages
      // fall through to the choice below.
      if (status == OPTIONS_CARD_SAVING)
        status = OPTIONS_CARD_FAILED;
      else if (status == OPTIONS_CARD_FORMATTING)
        status = OPTIONS_CARD_FORMAT_FAILED;
    }
    // 2. The message by the card.
    if (status != OPTIONS_CARD_FAILED && status != OPTIONS_CARD_FORMAT_FAILED)
    {
      // Looked at again every frame, so inserting or changing a card while a message such as
      // NO_CARD is up moves the page on without a button.
      if (!CardPresent())
        status = OPTIONS_CARD_NO_CARD;
      else if (!CardFormatted())
      {
        // The card stays unformatted while the format wait runs or after a refusal; without this
        // test the question would come back in the next frame.
        if (status != OPTIONS_CARD_FORMATTING && status != OPTIONS_CARD_FORMAT_DECLINED)
          status = OPTIONS_CARD_UNFORMATTED;
      }
      // With too little room this build still saves once the title directory's "icon.sys" is
      // on the card: its files are there already.
      else if (CardLacksRoom() && !Card().hasIcon)
        status = OPTIONS_CARD_NO_ROOM;
      else
        status = OPTIONS_CARD_SAVING;
    }
    DrawMessage(SAVE_MESSAGES, std::size(SAVE_MESSAGES), status);
    if (status == OPTIONS_CARD_UNFORMATTED)
    {
      Text(400, 280, "No", 0.8f);
      Text(395, 310, "Yes", 0.8f);
      // formatChoice 0 is No, with its bar at 280, and 1 is Yes, at 310.
      if (m.formatChoice == 0)
        ValueBar(280);
      else
        ValueBar(310);
    }
    // 3. By the message.
    const uint32_t roles = Released();
    const bool cross = (roles & CROSS) != 0;
    switch (status)
    {
    case OPTIONS_CARD_UNFORMATTED:
      if (roles & (UP | DOWN))
      {
        m.formatChoice = m.formatChoice == 0 ? 1 : 0;
        optmenu_PlayMenuSound(1);
      }
      else if (cross)
      {
        optmenu_PlayMenuSound(2);
        // Declining does not leave the page yet: it brings up the autosave warning, which needs a
        // CROSS of its own.
        status = m.formatChoice == 0 ? OPTIONS_CARD_FORMAT_DECLINED : OPTIONS_CARD_FORMATTING;
        // Back to No, so that a later format question does not open on Yes.
        m.formatChoice = 0;
      }
      break;
    case OPTIONS_CARD_FORMAT_DECLINED:
    case OPTIONS_CARD_NO_CARD:
    case OPTIONS_CARD_NO_ROOM:
      if (cross)
      {
        optmenu_PlayMenuSound(2);
        status = OPTIONS_CARD_UNCHECKED;
        m.step = OPTIONS_STEP_DONE;
        // Carries out what these three messages announce. The load page leaves autosave alone when
        // its card is missing.
        optmenu_SetAllAutosave(0);
      }
      break;
    case OPTIONS_CARD_FORMATTING:
      ++m.saveFrames;
      if (m.saveFrames < OPTIONS_WORK_FRAMES)
      {
        if (m.saveFrames > 0 && !CardPresent())
          status = OPTIONS_CARD_FORMAT_FAILED;
      }
      else
      {
        // UNCHECKED sends the next frame back to the choice by the card, so a good format leads
        // straight on to the room test and the save.
        status = mcFormatCard(0) ? OPTIONS_CARD_UNCHECKED : OPTIONS_CARD_FORMAT_FAILED;
        // The save that follows gets its own full 40 frames of message.
        m.saveFrames = 0;
      }
      break;
    case OPTIONS_CARD_FORMAT_FAILED:
    case OPTIONS_CARD_FAILED:
      if (cross)
      {
        optmenu_PlayMenuSound(2);
        // CROSS tries again here, where the load page leaves. SAVING is provisional: the next
        // frame replaces it with NO_CARD or UNFORMATTED if the card calls for that.
        status = OPTIONS_CARD_SAVING;
        // Needed for the retry: with the count still above 0 and the card gone, SAVING would
        // become FAILED again each time and the page could not be left.
        m.saveFrames = 0;
      }
      break;
    case OPTIONS_CARD_SAVING:
      ++m.saveFrames;
      if (m.saveFrames < OPTIONS_WORK_FRAMES)
      {
        if (m.saveFrames > 0 && !CardPresent())
          status = OPTIONS_CARD_FAILED;
      }
      else
      {
        // Cleared before the write, so a failed save and its retry start from 0.
        m.saveFrames = 0;
        if (!SaveToCard(options))
          status = OPTIONS_CARD_FAILED;
        else
        {
          optmenu_PlayMenuSound(2);
          // The status stays at SAVING, but step 3 does not read it, and the next Yes in the
          // confirmation resets it.
          m.step = OPTIONS_STEP_SUCCESS;
        }
      }
      break;
    default:
      break;
    }
  }
  else if (m.step == OPTIONS_STEP_SUCCESS)
  {
    DrawSuccess("saved successfully.");
    if (Released() & CROSS)
    {
      optmenu_PlayMenuSound(2);
      m.step = OPTIONS_STEP_DONE;
      m.saveFrames = 0;
    }
  }
  return m.step == OPTIONS_STEP_DONE ? 1 : 0;
}
