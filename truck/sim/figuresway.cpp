// figuresway.cpp -- the figure trees in the wind (figuresway.h).
#include "truck/sim/figuresway.h"

#include <cmath>
#include <cstring>

#include "truck/engine/figure.h"
#include "truck/engine/level.h"
#include "truck/engine/rand.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"
#include "truck/sim/camera.h"
#include "truck/sim/racer.h"

namespace
{
// Lets the figure trees sway in the wind and bend away from the player's truck. Setup moves the
// model's trees into one table, shared by the model and this state, whose later slots can hold
// copies. Each frame the process moves the trees in the table first, then walks the instances of
// the sectors ahead, which takes, marks and releases copies. Those marks choose how the next frame
// moves a copy: pushed, or swaying on its springs. Setup must have succeeded first, as the process
// does nothing until the ready flag is set.
struct SwayState
{
  bool ready = false;
  FigureModel* model = nullptr;
  FigureTree* table = nullptr;
  // The spare records a copy takes: one tree (the table's slot holds its fields) and the
  // nodes of one.
  int freeTreeCount = 0;
  // A stack: the first freeNodeCount entries are the free nodes, the rest are stale.
  FigureNode* freeNodes[FIGURE_SWAY_NODES] = {};
  int freeNodeCount = 0;
  float amplitude = 1.0f;
};
SwayState S;

bool Empty(const FigureTree& t)
{
  return t.root.get() == nullptr;
}

// Checks nothing itself, so callers must have had true from Valid for the same instance.
FigureTree& InUse(const FigureInstance& in)
{
  return S.table[(in.flags & FIGURE_INSTANCE_COPY) ? in.copyTree : in.tree];
}

bool Valid(const FigureInstance& in)
{
  const uint16_t k = (in.flags & FIGURE_INSTANCE_COPY) ? in.copyTree : in.tree;
  return k < FIGURE_SWAY_SLOTS && !Empty(S.table[k]);
}

FigureNode* CopyNode(const FigureNode* node)
{
  // When the stock runs out, the parent's loop leaves this child out with all under it; childCount
  // counts just the children really linked.
  if (S.freeNodeCount == 0)
    return nullptr;
  FigureNode* c = S.freeNodes[--S.freeNodeCount];
  std::memcpy(static_cast<void*>(c), node, sizeof(*c));
  // The raw copy brought the source's links along. Left in place, they would make FreeNode put the
  // source tree's own nodes on the free stack.
  c->childCount = 0;
  c->firstChild = nullptr, c->nextSibling = nullptr;
  FigureNode* last = nullptr;
  for (const FigureNode* k = node->firstChild.get(); k != nullptr; k = k->nextSibling.get())
  {
    FigureNode* kc = CopyNode(k);
    if (kc == nullptr)
      continue;
    if (last != nullptr)
      last->nextSibling = kc;
    else
      c->firstChild = kc;
    last = kc;
    ++c->childCount;
  }
  return c;
}

// Hands back the children before their parent. Only nodes from the spare stock may come here,
// which the permanent test in figure_ReleaseTree ensures.
void FreeNode(FigureNode* node)
{
  for (FigureNode* k = node->firstChild.get(); k != nullptr;)
  {
    FigureNode* next = k->nextSibling.get();
    FreeNode(k);
    k = next;
  }
  S.freeNodes[S.freeNodeCount++] = node;
}

int FindFreeTree()
{
  for (uint32_t k = 0; k < FIGURE_SWAY_SLOTS; ++k)
    if (Empty(S.table[k]))
      return static_cast<int>(k);
  return -1;
}

void PushTree(FigureTree& t)
{
  if (t.turnedReference[1] < 0.0f)
    return;
  FigureNode* root = t.root.get();
  // Adds to the angles at every call, so a pushed tree leans further each frame until its mark is
  // cleared.
  root->angles[0] += 2500.0f * t.push[0];
  root->angles[2] += 2500.0f * t.push[1];
}
} // namespace

void figure_SwayReset()
{
  S = SwayState{};
}

bool figure_SwayReady()
{
  return S.ready;
}

