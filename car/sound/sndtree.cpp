// sndtree.cpp -- the ordered tree and the priority pass that gives the hardware voices to the
// most important sounds.
#include "car/sound/sndint.h"

namespace sndint
{
namespace
{
// Ranks the voiced and waiting sounds by key and decides which of them hold a voice.
// sound_AssignVoices first releases or parks sounds whose voice has ended, then builds the tree
// and walks it in rising key order, and RankCallback compares each place with the threshold.
// Commands are gathered during the walk and run after it, the losses before the starts, so that
// voices are given up before new ones are requested. Nodes, lists and threshold are shared static
// state that each pass sets up again, so a pass must not be entered twice.
SndTree s_tree;
SndTreeNode s_nodes[MAX_INSTANCES];
SoundCommand* s_lost[COMMAND_SLOTS];
SoundCommand* s_start[COMMAND_SLOTS];
int s_lostCount = 0, s_startCount = 0;
float s_threshold = 48.0f;

void InsertNode(SndTree* tree, SndTreeNode* at, SndTreeNode* node)
{
  for (;;)
  {
    // Equal keys go right and so keep their order of insertion. Voiced sounds are inserted before
    // waiting ones, which lets a sound keep its voice on a tie.
    SndTreeNode*& child = tree->compare(node, at) < 0 ? at->left : at->right;
    if (!child)
    {
      child = node;
      return;
    }
    at = child;
  }
}

void WalkNode(SndTreeNode* node, void (*callback)(SndTreeNode*, int), int* place)
{
  // The left spine iteratively, the right subtrees by recursion: the depth of a degenerate tree
  // of equal keys (all to the right) stays off the stack.
  while (node)
  {
    WalkNode(node->left, callback, place);
    callback(node, (*place)++);
    node = node->right;
  }
}

int32_t ComparePriority(const SndTreeNode* a, const SndTreeNode* b)
{
  return a->item->key - b->item->key;
}

void Insert(SoundInstance* inst)
{
  inst->key = OrderKey(inst);
  // The count doubles as the index of the next unused node. An instance goes in at most once a
  // pass, so MAX_INSTANCES nodes suffice.
  SndTreeNode* node = &s_nodes[s_tree.count];
  node->item = inst;
  sndtree_Insert(&s_tree, node);
}

void Collect(SoundInstance* inst, int8_t type, SoundCommand** list, int* count)
{
  SoundCommand* cmd = AllocCommand();
  // Without a slot the instance stays as it is and is ranked again in the next pass.
  if (!cmd)
    return;
  cmd->type = type;
  cmd->instance = inst;
  // Keeps the instance off the free list until ExecCommand has run this command.
  ++inst->pending;
  list[(*count)++] = cmd;
}

void RankCallback(SndTreeNode* node, int place)
{
  SoundInstance* inst = node->item;
  if (inst->state == INST_POSTED)
    return;
  const bool voiced = inst->state == INST_VOICED;
  bool inside = static_cast<float>(place) < s_threshold;
  // A loop silent for more than 0.2 s gives up its voice even if it ranks high enough.
  if (inside && inst->looping && voiced && inst->volume <= 0.0f && sound_Now() - inst->timer > 0.2f)
    inside = false;
  if (!inside)
  {
    if (voiced)
      Collect(inst, CMD_VOICE_LOST, s_lost, &s_lostCount);
    return;
  }
  if (voiced)
    return;
  // Too quiet for a voice, so it goes on waiting. Positioned one-shots are let through because
  // Play3DStart begins them at volume 0.
  if (inst->volume <= 0.1f && (inst->looping || inst->kind == 0))
    return;
  Collect(inst, CMD_VOICE_START, s_start, &s_startCount);
}
} // namespace

void sndtree_Init(SndTree* tree, int32_t (*compare)(const SndTreeNode*, const SndTreeNode*))
{
  tree->compare = compare;
  sndtree_Clear(tree);
}

void sndtree_Clear(SndTree* tree)
{
  tree->root = nullptr;
  tree->count = 0;
}

void sndtree_Insert(SndTree* tree, SndTreeNode* node)
{
  node->left = node->right = nullptr;
  if (!tree->root)
    tree->root = node;
  else
    InsertNode(tree, tree->root, node);
  ++tree->count;
}

void sndtree_Walk(SndTree* tree, void (*callback)(SndTreeNode*, int))
{
  int place = 0;
  WalkNode(tree->root, callback, &place);
}

int32_t OrderKey(const SoundInstance* inst)
{
  // A lower key ranks first. Priority 10 at volume 0.5 gives 10 + 40 = 50, and a loop gets 58.
  int32_t key =
      static_cast<int32_t>(static_cast<float>(inst->priority) + 80.0f * (1.0f - inst->volume));
  if (inst->looping)
    key += 8;
  else if (inst->priority != 0 && inst->timer >= 0.0f && inst->state == INST_VOICED)
    key = static_cast<int32_t>(static_cast<float>(key) + (sound_Now() - inst->timer) / 0.25f);
  return key;
}

void sound_AssignVoices()
{
  sndtree_Init(&s_tree, ComparePriority);
  s_lostCount = s_startCount = 0;
  // With 64 voices the threshold is 48, so places 0 to 47 may hold a voice.
  s_threshold = THRESHOLD_SHARE * static_cast<float>(g_snd.voiceCount);

  for (SoundInstance* inst = g_snd.voiced.head; inst;)
  {
    SoundInstance* next = inst->next;
    if (voice_IsPlaying(inst->voice))
      Insert(inst);
    else if (inst->looping)
    {
      // The waiting list is gone through next, so a loop parked here is ranked in this same pass.
      inst->state = INST_WAITING;
      MoveToList(inst, LIST_WAITING);
    }
    else
      ReleaseInstance(inst);
    inst = next;
  }
  for (SoundInstance* inst = g_snd.waiting.head; inst;)
  {
    SoundInstance* next = inst->next;
    if (!inst->looping)
    {
      // The timer starts at -1 in AllocInstance, so a one-shot that gets no voice is released on
      // its tenth pass, when it reaches -11.
      inst->timer -= 1.0f;
      if (inst->timer < -10.0f)
      {
        ReleaseInstance(inst);
        inst = next;
        continue;
      }
    }
    Insert(inst);
    inst = next;
  }
  sndtree_Walk(&s_tree, RankCallback);
  for (int i = 0; i < s_lostCount; ++i)
    ExecCommand(s_lost[i]);
  for (int i = 0; i < s_startCount; ++i)
    ExecCommand(s_start[i]);
}
} // namespace sndint
