// rpc_iop_module.cpp -- the port server as a loadable module: its only export is the entry.
#include "console/iop/module.h"
#include "iop/portserver/rpc_iop.h"

CONSOLE_IOP_MODULE(rpcIopStart)
