// PlovzekAdsp.h -- the tube racer's 3D pipeline, run natively inside the 68010's start write: the
// start modes (the port latch's hold and reset bits), the view block, the object loop over
// 24-word records with culling and the far model, the model directory, the polygon emission
// through the polygon board's geometry (AdspGeometry.h) with its caps, the depth list and the
// output in the bank the window does not show.
//
// Data RAM word indices (16-bit, low byte first; 32-bit values high word first): 0xA00 + 24 k
// object record k, 0x959-0x988 six 8-word blocks kept over a run, 0x1F17 fog start, 0x1FE3
// cleared before each object, 0x1FE4-0x1FE6 screen scales and fog, 0x1FE9-0x1FEE the view
// position, 0x1FEF-0x1FF4 two light vectors, 0x1FF5-0x1FFD the view matrix (1.0 = 0x4000),
// 0x1FFE, 0x1FFF the run word (0 requests a run, -1 when done).
//
// Output (word indices of the bank): 0 the count of words the 68010 hands on, 1 the position of
// the -1 that ends the polygon records, the records from 2, that -1, the records' offsets far to
// near (each the record's index less 1), -1.
//
// Bounded: the object loop stops at data RAM's end (234 records) as well as at 0xFFFF; ROM
// words are read only inside the 0x30000-word image; the depth list holds at most 495 nodes and
// its walks take at most 495 steps.
#pragma once

#include <cstdint>

#include "voruzid/ClassicBoard/include/AdspGeometry.h"

constexpr int PLOVZEK_ADSP_FIRST_RECORD = 0xA00;
constexpr int PLOVZEK_ADSP_RECORD_WORDS = 24;
constexpr int PLOVZEK_ADSP_MAX_RECORDS =
    (8192 - PLOVZEK_ADSP_FIRST_RECORD) / PLOVZEK_ADSP_RECORD_WORDS;
constexpr int PLOVZEK_ADSP_RUN_WORD = 0x1FFF;
constexpr int PLOVZEK_ADSP_SAVED_BLOCKS = 0x959;
constexpr int PLOVZEK_ADSP_ROM_WORDS = 0x30000;
constexpr int PLOVZEK_DEPTH_NODES = 495;
constexpr int32_t PLOVZEK_FIRST_OBJECT_KEY = 0x10000000;

struct PlovzekAdspState
{
  // The view block as read at the start of a run.
  int32_t fogStart;
  int16_t screen[3]; // scale x, scale y, fog factor
  int32_t viewPosition[3];
  int16_t vectors[2][3];
  int16_t matrix[9];
  int16_t word1FFE;
  uint16_t runWord; // written back at the end of a run
  uint16_t saved[6][8];
  // Counters of a run.
  AdspRun run;
  int32_t secondCounter;
  int32_t objects;
  int32_t otherCounter;
  // The current object.
  uint16_t nearModel, farModel;
  int16_t objectMatrix[9];
  int32_t position[3];
  int32_t farLimit, nearLimit;
  int16_t radius, depthOffset;
  uint16_t flags;
  bool drawn, extra, far;
  int32_t view[3]; // its view-space position
  int kind;        // the model directory's bits 14-15
  int32_t model;   // its data's ROM word index
  // The depth list (nodes 0-3 the sentinels), the last node linked.
  AdspDepthList depth;
  int nodes;
  int lastInserted;
};
extern PlovzekAdspState g_plovzekAdsp;

// Signed ROM word `index` of "plovdsp.rom", 0 outside the image.
int16_t PlovzekAdspRomWord(int64_t index);

void PlovzekAdspRun();
void PlovzekAdspReadView();
void PlovzekAdspRestore();
void PlovzekAdspReset();
void PlovzekAdspObjectLoop();
// 0, or -1 when the output is full.
int PlovzekAdspProcessObject();
void PlovzekAdspCullObject();
// An image polygon's record: its header, the n screen points, -1, -1; nothing once the caps are
// reached (the full flag set).
void PlovzekAdspEmitPolygon(uint16_t word, const AdspPoint* points, int n, int32_t z,
                            int objectNumber);
// A record into the depth list by the object's depth offset plus its depth.
void PlovzekAdspWalkObjects(int objectNumber, int32_t position, int32_t depth);
void PlovzekAdspResetDepthList();
