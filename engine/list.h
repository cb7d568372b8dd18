// list.h -- the intrusive doubly-linked list behind every pool and membership list of both 3D
// racers. Nodes
// carry a link {previous, next} at the list's link offset; head, tail and the links point at
// links, so a node is its link's address minus the offset. Never allocates; not locked.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct ListLink
{
  console::ee::Ptr32<ListLink> previous;
  console::ee::Ptr32<ListLink> next;
};
static_assert(sizeof(ListLink) == 8);

struct List
{
  console::ee::Ptr32<ListLink> head;
  console::ee::Ptr32<ListLink> tail;
  uint32_t offset; // of the link inside each node
  uint32_t count;
};
static_assert(sizeof(List) == 16);

// An empty list whose nodes keep their link at offset.
void list_Init(List* list, uint32_t offset);
// Links node after the tail; returns it (a null node is ignored: 0).
void* list_AddTail(List* list, void* node);
// Unlinks node when the list is not empty; always clears the node's link; returns node. The
// node must be on this list.
void* list_Remove(List* list, void* node);
void* list_RemoveHead(List* list);
void* list_RemoveTail(List* list);
// Appends count nodes at base, base + stride, ...
void list_AddBlock(List* list, void* base, uint32_t stride, uint32_t count);

// Walking: the first node (or null) and the node after node (or null). Callers that remove
// the current node take the next one first.
void* list_First(const List* list);
void* list_Next(const List* list, const void* node);

// Empty again; the link offset stays.
void list_Clear(List* list);
// Links node before the head; returns it (a null node is ignored: 0).
void* list_AddHead(List* list, void* node);
// After member (direction >= 0) or before it; at an end through list_AddTail or list_AddHead.
void* list_Insert(List* list, void* member, void* node, int direction);
void* list_GetHead(const List* list);
void* list_GetTail(const List* list);
// The node after node; with a null node the head.
void* list_GetNext(const List* list, const void* node);
// The node of a link (null stays null).
void* list_NodeToItem(const List* list, const ListLink* link);
// Moves every node of src to dst's end and empties src; an empty dst takes src's header whole.
void list_Append(List* dst, List* src);
// Joins the link's neighbours when the list is not empty, then zeroes the link.
void list_Unlink(List* list, ListLink* link);
