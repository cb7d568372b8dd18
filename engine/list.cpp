// list.cpp -- intrusive lists.
#include "engine/list.h"

using console::ee::AddrOf;
using console::ee::HostPtr;
using console::ee::Ptr32;

namespace
{
ListLink* LinkOf(const List* list, void* node)
{
  return reinterpret_cast<ListLink*>(static_cast<uint8_t*>(node) + list->offset);
}

void* NodeOf(const List* list, const ListLink* link)
{
  if (!link)
    return nullptr;
  return HostPtr<void>(AddrOf(link) - list->offset);
}

// Puts a link at the list's tail: a host pointer, or a 32-bit one (no AddrOf per store).
template <typename Link> void AppendLink(List* list, Link link)
{
  link->next = nullptr;
  link->previous = list->tail;
  if (list->tail)
    list->tail->next = link;
  else
    list->head = link;
  list->tail = link;
  ++list->count;
}
} // namespace

void list_Init(List* list, uint32_t offset)
{
  list->head = nullptr;
  list->tail = nullptr;
  list->offset = offset;
  list->count = 0;
}

void* list_AddTail(List* list, void* node)
{
  if (!node)
    return nullptr;
  AppendLink(list, LinkOf(list, node));
  return node;
}

void list_Unlink(List* list, ListLink* link)
{
  if (list->count != 0 && list->head)
  {
    if (link->previous)
      link->previous->next = link->next;
    else
      list->head = link->next;
    if (link->next)
      link->next->previous = link->previous;
    else
      list->tail = link->previous;
    --list->count;
  }
  link->previous = nullptr;
  link->next = nullptr;
}

void* list_Remove(List* list, void* node)
{
  if (!node)
    return nullptr;
  list_Unlink(list, LinkOf(list, node));
  return node;
}

void* list_RemoveHead(List* list)
{
  if (!list->head)
    return nullptr;
  return list_Remove(list, NodeOf(list, list->head.get()));
}

void* list_RemoveTail(List* list)
{
  if (!list->tail)
    return nullptr;
  return list_Remove(list, NodeOf(list, list->tail.get()));
}

void list_AddBlock(List* list, void* base, uint32_t stride, uint32_t count)
{
  // list_AddTail's stores for each node, made on the 32-bit addresses: a pool puts thousands of
  // links on its free list at every load, and every link stored went through AddrOf.
  uint32_t addr = base ? AddrOf(base) : 0;
  for (uint32_t i = 0; i < count; ++i, addr += stride)
  {
    if (addr == 0)
      continue;
    const uint64_t at = uint64_t(addr) + list->offset;
    if (at > 0xFFFFFFFFu)
    {
      list_AddTail(list, HostPtr<void>(addr)); // a link past 32 bits: AddrOf's stop
      continue;
    }
    AppendLink(list, Ptr32<ListLink>(static_cast<uint32_t>(at)));
  }
}

void* list_First(const List* list)
{
  return NodeOf(list, list->head.get());
}

void* list_Next(const List* list, const void* node)
{
  const ListLink* link =
      reinterpret_cast<const ListLink*>(static_cast<const uint8_t*>(node) + list->offset);
  return NodeOf(list, link->next.get());
}

void list_Clear(List* list)
{
  list->head = nullptr;
  list->tail = nullptr;
  list->count = 0;
}

void* list_AddHead(List* list, void* node)
{
  if (!node)
    return nullptr;
  ListLink* link = LinkOf(list, node);
  link->previous = nullptr;
  link->next = list->head;
  if (list->head)
    list->head->previous = link;
  else
    list->tail = link;
  list->head = link;
  ++list->count;
  return node;
}

void* list_Insert(List* list, void* member, void* node, int direction)
{
  if (!node)
    return nullptr;
  ListLink* at = LinkOf(list, member);
  ListLink* link = LinkOf(list, node);
  if (direction >= 0)
  {
    if (!at->next)
      return list_AddTail(list, node);
    link->next = at->next;
    link->previous = at;
    at->next->previous = link;
    at->next = link;
  }
  else
  {
    if (!at->previous)
      return list_AddHead(list, node);
    link->previous = at->previous;
    link->next = at;
    at->previous->next = link;
    at->previous = link;
  }
  ++list->count;
  return node;
}

void* list_GetHead(const List* list)
{
  return NodeOf(list, list->head.get());
}

void* list_GetTail(const List* list)
{
  return NodeOf(list, list->tail.get());
}

void* list_GetNext(const List* list, const void* node)
{
  return node ? list_Next(list, node) : list_GetHead(list);
}

void* list_NodeToItem(const List* list, const ListLink* link)
{
  return NodeOf(list, link);
}

void list_Append(List* dst, List* src)
{
  if (!src->head)
    return;
  if (!dst->head)
  {
    *dst = *src;
  }
  else
  {
    dst->tail->next = src->head;
    src->head->previous = dst->tail;
    dst->tail = src->tail;
    dst->count += src->count;
  }
  list_Clear(src);
}
