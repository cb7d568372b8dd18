// asd_iop.cpp -- the SPU2 transfer queue and its thread.
#include "iop/portserver/asd_iop.h"

#include <new>

#include "console/iop/libsd.h"
#include "console/iop/ram.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "iop/portserver/iop_common.h"

namespace iop = console::iop;
namespace sd = console::iop::sd;

namespace
{
constexpr const char* MODULE = "asd_iop";

struct AsdNode
{
  uint32_t src;
  uint32_t src2;
  uint32_t dst;
  uint32_t dst2;
  uint8_t state; // 0 free, 1 queued, 2 being sent
  uint8_t priority;
  int32_t remaining;
  int32_t twoPart;
  AsdDoneFunc done;
  void* user;
  AsdNode* next;
};

struct AsdState
{
  bool initialised = false;
  int channel = 1;
  bool stop = false;
  AsdNode* queue = nullptr;
  AsdNode* free = nullptr;
  int request_sema = -1;
  int done_sema = -1;
  int list_sema = -1;
  int thread = -1;
  AsdNode nodes[ASD_NODES];
};

AsdState* s_asd = nullptr;
AsdPieceHook s_piece_hook = nullptr;

int MakeSema(int initial)
{
  iop::SemaParam param;
  param.initial = initial;
  param.max = 1;
  return iop::CreateSema(param);
}

void InsertByPriority(AsdNode* node)
{
  IOP_ASSERT(MODULE, node->next == nullptr);
  AsdNode** at = &s_asd->queue;
  while (*at && (*at)->priority <= node->priority)
    at = &(*at)->next;
  node->next = *at;
  *at = node;
  node->state = 1;
}

int TransferEnd(int, void*)
{
  iop::iSignalSema(s_asd->done_sema);
  return 1;
}

// One piece from src to dst; waits for its end. The list lock is free meanwhile.
void SendPiece(uint32_t src, uint32_t dst, uint32_t n)
{
  iop::SignalSema(s_asd->list_sema);
  if (s_piece_hook)
    s_piece_hook(dst, n);
  sd::SetTransIntrHandler(s_asd->channel, TransferEnd, nullptr);
  const int rc = sd::VoiceTransIop(s_asd->channel, sd::TRANS_WRITE, src, dst, n);
  if (rc >= 0)
    iop::WaitSema(s_asd->done_sema);
  iop::WaitSema(s_asd->list_sema);
}

void TransferThread(void*)
{
  while (!s_asd->stop)
  {
    iop::WaitSema(s_asd->request_sema);
    iop::WaitSema(s_asd->list_sema);
    while (s_asd->queue)
    {
      AsdNode* node = s_asd->queue;
      s_asd->queue = node->next;
      node->next = nullptr;
      node->state = 2;
      const uint32_t n = static_cast<uint32_t>(node->remaining) < ASD_PIECE
                             ? static_cast<uint32_t>(node->remaining)
                             : ASD_PIECE;
      const uint32_t src = node->src;
      const uint32_t dst = node->dst;
      node->src += n;
      node->dst += n;
      SendPiece(src, dst, n);
      if (node->twoPart)
      {
        const uint32_t src2 = node->src2;
        const uint32_t dst2 = node->dst2;
        node->src2 += n;
        node->dst2 += n;
        SendPiece(src2, dst2, n);
      }
      node->remaining -= static_cast<int32_t>(n);
      if (node->remaining > 0)
      {
        InsertByPriority(node);
        continue;
      }
      if (node->done)
        node->done(node->user);
      node->state = 0;
      node->next = s_asd->free;
      s_asd->free = node;
    }
    iop::SignalSema(s_asd->list_sema);
  }
}
} // namespace

void asdInit(int channel, int threadPriority)
{
  if (s_asd && s_asd->initialised)
    return;
  void* block = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(AsdState), nullptr);
  IOP_ASSERT(MODULE, block != nullptr);
  if (!block)
    return;
  s_asd = new (block) AsdState{};
  s_asd->channel = channel;
  s_asd->request_sema = MakeSema(0);
  s_asd->done_sema = MakeSema(0);
  s_asd->list_sema = MakeSema(1);
  for (int i = ASD_NODES - 1; i >= 0; --i)
  {
    s_asd->nodes[i] = AsdNode{};
    s_asd->nodes[i].next = s_asd->free;
    s_asd->free = &s_asd->nodes[i];
  }
  iop::ThreadParam param;
  param.entry = TransferThread;
  param.priority = threadPriority;
  param.stack_size = 2048;
  param.name = "asd";
  s_asd->thread = iop::CreateThread(param);
  IOP_ASSERT(MODULE, s_asd->thread > 0);
  s_asd->initialised = true;
  iop::StartThread(s_asd->thread, nullptr);
}

bool asdIsInitialised()
{
  return s_asd && s_asd->initialised;
}

int asdRequestTransfer(uint32_t src, uint32_t src2, uint32_t dst, uint32_t dst2, int32_t size,
                       int twoPart, int priority, AsdDoneFunc done, void* user)
{
  IOP_ASSERT(MODULE, asdIsInitialised());
  if (!asdIsInitialised() || size <= 0 || !iop::IsRamRange(src, static_cast<uint32_t>(size)) ||
      (twoPart && !iop::IsRamRange(src2, static_cast<uint32_t>(size))))
    return -1;
  for (;;)
  {
    iop::WaitSema(s_asd->list_sema);
    if (s_asd->free)
      break;
    iop::SignalSema(s_asd->list_sema);
    iop::DelayThread(100);
  }
  AsdNode* node = s_asd->free;
  s_asd->free = node->next;
  node->next = nullptr;
  node->src = src;
  node->src2 = src2;
  node->dst = dst;
  node->dst2 = dst2;
  node->remaining = size;
  node->twoPart = twoPart;
  node->priority = static_cast<uint8_t>(priority);
  node->done = done;
  node->user = user;
  InsertByPriority(node);
  const int index = static_cast<int>(node - s_asd->nodes);
  iop::SignalSema(s_asd->list_sema);
  iop::SignalSema(s_asd->request_sema);
  return index;
}

void asdSetPieceHook(AsdPieceHook hook)
{
  s_piece_hook = hook;
}
