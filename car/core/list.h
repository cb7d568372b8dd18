// list.h -- intrusive lists of records or of handles to records, singly or doubly linked.
//
// A record begins with its links: `next`, then `prev` in a doubly linked list. In a handle list
// an item is the address of a game-heap handle slot and its links live in the record the slot
// points to; links always hold items as stored. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct LinkList
{
  uint8_t handles; // 1: items are handle slots
  uint8_t doubly;
  uint16_t pad;
  uint32_t count;
  console::ee::Ptr32<void> head;
  console::ee::Ptr32<void> tail;
};
static_assert(sizeof(LinkList) == 16);

void list_Init(LinkList* list, uint8_t handles, uint8_t doubly);
void list_Clear(LinkList* list);
// Links `item` in front of `before`, or at the tail when `before` is null.
void list_Insert(LinkList* list, void* item, void* before);
// Unlinks `item`. In a singly linked list an item not in it changes nothing; a doubly linked
// list unlinks in constant time and trusts the caller.
void list_Remove(LinkList* list, void* item);
