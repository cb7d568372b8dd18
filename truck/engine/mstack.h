// mstack.h -- the two 32-deep transform stacks kept in lock-step from the current view: the
// view stack (entry 0 world to camera, its top the current model space to camera) and the
// world stack (entry 0 the identity, its top model space to world). Renderers compare the two
// change counters with cached values to know when to reload matrices.
#pragma once

#include <cstdint>

#include "engine/xform.h"

constexpr int MSTACK_DEPTH = 32;

struct View;

extern Xform mstack_View[MSTACK_DEPTH];
extern Xform mstack_World[MSTACK_DEPTH];
extern Xform* mstack_ViewTop;
extern Xform* mstack_WorldTop;
// Entries in use: 1 once a view is set.
extern int32_t mstack_Depth;
extern View* mstack_CurrentView;
// Bumped by every push, pop and view change / by every view change; both start at 1.
extern uint32_t mstack_StackChanges;
extern uint32_t mstack_ViewChanges;

// Pushes top o xf on both stacks and answers the new view top; a push past 32 entries is a
// program fault.
Xform* mstack_Push(const Xform* xf);
// The same with the inverse of xf.
Xform* mstack_PushInverse(const Xform* xf);
// xf itself becomes the view-stack top (screen-space drawing); the world stack's new top keeps
// what it held.
Xform* mstack_PushXform(const Xform* xf);
// Pops one or n entries and answers the new view top; a pop below the view entry is a program
// fault.
Xform* mstack_Pop();
Xform* mstack_PopN(int32_t n);
// No view, no top, counters 1, depth 0.
void mstack_Reset();
// Start-up entry: mstack_Reset, 1.
int mstack_Init();
