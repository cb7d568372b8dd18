// sjis.h -- ASCII to Shift-JIS and back, for the memory-card title.
#pragma once

// Writes text (at most 32 printable ASCII characters) as two-byte Shift-JIS codes, high byte
// first, into 64 cleared bytes of output. False for a character outside 0x20..0x7E (nothing
// past it is written).
bool AsciiToJis(unsigned char* output, const char* text);
// Converts two-byte codes up to the code 0 back to ASCII: 0, or -1 for an unknown code.
int JisToAscii(char* output, const unsigned char* text);
