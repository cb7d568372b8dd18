// PlovzekGspList.h -- the tube racer's display-list interpreter and its drawing: two bits a
// pixel in the VRAM view, one byte a pixel in frame memory, the 240 rows of a frame starting at
// GSP row 40 (OFFSET is lowered by 40 rows while a list runs).
//
// Commands 2-6, 8, 9, 13 and 14.0 are the polygon board's (GspRunListCommand), drawn in this
// board's geometry (PlovzekGspGeometry); 0 and 15 end a list; 1, 7, 10-12 and 14.1-14.3 are this
// board's. Every write stays inside the drawing window and frame memory, every read inside GSP
// RAM.
#pragma once

#include <cstdint>

struct GspCursor;
struct GspBoardGeometry;

// The four colour-translation tables (1024 fill words, a polygon's colour indexes them with 10
// bits); the identity is i x 257.
struct PlovzekGspDrawState
{
  uint16_t colourTables[4][256];
};
extern PlovzekGspDrawState g_plovzekGspDraw;

// Bytes of the pipeline's output block that command 7 walks: its record offsets stay inside it.
constexpr uint32_t PLOVZEK_POLYGON_BLOCK_BYTES = 0x4000;
// Dissolves a list runs; later ones take their step word and copy nothing. Each copies 122,368
// pixels, more than a frame of the graphics processor's time, and the game's lists hold one.
constexpr int PLOVZEK_LIST_MAX_DISSOLVES = 4;

// Runs the list whose first command word is GSP RAM byte `firstCommandByte`.
void PlovzekGspRunDisplayList(uint32_t firstCommandByte);
// Colour tables to the identity.
void PlovzekGspResetColourTables();

void PlovzekGspImageCommand(GspCursor& c, uint16_t word);
void PlovzekGspPolygonCommand(GspCursor& c);
// One polygon record at the cursor: `count` + 1 for a drawn one, `count` for a skipped (bit 15)
// or image (bit 12) record.
uint16_t PlovzekGspFillPolygon(GspCursor& c, uint16_t count);
void PlovzekGspDissolveCommand(GspCursor& c);
void PlovzekGspObjectCommand(GspCursor& c);
void PlovzekGspWindowCommand();
// 0, or -1 when the entries would run past the table (the list ends).
int PlovzekGspColourTableCommand(GspCursor& c, uint16_t word);
// 0, or nonzero to end the list.
int PlovzekGspSubCommand(GspCursor& c, uint16_t word);

// The shared drawing code's view of this board: the byte view x 4, the two-bit span mask, the
// 40..279 window, and the record, object and palette hooks of its list commands.
const GspBoardGeometry& PlovzekGspGeometry();

// The shared primitives in this board's geometry. The span DADDR / DYDX name, prepared and
// filled: pixels whose two-bit COLOR1 field has its low bit set take the fill colour's low byte;
// clipped to the window when CONTROL's window mode is 3.
void PlovzekGspSpanSetup();
void PlovzekGspSpanFill();
// LINE from DADDR in COLOR1 (GspLine's modes).
void PlovzekGspLine(int mode);
// Pixel-block transfer: 8-bit source pixels (mode 0) or two-bit ones drawn in the fill colour
// (mode 1).
void PlovzekGspPixBlt(int mode);
// An object (height, width, frame stride and count, then its frames or one 8-bit bitmap) at
// (x, y); `colours` serves the frames whose colour is 0xFFFF.
void PlovzekGspDrawObject(uint32_t object, int x, int y, int transparent, const uint16_t* colours);
// Five drawing globals to 0, the sixth to -1.
void PlovzekGspResetObjectGlobals();
int16_t PlovzekCos(uint32_t angle);
