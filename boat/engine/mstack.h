// mstack.h -- the two matrix stacks kept in lock-step: object to world (model) and object to
// camera (view). Entry 0 of the view stack is the current view; each push composes onto both.
#pragma once

#include <cstdint>

#include "boat/engine/xform.h"

constexpr int MSTACK_DEPTH = 32;

extern Xform mstack_Model[MSTACK_DEPTH];
extern Xform mstack_View[MSTACK_DEPTH];
extern Xform* mstack_ModelTop;
extern Xform* mstack_ViewTop;
extern int32_t mstack_Depth;
extern uint32_t mstack_Stamp;

// Pushes top o xf on both stacks; returns the new view top. A push past 32 entries is refused
// with a warning and returns the unchanged top.
Xform* mstack_Push(const Xform* xf);
// As mstack_Push with the general routine; the new entries get scales 1 and kind 0.
Xform* mstack_PushGeneral(const Xform* xf);
// Pops one or n entries; a pop below the view entry is refused with a warning.
Xform* mstack_Pop();
Xform* mstack_PopN(int32_t n);
