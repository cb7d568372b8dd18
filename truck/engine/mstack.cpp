// mstack.cpp -- the lock-step transform stacks.
#include "truck/engine/mstack.h"

#include "console/base/log.h"
#include "truck/engine/xform.h"

// Both stacks share one depth: the two top pointers move together, so a single count bounds both
// arrays.
Xform mstack_View[MSTACK_DEPTH];
Xform mstack_World[MSTACK_DEPTH];
Xform* mstack_ViewTop = nullptr;
Xform* mstack_WorldTop = nullptr;
int32_t mstack_Depth = 0;
View* mstack_CurrentView = nullptr;
uint32_t mstack_StackChanges = 1;
uint32_t mstack_ViewChanges = 1;

namespace
{
// The next entries of both stacks; a full stack or one without a view is a caller's fault.
void Advance()
{
  // A null view top marks the state after a reset, so this test must come before the pointers are
  // stepped.
  if (mstack_ViewTop == nullptr)
    console::Fatal("truck engine: matrix stack pushed before a view was set");
  if (mstack_Depth >= MSTACK_DEPTH)
    console::Fatal("truck engine: matrix stack push past its %d entries", MSTACK_DEPTH);
  ++mstack_ViewTop;
  ++mstack_WorldTop;
  ++mstack_Depth;
  ++mstack_StackChanges;
}
} // namespace

Xform* mstack_Push(const Xform* xf)
{
  Advance();
  // Advance has already moved the tops, so the parent transform is at top - 1 and each product
  // lands in the new entry.
  xform_Mul(mstack_ViewTop, mstack_ViewTop - 1, xf);
  xform_Mul(mstack_WorldTop, mstack_WorldTop - 1, xf);
  return mstack_ViewTop;
}

Xform* mstack_PushInverse(const Xform* xf)
{
  Xform inverse;
  xform_InverseTo(&inverse, xf);
  return mstack_Push(&inverse);
}

Xform* mstack_PushXform(const Xform* xf)
{
  Advance();
  *mstack_ViewTop = *xf;
  return mstack_ViewTop;
}

Xform* mstack_Pop()
{
  return mstack_PopN(1);
}

Xform* mstack_PopN(int32_t n)
{
  // The bottom entry can't be popped: at depth 3, n = 2 leaves depth 1, while n = 3 is fatal.
  // After a reset even n = 0 is.
  if (n < 0 || n >= mstack_Depth)
    console::Fatal("truck engine: matrix stack pop of %d below the view entry (depth %d)", n,
                   mstack_Depth);
  mstack_ViewTop -= n;
  mstack_WorldTop -= n;
  mstack_Depth -= n;
  ++mstack_StackChanges;
  return mstack_ViewTop;
}

void mstack_Reset()
{
  mstack_CurrentView = nullptr;
  mstack_ViewTop = nullptr;
  mstack_WorldTop = nullptr;
  // The change counters restart at 1, not 0, matching their static initial values.
  mstack_StackChanges = 1;
  mstack_ViewChanges = 1;
  mstack_Depth = 0;
}

int mstack_Init()
{
  mstack_Reset();
  return 1;
}
