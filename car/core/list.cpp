// list.cpp -- the intrusive list's insert and remove.
#include "car/core/list.h"

using console::ee::HostPtr;

namespace
{
// Links and unlinks items whose next and prev words sit inside the records as 32-bit addresses.
// Each operation turns the item into an address, finds its link words through Node, then rewires
// the neighbours and the list's head, tail and count. list_Init must come first, because its two
// flags decide how every later call reads the links.
uint32_t Addr(const void* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// The link words of an item: the record itself, or the record behind its handle slot.
uint32_t* Node(const LinkList* list, uint32_t item)
{
  if (list->handles)
    return HostPtr<uint32_t>(*HostPtr<uint32_t>(item));
  return HostPtr<uint32_t>(item);
}
} // namespace

void list_Init(LinkList* list, uint8_t handles, uint8_t doubly)
{
  list->handles = handles;
  list->doubly = doubly;
  list_Clear(list);
}

// Items keep their old links; list_Insert overwrites them when they are added again. The two flags
// stay as set.
void list_Clear(LinkList* list)
{
  list->count = 0;
  list->head = nullptr;
  list->tail = nullptr;
}

void list_Insert(LinkList* list, void* itemPtr, void* beforePtr)
{
  const uint32_t item = Addr(itemPtr);
  const uint32_t before = Addr(beforePtr);
  if (!item)
    return;
  uint32_t* node = Node(list, item);
  if (!before)
  {
    // Reads the old tail, so it must run before the tail is replaced below.
    if (list->doubly)
      node[1] = list->tail.addr();
    if (list->tail)
      Node(list, list->tail.addr())[0] = item;
    else
      list->head = console::ee::Ptr32<void>(item);
    list->tail = console::ee::Ptr32<void>(item);
  }
  else if (list->doubly)
  {
    uint32_t* beforeNode = Node(list, before);
    if (beforeNode[1])
      Node(list, beforeNode[1])[0] = item;
    else
      list->head = console::ee::Ptr32<void>(item);
    // Copy the old prev before the next line overwrites it. Putting X before B in A-B gives A-X-B,
    // with X.prev = A and B.prev = X.
    node[1] = beforeNode[1];
    beforeNode[1] = item;
  }
  else if (list->head.addr() == before)
  {
    list->head = console::ee::Ptr32<void>(item);
  }
  else
  {
    for (uint32_t at = list->head.addr(); at; at = Node(list, at)[0])
    {
      if (Node(list, at)[0] == before)
      {
        Node(list, at)[0] = item;
        break;
      }
    }
  }
  // For a tail insert `before` is 0, which ends the chain.
  node[0] = before;
  ++list->count;
}

void list_Remove(LinkList* list, void* itemPtr)
{
  const uint32_t item = Addr(itemPtr);
  if (!item || !list->count)
    return;
  uint32_t* node = Node(list, item);
  if (list->doubly)
  {
    if (node[0])
      Node(list, node[0])[1] = node[1];
    else
      list->tail = console::ee::Ptr32<void>(node[1]);
    if (node[1])
      Node(list, node[1])[0] = node[0];
    else
      list->head = console::ee::Ptr32<void>(node[0]);
  }
  else if (list->head.addr() == item)
  {
    // If this was the only item the tail must be cleared too, or the next insert would hang its
    // item on the removed one.
    list->head = console::ee::Ptr32<void>(node[0]);
    if (!list->head)
      list->tail = nullptr;
  }
  else
  {
    for (uint32_t at = list->head.addr(); at; at = Node(list, at)[0])
    {
      uint32_t* prev = Node(list, at);
      if (prev[0] == item)
      {
        prev[0] = node[0];
        // When the last item goes, its predecessor `at` becomes the tail.
        if (list->tail.addr() == item)
          list->tail = console::ee::Ptr32<void>(at);
        --list->count;
        return;
      }
    }
    return; // not in the list
  }
  --list->count;
}
