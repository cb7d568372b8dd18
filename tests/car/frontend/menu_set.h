// menu_set.h -- the front-end tests' disc: every game file empty but the generated menu set,
// and the set loaded afresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "car/core/inst.h"
#include "car/core/res.h"
#include "car/visuals/sprite.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace menu_set
{
constexpr int MENU_SET = RES_FIRST_FRONT_END + 4;

inline void StartDisc()
{
  car_test::StartPortDisc();
  for (int i = 0; i < RES_FILE_COUNT; ++i)
    fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[i], carset::Empty(), false);
  fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[MENU_SET],
                       kesh_content::FileBytes(MENU_SET), false);
  ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
}

// The instance and sprite tables cleared, the menu set loaded.
inline void Load()
{
  inst_ResetTables();
  ui_ResetSprites();
  ASSERT_GE(res_Load(MENU_SET, 0, 0, 0, nullptr), 0);
}
} // namespace menu_set
