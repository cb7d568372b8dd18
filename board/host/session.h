// session.h -- the image's life on the board: joining the board `board` made, and a reset,
// which starts the image afresh on the same memories.
#pragma once

#include <cstdint>

#include "board/bus/board.h"

namespace board
{
// The default reset: the host's shutdown work runs (backends finish their files, the run's
// counts are handed on), then the image is started again by exec with its own arguments and
// the board's memories, which its descriptors carry.
[[noreturn]] void ExecReset(ResetKind kind, uint32_t error_epc);
} // namespace board
