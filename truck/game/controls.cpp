// controls.cpp -- the per-frame controls over the pad reader, and the feedback switches.
#include "truck/game/controls.h"

#include "truck/game/pads.h"

namespace
{
int s_layout = 1;
int s_titleSeen = 0;
int s_feedbackSwitch = 1;
} // namespace

int controls_ModuleInit()
{
  controls_ModuleReset();
  return 1;
}

void controls_ModuleReset() {}

void controls_ReadInputs()
{
  pads_Read();
}

void controls_SetPadLayout(int layout)
{
  s_layout = layout == 2 ? 2 : 1;
}

int controls_PadLayout()
{
  return s_layout;
}

void controls_SetTitleSeen(int on)
{
  s_titleSeen = on;
}

int controls_TitleSeen()
{
  return s_titleSeen;
}

int feedback_ModuleInit()
{
  return 1;
}

void feedback_ModuleReset() {}

int feedback_SetSwitch(int on)
{
  if (on < 0 || on > 1)
    return -1;
  s_feedbackSwitch = on;
  return 0;
}

int feedback_Switch()
{
  return s_feedbackSwitch;
}
