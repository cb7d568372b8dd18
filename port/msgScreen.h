// msgScreen.h -- the port layer's notices about controllers and memory cards: a framed box
// with a few lines of text drawn into the current frame.
#pragma once

// Notices by id.
enum MsgScreenId : int
{
  MSG_NONE = 0,
  MSG_ANALOG_MISSING = 1,
  MSG_NO_CARD_AUTOSAVE = 2,
  MSG_CARD_UNFORMATTED = 3,
  MSG_FORMATTING = 4,
  MSG_FORMATTED = 5,
  MSG_NO_SPACE = 6,
  MSG_LOADING = 7,
  MSG_ANALOG_MISSING_MULTITAP = 8,
  MSG_NO_CONTROLLER = 9,
  MSG_CONTROLLER_REMOVED = 10,
  MSG_PAD_DIAGNOSTICS = 11,
  MSG_LOAD_FAILED = 12,
};

// The texture of the box (the launcher's "pausemenu"), set when the launcher has loaded it.
void msgScreenSetBoxTexture(int textureIndex);
// Draws notice id (0..12) into the current frame; any other id draws the box only. Called
// once per frame while the notice is up.
void msgScreenRun(int id);
// Puts the special glyphs into a copy of text: the character after "DUALSHOCK" or
// "PlayStation" becomes the trademark sign, the "~" after "press "/"Press " and the leading
// "X" of "X CONTINUE", "X ACCEPT" and "X TRY AGAIN" the CROSS symbol. out holds 256 bytes.
void msgScreenPrepareLine(const char* text, char* out);
