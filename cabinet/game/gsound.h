// gsound.h -- the game's side of the sound processor's link: its start, flow control, the
// stop-everything sequence and the tunes with the MUSIC lamp.
//
// Serves the game flow: gsnd_start, gsnd_send, gsnd_play, gsnd_tune, gsnd_link_up.
#pragma once

#include <cstdint>

namespace game
{
// The link's start at the first frame: 0x8002 a hundred times, then the port emptied.
void gsnd_start();
// One word, when the link is up and the port has room (a port that stays full downs it).
void gsnd_send(uint16_t word);
// A sound call; 0x8000 stops everything and holds the caller until the port has emptied.
void gsnd_play(uint16_t command);
// form 2 starts, 3 stops tune `number` (above 7: attract tune number - 8; 7 silence).
void gsnd_tune(int form, int32_t number);
bool gsnd_link_up();
} // namespace game
