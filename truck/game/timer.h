// timer.h -- the frame stopwatch.
#pragma once

int timer_ModuleInit();
void timer_StartFrame();
void timer_SampleMs();
float timer_FrameSeconds();
