// ZOR2resource.h -- the per-game UI archive: the menu pictures (as hidden layers the menus
// clone) and the four short UI sounds, loaded once at start-up and kept for the whole run.
#pragma once

#include <cstdint>

class Layer;

// Resource numbers; for the sounds the number is also the UI sound id.
enum UIResourceId : int32_t
{
  ePAUSE_MENU = 0,      // "pausemenu.ia": the panel of every in-game menu
  ePAUSE_HIGHLIGHT = 1, // "pausehighlight.ia": the highlight bar
  ePAD_CONF_1 = 2,      // "padconf1.ia": controller layout, configuration 0
  ePAD_CONF_2 = 3,      // "padconf2.ia": controller layout, the other configurations
  eBACK_BUTTON = 4,     // "backbutton.wav"
  ePOPUP = 5,           // "popup.wav"
  eSELECT_BUTTON = 6,   // "selectbutton.wav"
  eSCROLL = 7,          // "scroll.wav"
  eTOTAL_RESOURCES = 8,
};

struct UIResource
{
  const char* name;
  uint8_t* data; // sounds only; none for pictures and failed entries
  Layer* layer;  // pictures only
  uint32_t size; // entry size in bytes
  uint32_t sampleRate;
};

// The UI archive of a game id ("uisco.sr" .. "uitar.sr"), or null outside 0..4.
const char* UIArchiveName(int game_id);

// Loads the running game's UI archive (gFramework->m_nGameId) and its eight entries.
void LoadUIResources();
// The accessors' check of a resource number (a fatal report outside 0..7).
void CheckResourceNumber(int resourceNumber);
// The layer of a picture; null for a sound, a failed entry or a bad number.
Layer* GetResourceLayer(int n);
// The data of a resource (sounds only) and its size in bytes; null / 0 otherwise.
uint8_t* GetResourceData(int n);
uint32_t GetResourceSize(int n);
// A sound's samples (16-bit mono), its size in bytes and its rate; null and zeros otherwise.
uint8_t* GetResourceSound(int n, uint32_t* size, uint32_t* rate);

// Test hook: forgets the table (the layers stay with the framework), so a test can load again.
void ResetUIResources();
