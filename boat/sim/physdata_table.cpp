// physdata_table.cpp -- the built-in physics tables: the keyword table and the 21 records'
// names, sound calls and per-record defaults.
#include <cstddef>

#include "boat/sim/physdata.h"

// Builds two constant tables and turns a row of the second into a full PhysData record. The
// keyword table expands the same PHYSDATA_KEYWORDS list that declares the struct's fields, so each
// spelling stays paired with its own byte offset: MASS is at 40 and the last keyword at 552. A
// null keyword closes it, so a reader can stop without knowing the count. The defaults table holds
// just what differs between crafts, and physdata_MakeDefaultRecord lays those values over the
// defaults that all records share.
const PhysKeyword physdata_Keywords[PHYSDATA_KEYWORD_COUNT + 1] = {
#define PHYSDATA_ENTRY(name, value) {#name, 1, offsetof(PhysData, name)},
    PHYSDATA_KEYWORDS(PHYSDATA_ENTRY)
#undef PHYSDATA_ENTRY
        {nullptr, 0, 0},
};

// Shadow scale x, z, offset x, z, then the low and high camera points (y, z).
const PhysDataDefaults physdata_Defaults[PHYSDATA_RECORDS] = {
    {"Der Izuriv", "GBBCUTTWCH0", "TBBCUTTSH00", "GBBCUTTSEP0", "PBBCUTTHUP0", 290, 7.5f, 7.0f,
     124.0f, 120.0f, 7.5f, -12.8093f, 10.7732f, -24.9948f},
    {"Zazazevav", "GBBRAZRWCH0", "TBBRAZRSH00", "GBBRAZRSEP0", "PBBRAZRHUP0", 315, 7.0f, 6.5f,
     63.5f, 135.0f, 7.1134f, -13.4536f, 11.1598f, -28.732f},
    {"Vuduror", "GBBBANSWCH0", "TBBBANSSH00", "GBBBANSSEP0", "PBBBANSHUP0", 285, 7.0f, 9.0f, 63.5f,
     135.5f, 7.1134f, -15.7732f, 10.7732f, -24.0928f},
    {"Dov Erezov", "GBBRADHWCH0", "TBBRADHSH00", "GBBRADHSEP0", "PBBRADHHUP0", 310, 8.0f, 7.5f,
     128.5f, 120.0f, 7.5f, -13.4536f, 11.5464f, -25.2526f},
    {"Zizav Adado", "GBBTIDAWCH0", "TBBTIDASH00", "GBBTIDASEP0", "PBBTIDAHUP0", 320, 6.0f, 5.0f,
     34.0f, 135.5f, 7.8866f, -15.7732f, 12.3196f, -27.5722f},
    {"Rizi Dovuzu", "GBBMISSWCH0", "TBBMISSSH00", "GBBMISSSEP0", "PBBMISSHUP0", 305, 7.5f, 6.5f,
     65.0f, 120.0f, 7.8866f, -11.0051f, 12.7062f, -29.5052f},
    {"Rivivuzoz", "GBBDAMNWCH0", "TBBDAMNSH00", "GBBDAMNSEP0", "PBBDAMNHUP0", 295, 7.0f, 6.0f,
     68.0f, 115.0f, 7.5f, -18.2217f, 10.7732f, -30.9227f},
    {"Vavizira", "GBBTHREWCH0", "TBBTHRESH00", "GBBTHRESEP0", "PBBTHREHUP0", 325, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Corvale", "GBBCRVLWCH0", "TBBCRVLSH00", "GBBCRVLSEP0", "PBBCRVLHUP0", 300, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Dor Eze", "GBBSEADWCH0", "TBBSEADSH00", "GBBSEADSEP0", "PBBSEADHUP0", 330, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"RE Ravi", "GBBCOPBWCH0", "TBBCOPBSH00", "GBBCOPBSEP0", "PBBCOPBHUP0", 335, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Hovercraft", "GBBHOVRWCH0", "TBBHOVRSH00", "GBBHOVRSEP0", "PBBHOVRHUP0", 340, 6.5f, 7.0f,
     63.0f, 141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Vode Davar", "GBBTINYWCH0", "TBBTINYSH00", "GBBTINYSEP0", "PBBTINYHUP0", 345, 6.5f, 7.0f,
     63.0f, 141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser1", "GVXCOPBWCH0", "TBBCRVLSH00", "GVXCOPBSEH0", "PVXCOPBHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser2", "GPXCOPBWCH0", "TBBCRVLSH00", "GPXCOPBSEH0", "PPXCOPBHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser3", "GGXCOPBWCH0", "TBBCRVLSH00", "GGXCOPBSEH0", "PGXCOPBHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser4", "GAXCHASWCH0", "TBBCRVLSH00", "GAXCHASSEH0", "PAXCHASHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser5", "GJXJUCRWCH0", "TBBCRVLSH00", "GJXJUCRSEH0", "PJXJUCRHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser6", "GCXCOPBWCH0", "TBBCRVLSH00", "GCXCOPBSEH0", "PCXCOPBHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser7", "GRXCOPBWCH0", "TBBCRVLSH00", "GRXCOPBSEH0", "PRXCOPBHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
    {"Chaser8", "GYXRESCWCH0", "TBBCRVLSH00", "GYXRESCSEH0", "PYXRESCHUH0", -1, 6.5f, 7.0f, 63.0f,
     141.0f, 7.1134f, -15.7732f, 11.1598f, -29.8918f},
};

// Overwrites the whole of out, whatever it held before. The index is not checked, so i must be 0
// to PHYSDATA_RECORDS - 1.
void physdata_MakeDefaultRecord(PhysData* out, int i)
{
  // Per-record keywords are filled below; 0 stands for them until then.
  constexpr float PER_RECORD = 0.0f;
  const PhysDataDefaults& d = physdata_Defaults[i];
  *out = PhysData{};
  // The casts only fit the field type. These five pointers still lead to string literals, so
  // nothing may write through them until a record has buffers of its own.
  out->name = const_cast<char*>(d.name);
  out->waterCollisionMesh = const_cast<char*>(d.waterCollisionMesh);
  out->shadowTexture = const_cast<char*>(d.shadowTexture);
  out->sprayMesh = const_cast<char*>(d.sprayMesh);
  out->dataFileName = const_cast<char*>(d.dataFileName);
  // The four ids are consecutive: 290 gives 290, 291, 292 and 293. A negative first id has to be
  // tested separately, since adding k to -1 would give 0, 1 and 2, which look like real sounds.
  for (int k = 0; k < 4; ++k)
    out->soundIds[k] = d.firstSoundId < 0 ? -1 : d.firstSoundId + k;
  out->changeCount = 0;
// Expands to one assignment for every keyword field, including the eight set below. Those eight
// must therefore stay after the expansion, or the shared value would replace the craft's own.
#define PHYSDATA_SET(name, value) out->name = value;
  PHYSDATA_KEYWORDS(PHYSDATA_SET)
#undef PHYSDATA_SET
  out->SHADOW_SCALE_X = d.shadowScaleX;
  out->SHADOW_SCALE_Z = d.shadowScaleZ;
  out->SHADOW_OFFSET_X = d.shadowOffsetX;
  out->SHADOW_OFFSET_Z = d.shadowOffsetZ;
  // The low and high points are y, z pairs. Record 0 gets (7.5, -12.8093) and (10.7732, -24.9948),
  // so its high point is also the one further back along z.
  out->CAMERA_LOW_COORD_Y = d.cameraLowY;
  out->CAMERA_LOW_COORD_Z = d.cameraLowZ;
  out->CAMERA_HIGH_COORD_Y = d.cameraHighY;
  out->CAMERA_HIGH_COORD_Z = d.cameraHighZ;
}
