// pathlinks.h -- the path sectors' link repair both racers run on their track's path at race
// start: a sector whose single previous sector has no next (or single next sector no previous)
// gives that sector the link back. The racers' sector records differ in size and in where their
// links lie; the flags word leads both and marks a link that is a branch list.
#pragma once

#include <cstdint>

struct PathLinkLayout
{
  uint32_t stride;     // bytes per sector record
  uint32_t prevOffset; // of the 32-bit previous link (a sector, or a list when prevList is set)
  uint32_t nextOffset; // of the next link (0: none)
  uint32_t prevList;   // flag bit: the previous link is a branch list (a merge)
  uint32_t nextList;   // flag bit: the next link is a branch list (a branch)
};

// Each repair is reported through report, with its message (">>> A Path Sector pNext was NULL
// and required correction.\n" and the pPrev one). Only links to sectors of the array are
// followed; branch lists are never repaired.
void pathlinks_Repair(void* sectors, uint32_t count, const PathLinkLayout& layout,
                      void (*report)(const char* message));
