// menu_select_names.h -- the names the track and boat selection screens load: their two load
// lists (in list order; a name may come twice, for a second slot), the lock pictures of the track
// icons, the class-1 plate's picture and the boat scene's track. Plain constants, so that the
// data image's generator writes exactly what the screens ask for.
#pragma once

constexpr int MENU_TRACK_LIST_ROWS = 78;
constexpr int MENU_BOAT_LIST_ROWS = 70;

inline constexpr const char* menu_LockTextures[3] = {"twwico__b20_2", "twwico__a20_2",
                                                     "twwkeysic21_2"};

#define MENU_TIMES                                                                                 \
  "GWWTIME__H0", "GWWTIME__H1", "GWWTIME__H2", "GWWTIME__H3", "GWWTIME__H4", "GWWTIME__H5",        \
      "GWWTIME__H6", "GWWTIME__H7", "GWWTIME__H8", "GWWTIME__H9"
#define MENU_LABELS "GWWNOVI__H1", "GWWBEGI__H1", "GWWINTE__H1", "GWWADVA__H1", "GWWEXPE__H1"
#define MENU_FLAMES                                                                                \
  "T_FFIRE_A20", "T_FFIRE_A21", "T_FFIRE_A22", "T_FFIRE_A23", "T_FFIRE_A24", "T_FFIRE_A25",        \
      "T_FFIRE_A26", "T_FFIRE_A27", "T_FFIRE_A28", "T_FFIRE_A29"

inline constexpr const char* menu_TrackListNames[MENU_TRACK_LIST_ROWS] = {
    "GWWTRASBGH1", "GWWCHOO__H1", "GWWTRAC__H1", MENU_TIMES, "GWWSELE__H1", "GWWACCE__H1",
    MENU_LABELS, "GWWWHEEICH1", "GWWTHOTICH0", "GWWARRO__H1", "GWWSELEFLH0", MENU_FLAMES,
    "GWWICO_YLH2", "GWWICO_YLH1", "GWWICO_BUH2", "GWWICO_BUH1", "GWWICO_RDH2", "GWWICO_RDH1",
    "GWWICO_GRH2", "GWWICO_GRH1", "GWWFRAMSHH1", "GWWBONUPTH1", "GWWPLATINH0", "GWWBEGIPTHL",
    "GWWPLATADH0", "GWWBONUPTH2",
    // The twelve pictures, in entry order.
    "GWWTRS_LOH3", "GWWTRS_CHH0", "GWWTRS_PWH0", "GWWTRS_GRH0", "GWWTRS_LOH1", "GWWTRS_SPH0",
    "GWWTRS_ACH0", "GWWTRS_SGH0", "GWWTRS_VCH0", "GWWTRS_NYH0", "GWWTRS_NRH0", "GWWTRS_LOH2",
    "GWWTRS_L1H0",
    // The name plates, in entry order, the first once more into a slot of its own.
    "GWWLOOP__H3", "GWWCHIN__H1", "GWWPOWE__H1", "GWWGREE__H1", "GWWLOOP__H1", "GWWAMAZ__H1",
    "GWWARCT__H1", "GWWGRAV__H1", "GWWVENI__H1", "GWWNEWY__H1", "GWWNILE__H1", "GWWLOOP__H2",
    "GWWLOOP__H3", "GWWZELVSHH1", "GWWEASY__H1", "GWWBEGIPTHR", "GWWPLATADHA"};

inline constexpr const char* menu_BoatListNames[MENU_BOAT_LIST_ROWS] = {
    "GWWBOASBGH0", "GWWCHOO__H1", "GWWBOAT__H1", "GWWSELE__H1", "GWWACCE__H1", MENU_LABELS,
    "GWWWHEEICH1", "GWWTHOTICH0", "GWWARRO__H1", "GWWSELEFLH0", MENU_FLAMES, "GWWICONAIH1",
    "GWWICONNCH1",
    // Icons, shadows and name plates in ring order.
    "GWWTHREICH0", "GWWTIDAICH1", "GWWBANSICH1", "GWWDAMNICH1", "GWWCRVLICH0", "GWWMISSICH1",
    "GWWCUTTICH1", "GWWRADHICH1", "GWWRAZRICH1", "GWWSEADICH1", "GWWHOVRICH1", "GWWCOPBICH1",
    "GWWTINYICH1", "GWWTHRESHH0", "GWWTIDASHH1", "GWWBANSSHH1", "GWWDAMNSHH1", "GWWCRVLSHH0",
    "GWWMISSSHH1", "GWWCUTTSHH1", "GWWRADHSHH1", "GWWRAZRSHH1", "GWWSEADSHH1", "GWWHOVRSHH1",
    "GWWCOPBSHH1", "GWWTINYSHH1", "GWWPLATINH1", "GWWPLATBEH1", "GWWPLATADH1", "GWWTHSH__H1",
    "GWWTIDA__H1", "GWWBANS__H1", "GWWDAMN__H1", "GWWCRVL__H1", "GWWMISS__H1", "GWWCUTT__H1",
    "GWWRADH__H1", "GWWRAZO__H1", "GWWSEAD__H1", "GWWHOVR__H1", "GWWCOPB__H1", "GWWTINY__H1",
    "GWWFRAMBSH1", "GWWFRAMSHH2"};

#undef MENU_TIMES
#undef MENU_LABELS
#undef MENU_FLAMES

inline constexpr const char* MENU_CLASS1_TEXTURE = "twwboas_z20";
inline constexpr const char* MENU_SCENE_TRACK = "HWTBTS_TRH0";
