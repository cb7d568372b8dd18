// mstack.cpp -- lock-step matrix stacks.
#include "boat/engine/mstack.h"

#include <cstdio>
#include <initializer_list>

// Two arrays of transforms grow and shrink together, so one depth and one pair of top pointers
// describe both. A push composes the given transform onto each current top and writes the result
// one entry higher; a pop only moves the tops back. An accepted push or pop changes the stamp,
// while a refused one leaves all of this state alone.
Xform mstack_Model[MSTACK_DEPTH];
Xform mstack_View[MSTACK_DEPTH];
Xform* mstack_ModelTop = mstack_Model;
Xform* mstack_ViewTop = mstack_View;
int32_t mstack_Depth = 1;
uint32_t mstack_Stamp = 1;

namespace
{
// Both entries 0 start as the identity, so drawing before the first view is harmless.
const bool s_ready = []
{
  xform_Identity(&mstack_Model[0]);
  xform_Identity(&mstack_View[0]);
  return true;
}();

bool CanPush()
{
  (void)s_ready;
  if (mstack_Depth < MSTACK_DEPTH)
    return true;
  std::printf("WARNING: matrix stack full, push refused\n");
  return false;
}
} // namespace

Xform* mstack_Push(const Xform* xf)
{
  if (!CanPush())
    return mstack_ViewTop;
  ++mstack_Depth;
  ++mstack_Stamp;
  xform_Mul(mstack_ViewTop + 1, mstack_ViewTop, xf);
  xform_Mul(mstack_ModelTop + 1, mstack_ModelTop, xf);
  ++mstack_ViewTop;
  ++mstack_ModelTop;
  return mstack_ViewTop;
}

Xform* mstack_PushGeneral(const Xform* xf)
{
  if (!CanPush())
    return mstack_ViewTop;
  ++mstack_Depth;
  ++mstack_Stamp;
  for (Xform** top : {&mstack_ViewTop, &mstack_ModelTop})
  {
    Xform* next = *top + 1;
    xform_MulGG(next, *top, xf);
    next->scale = 1.0f;
    next->invScale = 1.0f;
    next->kind = XFORM_GENERAL;
    *top = next;
  }
  return mstack_ViewTop;
}

Xform* mstack_Pop()
{
  return mstack_PopN(1);
}

Xform* mstack_PopN(int32_t n)
{
  // Entry 0 has to stay: at depth 3 a pop of 2 leaves depth 1, and a pop of 3 is refused.
  if (n < 0 || n >= mstack_Depth)
  {
    std::printf("WARNING: matrix stack pop of %d below the view refused\n", n);
    return mstack_ViewTop;
  }
  mstack_ViewTop -= n;
  mstack_ModelTop -= n;
  mstack_Depth -= n;
  ++mstack_Stamp;
  return mstack_ViewTop;
}