int figure_SetupSway(FigureModel* model)
{
  S = SwayState{};
  // The table has room for 50 trees, and a larger model would overrun it in the copy below.
  if (model == nullptr || model->treeCount > FIGURE_SWAY_SLOTS)
    return 0;
  auto* table = static_cast<FigureTree*>(level_AllocClear(sizeof(FigureTree) * FIGURE_SWAY_SLOTS));
  auto* spareNodes =
      static_cast<FigureNode*>(level_AllocClear(sizeof(FigureNode) * FIGURE_SWAY_NODES));
  // Tested before the model is touched, so a failed setup leaves its trees as they were.
  if (table == nullptr || spareNodes == nullptr)
    return 0;
  std::memcpy(static_cast<void*>(table), model->trees.get(), sizeof(FigureTree) * model->treeCount);
  for (uint32_t k = 0; k < model->treeCount; ++k)
    table[k].flags = FIGURE_TREE_PERMANENT, table[k].useCount = 0;
  model->trees = table;
  // Counts the empty slots too, so that a copy's slot is a valid tree index; an empty slot is
  // known by its null root.
  model->treeCount = FIGURE_SWAY_SLOTS;
  S.model = model, S.table = table;
  // One copy can live at a time; another instance the truck reaches meanwhile stays on its present
  // tree.
  S.freeTreeCount = 1;
  for (int k = 0; k < FIGURE_SWAY_NODES; ++k)
    S.freeNodes[k] = &spareNodes[k];
  S.freeNodeCount = FIGURE_SWAY_NODES;
  S.ready = true;
  return 1;
}

void figure_SwayNode(FigureNode* node, const float* wind, int depth)
{
  // The gust grows with depth: with the same random draw, a node at depth 3 gets three times the
  // root's. A stiffness of 1 shuts the wind out of that axis.
  const float g = 65535.0f * static_cast<float>(depth) * rand_Float() / 256.0f;
  node->angularVelocity[0] += g * wind[2] * (1.0f - node->stiffness[0]);
  node->angularVelocity[1] += g * wind[1] * (1.0f - node->stiffness[1]);
  node->angularVelocity[2] += g * wind[0] * (1.0f - node->stiffness[2]);
  for (int i = 0; i < 3; ++i)
  {
    // A damped spring towards the rest pose. Without wind, a still node 100 above rest gets
    // velocity -8 and moves to 92; the damping acts after the move.
    node->angularVelocity[i] += 0.08f * (node->restAngles[i] - node->angles[i]);
    node->angles[i] += node->angularVelocity[i];
    node->angularVelocity[i] *= 0.97f;
  }
  for (FigureNode* k = node->firstChild.get(); k != nullptr; k = k->nextSibling.get())
    figure_SwayNode(k, wind, depth + 1);
}

void figure_SwayAll(const float* wind)
{
  if (!S.ready)
    return;
  for (uint32_t k = 0; k < FIGURE_SWAY_SLOTS; ++k)
  {
    FigureTree& t = S.table[k];
    if (Empty(t))
      continue;
    // A pushed tree gets neither wind nor spring, which would pull it back against the truck.
    if (t.flags & FIGURE_TREE_PUSHED)
      PushTree(t);
    else
      figure_SwayNode(t.root.get(), wind, 1);
  }
}

int figure_CopyTree(const FigureInstance* instance)
{
  // With at least one free node the copied root can't be null; a null root would leave the slot
  // looking empty though it was counted as taken.
  if (!Valid(*instance) || S.freeTreeCount == 0 || S.freeNodeCount == 0)
    return -1;
  const int slot = FindFreeTree();
  if (slot < 0)
    return -1;
  const FigureTree& from = InUse(*instance);
  FigureTree copy = from;
  copy.root = CopyNode(from.root.get());
  // Starts unused and not permanent: the caller must raise useCount, and the release can then free
  // it. The nodes keep the pose the source has now.
  copy.useCount = 0, copy.flags = 0;
  --S.freeTreeCount;
  S.table[slot] = copy;
  return slot;
}

int figure_ReleaseTree(int slot)
{
  if (slot < 0 || slot >= static_cast<int>(FIGURE_SWAY_SLOTS) || Empty(S.table[slot]))
    return -1;
  FigureTree& t = S.table[slot];
  // The model's own trees are never freed or counted down.
  if (t.flags & FIGURE_TREE_PERMANENT)
    return slot;
  if (t.useCount > 0)
    --t.useCount;
  if (t.useCount == 0)
  {
    FreeNode(t.root.get());
    // Clears the root as well, which is what marks the slot as free for the next copy.
    t = FigureTree{};
    ++S.freeTreeCount;
  }
  return slot;
}

