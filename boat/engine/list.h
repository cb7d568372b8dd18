// list.h -- the intrusive list both 3D racers share (engine/list.h).
#pragma once

#include "engine/list.h"
