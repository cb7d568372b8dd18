// liner.h -- the loading phases' batches: each phase's reads in their recorded order, replayed
// from the archive's "cddata\NAME" under "-ll" and recorded into the host file NAME under "-hdd
// -sle".
#pragma once

#include <cstdint>

// With a name: ends the open batch and opens NAME for the phase that begins. With null: closes
// the open batch ("***Close* the liner file!").
void liner_Open(const char* name);

// The open batch's driver handle (-1 when none), and what the phase does with its reads.
int32_t liner_Handle();
enum class LinerPhase
{
  None,   // no batch open
  Replay, // "-ll": the reads come from the batch
  Record, // "-hdd -sle": the reads are appended to the host file
  Direct, // the reads go to the archive: no "-ll", or its batch did not open
};
LinerPhase liner_Phase();
// The name of the last batch opened from the host (the recording's file name).
const char* liner_HostName();
