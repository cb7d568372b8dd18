// dtree.h -- the developers' menus of the race game: the main menu with the checkpoint and
// road-path viewers and the maxpath editor (its pages, the sets, hints, loop, priority, the
// drones' weights, saving the sets, the recording and the weights, linking the sets).
//
// Serves the game step (g_main_menu through menu_step) and the tests.
#pragma once

#include <cstdint>

#include "cabinet/debug/dedit.h"
#include "cabinet/debug/dmenu.h"

namespace game
{
extern const MenuEntry g_main_menu[];
extern MpEditor g_editor;
// The editor's message row and colour.
constexpr int EDIT_MESSAGE_ROW = 26;
constexpr uint32_t EDIT_MESSAGE_COLOUR = 0x1000;
// The first point the maxpath list shows, and the first road point of the path page.
extern int32_t g_mp_list_first, g_path_page_first;
// Start-up: the menus closed, the editor on the base set.
void dtree_start();
} // namespace game
