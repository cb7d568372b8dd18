// hiscore_names.h -- the object names of the high-score scene, shared by the mode and the data
// image's generator: the sprite list, the floating font's 47 letter meshes, the title plates
// per track, the table's boat models and the scene's world object.
#pragma once

inline constexpr const char* HISCORE_SCENE_TRACK = "HWTHISCTRH0";

// The mode's sprites in list order (before the title plates and the boat models).
inline constexpr const char* HISCORE_SPRITE_NAMES[] = {
    "GWWENTR__H0", "GWWTIME__H0", "GWWTIME__H1", "GWWTIME__H2", "GWWTIME__H3",
    "GWWTIME__H4", "GWWTIME__H5", "GWWTIME__H6", "GWWTIME__H7", "GWWTIME__H8",
    "GWWTIME__H9", "GWWSELE__H1", "GWWACCE__H1", "GWWWHEEICH1", "GWWTHOTICH0",
    "GWWARRO__H1", "GWWPLATHSH0", "GWWBRAK__H0", "GWWPLATHCH0", "GWWPLATHCH1"};
inline constexpr const char* HISCORE_LAST_SPRITE_NAMES[] = {"GWWTIMEPLH0", "GWWPLAYTXH0",
                                                            "GWWFREEGMH1"};

// "GWWPLAT" + code + "H0" per track (tracks 8 and 9 share one).
inline constexpr const char* HISCORE_TITLE_PLATES[13] = {
    "GWWPLATSGH0", "GWWPLATSPH0", "GWWPLATVCH0", "GWWPLATPWH0", "GWWPLATACH0",
    "GWWPLATNRH0", "GWWPLATNYH0", "GWWPLATGRH0", "GWWPLATCHH0", "GWWPLATCHH0",
    "GWWPLATL1H0", "GWWPLATL2H0", "GWWPLATL3H0"};

// "GBB" + the boat's asset code + "HUM0", boats 0..12.
inline constexpr const char* HISCORE_BOAT_MODELS[13] = {
    "GBBBANSHUM0", "GBBTIDAHUM0", "GBBRADHHUM0", "GBBMISSHUM0", "GBBDAMNHUM0",
    "GBBCUTTHUM0", "GBBRAZRHUM0", "GBBTHREHUM0", "GBBCRVLHUM0", "GBBSEADHUM0",
    "GBBCOPBHUM0", "GBBHOVRHUM0", "GBBTINYHUM0"};

// The floating font: mesh i shows HISCORE_LETTER_CHARS[i] (0 is the blank; '>' blank, '<'
// delete and '=' end are the alphabet's three signs).
inline constexpr int HISCORE_LETTER_MESH_COUNT = 47;
inline constexpr const char* HISCORE_LETTER_MESHES[HISCORE_LETTER_MESH_COUNT] = {
    "GWWHISC__H_", "GWWHISCSYH1", "GWWHISCSYH2", "GWWHISCSYH3", "GWWHISCSYH4", "GWWHISC__H0",
    "GWWHISC__H1", "GWWHISC__H2", "GWWHISC__H3", "GWWHISC__H4", "GWWHISC__H5", "GWWHISC__H6",
    "GWWHISC__H7", "GWWHISC__H8", "GWWHISC__H9", "GWWARROHSHL", "GWWHISCENH0", "GWWARROHSHR",
    "GWWHISCSYH0", "GWWHISC__HA", "GWWHISC__HB", "GWWHISC__HC", "GWWHISC__HD", "GWWHISC__HE",
    "GWWHISC__HF", "GWWHISC__HG", "GWWHISC__HH", "GWWHISC__HI", "GWWHISC__HJ", "GWWHISC__HK",
    "GWWHISC__HL", "GWWHISC__HM", "GWWHISC__HN", "GWWHISC__HO", "GWWHISC__HP", "GWWHISC__HQ",
    "GWWHISC__HR", "GWWHISC__HS", "GWWHISC__HT", "GWWHISC__HU", "GWWHISC__HV", "GWWHISC__HW",
    "GWWHISC__HX", "GWWHISC__HY", "GWWHISC__HZ", "GWWHISCSYH6", "GWWHISCSYH7"};
inline constexpr char HISCORE_LETTER_CHARS[HISCORE_LETTER_MESH_COUNT + 1] =
    " !#$&0123456789<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ:.";
