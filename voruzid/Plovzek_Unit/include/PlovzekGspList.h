// PlovzekGspList.h -- the tube racer's display-list interpreter and its drawing: two bits a
// pixel in the VRAM view, one byte a pixel in frame memory, the 240 rows of a frame starting at
// GSP row 40 (OFFSET is lowered by 40 rows while a list runs).
//
// Commands 13 and 14.0 are the polygon board's (GspRunListCommand); 0 and 15 end a list; 1-5,
// 7, 9-12 and 14.1-14.3 are this board's. Every write stays inside the drawing window
// and frame memory, every read inside GSP RAM.
#pragma once

#include <cstdint>

struct GspCursor;

// The four colour-translation tables (1024 fill words, a polygon's colour indexes them with 10
// bits); the identity is i x 257.
struct PlovzekGspDrawState
{
  uint16_t colourTables[4][256];
};
extern PlovzekGspDrawState g_plovzekGspDraw;

// Bytes of the pipeline's output block that command 7 walks: its record offsets stay inside it.
constexpr uint32_t PLOVZEK_POLYGON_BLOCK_BYTES = 0x4000;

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
void PlovzekGspWindowCommand();
// 0, or -1 when the entries would run past the table (the list ends).
int PlovzekGspColourTableCommand(GspCursor& c, uint16_t word);
// 0, or nonzero to end the list.
int PlovzekGspSubCommand(GspCursor& c, uint16_t word);

// The span DADDR / DYDX name, prepared and filled: pixels whose two-bit COLOR1 field has its low
// bit set take the fill colour's low byte; clipped to the window when CONTROL's window mode is 3.
void PlovzekGspSpanSetup();
void PlovzekGspSpanFill();
// A line of the fill colour's low byte between two points (GSP rows), clipped to the window.
void PlovzekGspDrawLine(int x0, int y0, int x1, int y1);