void figure_TestInstances(FigureInstance* instances, uint32_t count, const float* position,
                          float margin)
{
  for (uint32_t i = 0; i < count; ++i)
  {
    FigureInstance& in = instances[i];
    if (!Valid(in))
      continue;
    FigureTree& t = InUse(in);
    const float c[3] = {in.position[0] + t.turnedReference[0],
                        in.position[1] + t.turnedReference[1],
                        in.position[2] + t.turnedReference[2]};
    float radius;
    // The word holds the bits of a float, so they are copied across, not converted.
    std::memcpy(&radius, &t.word, sizeof(radius));
    const float d2 = (position[0] - c[0]) * (position[0] - c[0]) +
                     (position[1] - c[1]) * (position[1] - c[1]) +
                     (position[2] - c[2]) * (position[2] - c[2]);
    // The squares are added, not the lengths: radius 24 and margin 10 reach 26, since 576 + 100 =
    // 676.
    const bool inside = d2 < radius * radius + margin * margin;
    if ((in.flags & FIGURE_INSTANCE_INSIDE) && !inside)
    {
      in.flags = static_cast<uint16_t>(in.flags & ~FIGURE_INSTANCE_INSIDE);
      // Without the mark the copy is swayed again, and its springs bring it back during the
      // countdown.
      if (in.flags & FIGURE_INSTANCE_COPY)
        S.table[in.copyTree].flags =
            static_cast<uint16_t>(S.table[in.copyTree].flags & ~FIGURE_TREE_PUSHED);
      in.releaseCountdown = FIGURE_RELEASE_FRAMES;
    }
    else if (!(in.flags & FIGURE_INSTANCE_INSIDE) && inside)
    {
      const int slot = figure_CopyTree(&in);
      // Without a copy the instance stays on the tree it uses: never on a slot that holds none.
      if (slot < 0)
        continue;
      if (in.flags & FIGURE_INSTANCE_COPY)
        figure_ReleaseTree(in.copyTree);
      in.copyTree = static_cast<uint16_t>(slot);
      in.flags = static_cast<uint16_t>(in.flags | FIGURE_INSTANCE_COPY | FIGURE_INSTANCE_INSIDE);
      FigureTree& copy = S.table[slot];
      copy.flags = static_cast<uint16_t>(copy.flags | FIGURE_TREE_PUSHED);
      ++copy.useCount;
      const float dx = in.position[0] - position[0], dz = in.position[2] - position[2];
      float l = std::sqrt(dx * dx + dz * dz);
      // With the truck exactly on the instance's x and z there is no direction: the push becomes
      // zero instead of a division by zero.
      if (l == 0.0f)
        l = 1.0f;
      // The z part comes first because PushTree adds it to angle 0, and the x part to angle 2. An
      // instance 3 away in x and 4 in z gets 0.8 and 0.6, so 2000 and 1500 a frame.
      copy.push[0] = dz / l, copy.push[1] = dx / l;
    }
  }
}

void figure_CheckInstances(uint32_t count, FigureInstance* instances)
{
  for (uint32_t i = 0; i < count; ++i)
  {
    FigureInstance& in = instances[i];
    if (!(in.flags & FIGURE_INSTANCE_COPY) || (in.flags & FIGURE_INSTANCE_INSIDE))
      continue;
    // Counts only when the instance's sector is scanned, so it pauses while that sector is off the
    // list.
    --in.releaseCountdown;
    if (in.releaseCountdown == 0)
    {
      in.flags = static_cast<uint16_t>(in.flags & ~FIGURE_INSTANCE_COPY);
      figure_ReleaseTree(in.copyTree);
    }
  }
  // The truck is tested after the releases, so a copy freed just now can be taken again in the
  // same call.
  const RacerRecord* local = racer_State.local.get();
  const WorldOb* truck = local != nullptr ? local->truck.get() : nullptr;
  if (truck != nullptr)
    figure_TestInstances(instances, count, truck->orient.pos, 10.0f);
}

void figure_ScanVisibleSectors()
{
  const Sector* at = camera_State.viewSector;
  if (at == nullptr)
    return;
  for (uint32_t i = 0; i < at->forwardCount; ++i)
    if (Sector* s = at->forwardList.get()[i].get(); s != nullptr && s->figureCount)
      figure_CheckInstances(s->figureCount, static_cast<FigureInstance*>(s->figures.get()));
}

void figure_SwayProcess()
{
  if (!S.ready)
    return;
  // One wind for all trees in a frame; the random draw in each node sets them apart.
  float wind[3];
  for (float& w : wind)
    w = 0.5f * S.amplitude * (rand_Float() - 0.5f);
  // Swaying before the scan means a copy taken this frame first moves in the next one.
  figure_SwayAll(wind);
  figure_ScanVisibleSectors();
}
