// cab_act.h -- deferred work: actions (run at the end of the outermost interrupt), ASTs (run
// when the last interrupt level is left), the microsecond timers and the tick.
//
// Serves the interrupt dispatcher, queued I/O and every driver: CabQueueInsert, CabActQueue,
// CabAstQueue, CabActRun, CabAstRun, CabTimerStart, CabTimerCancel, CabTick, CabTimerShow,
// CabTimerTest.
#pragma once

#include <cstdint>

#include "cabinet/kernel/cab_word.h"

struct CabQueueHead;

// A unit of deferred work; its queue word doubles as the busy mark.
struct CabAction
{
  Ptr32<CabAction> next;
  Ptr32<CabQueueHead> queue; // the head it is linked on; 0 when free
  Fn32<void (*)(uint32_t)> routine;
  uint32_t param;
};
static_assert(sizeof(CabAction) == 16);

// An action that runs `delta` microseconds after the node before it on the timer list.
struct CabTimer
{
  CabAction action;
  uint32_t delta;
};
static_assert(sizeof(CabTimer) == 20);

struct CabQueueHead
{
  Ptr32<CabAction> head, tail;
  uint32_t spare[2];
};
static_assert(sizeof(CabQueueHead) == 16);

constexpr int CAB_AST_LEVELS = 1;

// The current AST level; -1 when no AST runs.
extern int32_t g_cab_ast_level;

// Links `node` at the tail of `head`: 0 when linked or already on this queue (and when either
// is null), else the other queue the node is on.
CabQueueHead* CabQueueInsert(CabQueueHead* head, CabAction* node);
void CabActQueue(CabAction* node);
// 0 queued, 1 level negative, 2 level above the last, 3 node busy on another queue.
int CabAstQueue(CabAction* node, int level);
// The queue runners the dispatcher calls with the "off" and "on" levels.
void CabActRun(uint32_t off, uint32_t on);
void CabAstRun(uint32_t off, uint32_t on);

// 0, or -1 when the timer is already queued. The caller sets routine, parameter and delta.
int CabTimerStart(CabTimer* timer);
// 0 when removed, -1 when it was not on the list.
int CabTimerCancel(CabTimer* timer);
// The tick: advances the timers by the time since the last tick.
void CabTick(uint32_t arg);
// The tick handler of the system controller's timer (vector 39).
void CabTickInterrupt();
// Processor clock in Hz (0 until measured) and Count ticks per microsecond.
void CabClockSet(uint32_t hz);
uint32_t CabClockHz();
// Where each tick adds one, when set.
void CabTickCounterSet(volatile uint32_t* counter);

// Where the kernel's listings go (the text layer installs its own); the default prints.
using CabTextOut = void (*)(int column, int row, const char* text);
void CabTextOutSet(CabTextOut out);
void CabTextPrint(int column, int row, const char* text);
// Lists the timer queue from (column, row), at least `min_rows` rows; returns the timers shown
// (at most 48).
int CabTimerShow(int column, int row, int min_rows);
// The debug screen's timer test: four timers at 1, 3, 5 and 7 x 2^20 us print their names.
void CabTimerTest();
