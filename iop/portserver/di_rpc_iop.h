// di_rpc_iop.h -- the disk-image command group (0x8001xxxx): open and close the image, look
// files up, asynchronous reads to main memory, the file cache and the read profile.
#pragma once

#include <cstdint>

#include "iop/portserver/rpc_iop.h"

// Executes one disk-image command; false when its word is unknown.
bool diRpcRecvCommand(IopCommandRecord* rec);

// Whether disk-image messages are on (command 0x80010001).
bool diRpcIsVerbose();
