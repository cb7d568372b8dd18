// loadcore_local.h -- the module loader's access to the module table.
#pragma once

#include "console/iop/loadcore.h"

namespace console::iop
{
// Records a resident module; returns its id.
int AddModuleRecord(ModuleInfo info);
} // namespace console::iop
