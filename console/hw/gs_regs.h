// gs_regs.h -- GS registers: one type per register with named fields, their addresses, the GIF
// tag, and a formatter that prints the decoded fields (for traces and failed tests).
//
// A register type holds the raw 64-bit word in `hex`; each field is an accessor pair generated
// from one field list (name, first bit, width), which also feeds the formatter.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace console::hw::gs
{
struct FieldInfo
{
  const char* name;
  unsigned start;
  unsigned bits;
};

#define GS_FIELD_ACCESSOR(name, start, bits)                                                       \
  constexpr uint32_t name() const                                                                  \
  {                                                                                                \
    return static_cast<uint32_t>((hex >> (start)) & ((uint64_t{1} << (bits)) - 1));                \
  }                                                                                                \
  constexpr void set_##name(uint64_t v)                                                            \
  {                                                                                                \
    const uint64_t mask = ((uint64_t{1} << (bits)) - 1) << (start);                                \
    hex = (hex & ~mask) | ((v << (start)) & mask);                                                 \
  }
#define GS_FIELD_INFO(name, start, bits) ::console::hw::gs::FieldInfo{#name, start, bits},
#define GS_REGISTER(Type, FIELDS)                                                                  \
  struct Type                                                                                      \
  {                                                                                                \
    uint64_t hex = 0;                                                                              \
    FIELDS(GS_FIELD_ACCESSOR)                                                                      \
    static constexpr const char* NAME = #Type;                                                     \
    static constexpr ::console::hw::gs::FieldInfo FIELD_LIST[] = {FIELDS(GS_FIELD_INFO)};          \
  };                                                                                               \
  static_assert(sizeof(Type) == 8)

// ---------------------------------------------------------------------------------------------
// Drawing registers (written through GIF packets; A+D addresses in GsReg)
// ---------------------------------------------------------------------------------------------
enum GsReg : uint8_t
{
  GS_PRIM = 0x00,
  GS_RGBAQ = 0x01,
  GS_ST = 0x02,
  GS_UV = 0x03,
  GS_XYZF2 = 0x04,
  GS_XYZ2 = 0x05,
  GS_TEX0_1 = 0x06,
  GS_TEX0_2 = 0x07,
  GS_CLAMP_1 = 0x08,
  GS_CLAMP_2 = 0x09,
  GS_FOG = 0x0A,
  GS_XYZF3 = 0x0C,
  GS_XYZ3 = 0x0D,
  GS_TEX1_1 = 0x14,
  GS_TEX1_2 = 0x15,
  GS_TEX2_1 = 0x16,
  GS_TEX2_2 = 0x17,
  GS_XYOFFSET_1 = 0x18,
  GS_XYOFFSET_2 = 0x19,
  GS_PRMODECONT = 0x1A,
  GS_PRMODE = 0x1B,
  GS_TEXCLUT = 0x1C,
  GS_SCANMSK = 0x22,
  GS_MIPTBP1_1 = 0x34,
  GS_MIPTBP1_2 = 0x35,
  GS_MIPTBP2_1 = 0x36,
  GS_MIPTBP2_2 = 0x37,
  GS_TEXA = 0x3B,
  GS_FOGCOL = 0x3D,
  GS_TEXFLUSH = 0x3F,
  GS_SCISSOR_1 = 0x40,
  GS_SCISSOR_2 = 0x41,
  GS_ALPHA_1 = 0x42,
  GS_ALPHA_2 = 0x43,
  GS_DIMX = 0x44,
  GS_DTHE = 0x45,
  GS_COLCLAMP = 0x46,
  GS_TEST_1 = 0x47,
  GS_TEST_2 = 0x48,
  GS_PABE = 0x49,
  GS_FBA_1 = 0x4A,
  GS_FBA_2 = 0x4B,
  GS_FRAME_1 = 0x4C,
  GS_FRAME_2 = 0x4D,
  GS_ZBUF_1 = 0x4E,
  GS_ZBUF_2 = 0x4F,
  GS_BITBLTBUF = 0x50,
  GS_TRXPOS = 0x51,
  GS_TRXREG = 0x52,
  GS_TRXDIR = 0x53,
  GS_HWREG = 0x54,
  GS_SIGNAL = 0x60,
  GS_FINISH = 0x61,
  GS_LABEL = 0x62,
};

// The name of a drawing register address ("TEX0_1"), or nullptr for an unused address.
const char* RegName(uint8_t addr);

// Pixel storage modes.
enum Psm : uint8_t
{
  PSMCT32 = 0x00,
  PSMCT24 = 0x01,
  PSMCT16 = 0x02,
  PSMCT16S = 0x0A,
  PSMT8 = 0x13,
  PSMT4 = 0x14,
  PSMT8H = 0x1B,
  PSMT4HL = 0x24,
  PSMT4HH = 0x2C,
  PSMZ32 = 0x30,
  PSMZ24 = 0x31,
  PSMZ16 = 0x32,
  PSMZ16S = 0x3A,
};
// The name of a storage mode ("PSMT8"), or nullptr when the code is not one.
const char* PsmName(uint32_t psm);

// Primitive kinds in PRIM.PRIM.
enum PrimType : uint8_t
{
  PRIM_POINT = 0,
  PRIM_LINE = 1,
  PRIM_LINE_STRIP = 2,
  PRIM_TRIANGLE = 3,
  PRIM_TRIANGLE_STRIP = 4,
  PRIM_TRIANGLE_FAN = 5,
  PRIM_SPRITE = 6,
};

// PRIM: primitive kind and attributes (IIP Gouraud, TME texture, FGE fog, ABE blend,
// AA1 antialiasing, FST UV addressing, CTXT context 2, FIX fragment value control).
// clang-format off
#define GS_PRIM_FIELDS(FLD)                                                                        \
  FLD(PRIM, 0, 3) FLD(IIP, 3, 1) FLD(TME, 4, 1) FLD(FGE, 5, 1) FLD(ABE, 6, 1) FLD(AA1, 7, 1)       \
  FLD(FST, 8, 1) FLD(CTXT, 9, 1) FLD(FIX, 10, 1)
// clang-format on
GS_REGISTER(PrimReg, GS_PRIM_FIELDS);
// PRMODE: the attribute bits of PRIM, used when PRMODECONT.AC is 0.
// clang-format off
#define GS_PRMODE_FIELDS(FLD)                                                                      \
  FLD(IIP, 3, 1) FLD(TME, 4, 1) FLD(FGE, 5, 1) FLD(ABE, 6, 1) FLD(AA1, 7, 1) FLD(FST, 8, 1)        \
  FLD(CTXT, 9, 1) FLD(FIX, 10, 1)
// clang-format on
GS_REGISTER(PrmodeReg, GS_PRMODE_FIELDS);
// PRMODECONT: AC 1 takes attributes from PRIM, 0 from PRMODE.
#define GS_PRMODECONT_FIELDS(FLD) FLD(AC, 0, 1)
GS_REGISTER(PrmodecontReg, GS_PRMODECONT_FIELDS);
// RGBAQ: vertex colour (0x80 = 1.0 for modulation) and Q as an IEEE float.
#define GS_RGBAQ_FIELDS(FLD) FLD(R, 0, 8) FLD(G, 8, 8) FLD(B, 16, 8) FLD(A, 24, 8) FLD(Q, 32, 32)
GS_REGISTER(RgbaqReg, GS_RGBAQ_FIELDS);
// ST: texture coordinates as IEEE floats (divided by Q per pixel).
#define GS_ST_FIELDS(FLD) FLD(S, 0, 32) FLD(T, 32, 32)
GS_REGISTER(StReg, GS_ST_FIELDS);
// UV: texel coordinates, unsigned 10.4 fixed point.
#define GS_UV_FIELDS(FLD) FLD(U, 0, 14) FLD(V, 16, 14)
GS_REGISTER(UvReg, GS_UV_FIELDS);
// XYZF2/XYZF3: primitive coordinates 12.4 fixed point, 24-bit depth, fog coefficient.
#define GS_XYZF_FIELDS(FLD) FLD(X, 0, 16) FLD(Y, 16, 16) FLD(Z, 32, 24) FLD(F, 56, 8)
GS_REGISTER(XyzfReg, GS_XYZF_FIELDS);
// XYZ2/XYZ3: as XYZF with a 32-bit depth.
#define GS_XYZ_FIELDS(FLD) FLD(X, 0, 16) FLD(Y, 16, 16) FLD(Z, 32, 32)
GS_REGISTER(XyzReg, GS_XYZ_FIELDS);
// FOG: fog coefficient (255 = no fog).
#define GS_FOG_FIELDS(FLD) FLD(F, 56, 8)
GS_REGISTER(FogReg, GS_FOG_FIELDS);
// TEX0: texture base (blocks of 256 bytes), width (64 texels), format, log2 sizes, alpha use,
// function (0 modulate, 1 decal, 2 highlight, 3 highlight2), CLUT base, format, mode, offset
// and load control.
// clang-format off
#define GS_TEX0_FIELDS(FLD)                                                                        \
  FLD(TBP0, 0, 14) FLD(TBW, 14, 6) FLD(PSM, 20, 6) FLD(TW, 26, 4) FLD(TH, 30, 4) FLD(TCC, 34, 1)   \
  FLD(TFX, 35, 2) FLD(CBP, 37, 14) FLD(CPSM, 51, 4) FLD(CSM, 55, 1) FLD(CSA, 56, 5)                \
  FLD(CLD, 61, 3)
// clang-format on
GS_REGISTER(Tex0Reg, GS_TEX0_FIELDS);
// TEX1: LOD method, mipmap levels, filters (MMAG 1 bilinear; MMIN 0 nearest, 1 bilinear).
// clang-format off
#define GS_TEX1_FIELDS(FLD)                                                                        \
  FLD(LCM, 0, 1) FLD(MXL, 2, 3) FLD(MMAG, 5, 1) FLD(MMIN, 6, 3) FLD(MTBA, 9, 1) FLD(L, 19, 2)      \
  FLD(K, 32, 12)
// clang-format on
GS_REGISTER(Tex1Reg, GS_TEX1_FIELDS);
// TEX2: the format and CLUT fields of TEX0 alone.
// clang-format off
#define GS_TEX2_FIELDS(FLD)                                                                        \
  FLD(PSM, 20, 6) FLD(CBP, 37, 14) FLD(CPSM, 51, 4) FLD(CSM, 55, 1) FLD(CSA, 56, 5)                \
  FLD(CLD, 61, 3)
// clang-format on
GS_REGISTER(Tex2Reg, GS_TEX2_FIELDS);
// CLAMP: wrap modes (0 repeat, 1 clamp, 2 region clamp, 3 region repeat) and region bounds.
// clang-format off
#define GS_CLAMP_FIELDS(FLD)                                                                       \
  FLD(WMS, 0, 2) FLD(WMT, 2, 2) FLD(MINU, 4, 10) FLD(MAXU, 14, 10) FLD(MINV, 24, 10)               \
  FLD(MAXV, 34, 10)
// clang-format on
GS_REGISTER(ClampReg, GS_CLAMP_FIELDS);
// XYOFFSET: window origin in primitive coordinates, 12.4 fixed point.
#define GS_XYOFFSET_FIELDS(FLD) FLD(OFX, 0, 16) FLD(OFY, 32, 16)
GS_REGISTER(XyoffsetReg, GS_XYOFFSET_FIELDS);
// TEXCLUT: CLUT position for the linear CLUT mode (CSM2).
#define GS_TEXCLUT_FIELDS(FLD) FLD(CBW, 0, 6) FLD(COU, 6, 6) FLD(COV, 12, 10)
GS_REGISTER(TexclutReg, GS_TEXCLUT_FIELDS);
// TEXA: alpha of 24-bit texels and of 16-bit texels with the A bit 0 (TA0) or 1 (TA1); AEM
// makes black texels transparent.
#define GS_TEXA_FIELDS(FLD) FLD(TA0, 0, 8) FLD(AEM, 15, 1) FLD(TA1, 32, 8)
GS_REGISTER(TexaReg, GS_TEXA_FIELDS);
// FOGCOL: the colour fog mixes in.
#define GS_FOGCOL_FIELDS(FLD) FLD(FCR, 0, 8) FLD(FCG, 8, 8) FLD(FCB, 16, 8)
GS_REGISTER(FogcolReg, GS_FOGCOL_FIELDS);
// SCISSOR: inclusive drawing rectangle in window pixels.
// clang-format off
#define GS_SCISSOR_FIELDS(FLD)                                                                     \
  FLD(SCAX0, 0, 11) FLD(SCAX1, 16, 11) FLD(SCAY0, 32, 11) FLD(SCAY1, 48, 11)
// clang-format on
GS_REGISTER(ScissorReg, GS_SCISSOR_FIELDS);
// ALPHA: blend ((A - B) * C >> 7) + D; A, B, D: 0 source, 1 frame, 2 zero; C: 0 source alpha,
// 1 frame alpha, 2 FIX.
#define GS_ALPHA_FIELDS(FLD) FLD(A, 0, 2) FLD(B, 2, 2) FLD(C, 4, 2) FLD(D, 6, 2) FLD(FIX, 32, 8)
GS_REGISTER(AlphaReg, GS_ALPHA_FIELDS);
// DIMX: 4x4 dither matrix of signed 3-bit values, DMyx at bit 16y + 4x.
// clang-format off
#define GS_DIMX_FIELDS(FLD)                                                                        \
  FLD(DM00, 0, 3) FLD(DM01, 4, 3) FLD(DM02, 8, 3) FLD(DM03, 12, 3) FLD(DM10, 16, 3)                \
  FLD(DM11, 20, 3) FLD(DM12, 24, 3) FLD(DM13, 28, 3) FLD(DM20, 32, 3) FLD(DM21, 36, 3)             \
  FLD(DM22, 40, 3) FLD(DM23, 44, 3) FLD(DM30, 48, 3) FLD(DM31, 52, 3) FLD(DM32, 56, 3)             \
  FLD(DM33, 60, 3)
// clang-format on
GS_REGISTER(DimxReg, GS_DIMX_FIELDS);
#define GS_DTHE_FIELDS(FLD) FLD(DTHE, 0, 1)
GS_REGISTER(DtheReg, GS_DTHE_FIELDS);
// COLCLAMP: 1 clamps colours to 0-255, 0 keeps the low 8 bits.
#define GS_COLCLAMP_FIELDS(FLD) FLD(CLAMP, 0, 1)
GS_REGISTER(ColclampReg, GS_COLCLAMP_FIELDS);
// TEST: alpha test (ATST 0 never .. 7 not equal, AFAIL 0 keep, 1 frame only, 2 depth only,
// 3 RGB only), destination alpha test, depth test (ZTST 0 never, 1 always, 2 GEQUAL,
// 3 GREATER).
// clang-format off
#define GS_TEST_FIELDS(FLD)                                                                        \
  FLD(ATE, 0, 1) FLD(ATST, 1, 3) FLD(AREF, 4, 8) FLD(AFAIL, 12, 2) FLD(DATE, 14, 1)                \
  FLD(DATM, 15, 1) FLD(ZTE, 16, 1) FLD(ZTST, 17, 2)
// clang-format on
GS_REGISTER(TestReg, GS_TEST_FIELDS);
// PABE: blend only pixels whose source alpha has bit 7 set.
#define GS_PABE_FIELDS(FLD) FLD(PABE, 0, 1)
GS_REGISTER(PabeReg, GS_PABE_FIELDS);
// FBA: bit 7 of the alpha written to the frame is forced to 1.
#define GS_FBA_FIELDS(FLD) FLD(FBA, 0, 1)
GS_REGISTER(FbaReg, GS_FBA_FIELDS);
// FRAME: frame buffer base (pages of 8 KB), width (64 pixels), format, write mask.
#define GS_FRAME_FIELDS(FLD) FLD(FBP, 0, 9) FLD(FBW, 16, 6) FLD(PSM, 24, 6) FLD(FBMSK, 32, 32)
GS_REGISTER(FrameReg, GS_FRAME_FIELDS);
// ZBUF: depth buffer base (pages), format (low 4 bits of the PSMZ code), write mask.
#define GS_ZBUF_FIELDS(FLD) FLD(ZBP, 0, 9) FLD(PSM, 24, 4) FLD(ZMSK, 32, 1)
GS_REGISTER(ZbufReg, GS_ZBUF_FIELDS);
// BITBLTBUF: transfer source and destination base (blocks), width (64 pixels), format.
// clang-format off
#define GS_BITBLTBUF_FIELDS(FLD)                                                                   \
  FLD(SBP, 0, 14) FLD(SBW, 16, 6) FLD(SPSM, 24, 6) FLD(DBP, 32, 14) FLD(DBW, 48, 6)                \
  FLD(DPSM, 56, 6)
// clang-format on
GS_REGISTER(BitbltbufReg, GS_BITBLTBUF_FIELDS);
// TRXPOS: transfer source and destination corners and local-to-local direction.
// clang-format off
#define GS_TRXPOS_FIELDS(FLD)                                                                      \
  FLD(SSAX, 0, 11) FLD(SSAY, 16, 11) FLD(DSAX, 32, 11) FLD(DSAY, 48, 11) FLD(DIR, 59, 2)
// clang-format on
GS_REGISTER(TrxposReg, GS_TRXPOS_FIELDS);
// TRXREG: transfer width and height in pixels.
#define GS_TRXREG_FIELDS(FLD) FLD(RRW, 0, 12) FLD(RRH, 32, 12)
GS_REGISTER(TrxregReg, GS_TRXREG_FIELDS);
// TRXDIR: 0 host to local, 1 local to host, 2 local to local, 3 off.
#define GS_TRXDIR_FIELDS(FLD) FLD(XDIR, 0, 2)
GS_REGISTER(TrxdirReg, GS_TRXDIR_FIELDS);
// SIGNAL / LABEL: value and mask merged into SIGLBLID.
#define GS_SIGNAL_FIELDS(FLD) FLD(ID, 0, 32) FLD(IDMSK, 32, 32)
GS_REGISTER(SignalReg, GS_SIGNAL_FIELDS);
GS_REGISTER(LabelReg, GS_SIGNAL_FIELDS);

// ---------------------------------------------------------------------------------------------
// Privileged registers (memory mapped; offsets from the GS register base 0x12000000)
// ---------------------------------------------------------------------------------------------
constexpr uint32_t GS_PRIV_BASE = 0x12000000;
enum GsPrivReg : uint32_t
{
  GS_PMODE = 0x0000,
  GS_SMODE1 = 0x0010,
  GS_SMODE2 = 0x0020,
  GS_SRFSH = 0x0030,
  GS_SYNCH1 = 0x0040,
  GS_SYNCH2 = 0x0050,
  GS_SYNCV = 0x0060,
  GS_DISPFB1 = 0x0070,
  GS_DISPLAY1 = 0x0080,
  GS_DISPFB2 = 0x0090,
  GS_DISPLAY2 = 0x00A0,
  GS_EXTBUF = 0x00B0,
  GS_EXTDATA = 0x00C0,
  GS_EXTWRITE = 0x00D0,
  GS_BGCOLOR = 0x00E0,
  GS_CSR = 0x1000,
  GS_IMR = 0x1010,
  GS_BUSDIR = 0x1040,
  GS_SIGLBLID = 0x1080,
};

// PMODE: read circuits on (EN1, EN2), blend factor from ALP (MMOD 1) or circuit 1's alpha,
// circuit 2 or the background below circuit 1 (SLBG).
// clang-format off
#define GS_PMODE_FIELDS(FLD)                                                                       \
  FLD(EN1, 0, 1) FLD(EN2, 1, 1) FLD(CRTMD, 2, 3) FLD(MMOD, 5, 1) FLD(AMOD, 6, 1) FLD(SLBG, 7, 1)   \
  FLD(ALP, 8, 8)
// clang-format on
GS_REGISTER(PmodeReg, GS_PMODE_FIELDS);
// SMODE2: interlaced (INT), frame mode (FFMD 1: every line each field), power saving.
#define GS_SMODE2_FIELDS(FLD) FLD(INT, 0, 1) FLD(FFMD, 1, 1) FLD(DPMS, 2, 2)
GS_REGISTER(Smode2Reg, GS_SMODE2_FIELDS);
// DISPFB: displayed buffer base (pages), width (64 pixels), format, corner in the buffer.
// clang-format off
#define GS_DISPFB_FIELDS(FLD)                                                                      \
  FLD(FBP, 0, 9) FLD(FBW, 9, 6) FLD(PSM, 15, 5) FLD(DBX, 32, 11) FLD(DBY, 43, 11)
// clang-format on
GS_REGISTER(DispfbReg, GS_DISPFB_FIELDS);
// DISPLAY: position on the screen (DX in video clocks, DY in lines), magnification minus one,
// width in video clocks minus one, height in lines minus one.
// clang-format off
#define GS_DISPLAY_FIELDS(FLD)                                                                     \
  FLD(DX, 0, 12) FLD(DY, 12, 11) FLD(MAGH, 23, 4) FLD(MAGV, 27, 2) FLD(DW, 32, 12)                 \
  FLD(DH, 44, 11)
// clang-format on
GS_REGISTER(DisplayReg, GS_DISPLAY_FIELDS);
#define GS_BGCOLOR_FIELDS(FLD) FLD(R, 0, 8) FLD(G, 8, 8) FLD(B, 16, 8)
GS_REGISTER(BgcolorReg, GS_BGCOLOR_FIELDS);
#define GS_EXTWRITE_FIELDS(FLD) FLD(WRITE, 0, 1)
GS_REGISTER(ExtwriteReg, GS_EXTWRITE_FIELDS);
// CSR: event flags (write 1 to clear), FLUSH, RESET, field status, FIFO state, revision, id.
// clang-format off
#define GS_CSR_FIELDS(FLD)                                                                         \
  FLD(SIGNAL, 0, 1) FLD(FINISH, 1, 1) FLD(HSINT, 2, 1) FLD(VSINT, 3, 1) FLD(EDWINT, 4, 1)          \
  FLD(FLUSH, 8, 1) FLD(RESET, 9, 1) FLD(NFIELD, 12, 1) FLD(FIELD, 13, 1) FLD(FIFO, 14, 2)          \
  FLD(REV, 16, 8) FLD(ID, 24, 8)
// clang-format on
GS_REGISTER(CsrReg, GS_CSR_FIELDS);
// clang-format off
#define GS_IMR_FIELDS(FLD)                                                                         \
  FLD(SIGMSK, 8, 1) FLD(FINISHMSK, 9, 1) FLD(HSMSK, 10, 1) FLD(VSMSK, 11, 1) FLD(EDWMSK, 12, 1)
// clang-format on
GS_REGISTER(ImrReg, GS_IMR_FIELDS);
#define GS_BUSDIR_FIELDS(FLD) FLD(DIR, 0, 1)
GS_REGISTER(BusdirReg, GS_BUSDIR_FIELDS);
#define GS_SIGLBLID_FIELDS(FLD) FLD(SIGID, 0, 32) FLD(LBLID, 32, 32)
GS_REGISTER(SiglblidReg, GS_SIGLBLID_FIELDS);

// ---------------------------------------------------------------------------------------------
// GIF tag
// ---------------------------------------------------------------------------------------------
enum GifFlg : uint8_t
{
  GIF_PACKED = 0,
  GIF_REGLIST = 1,
  GIF_IMAGE = 2,
};
// Register descriptors of PACKED and REGLIST mode.
enum GifReg : uint8_t
{
  GIF_REG_PRIM = 0x0,
  GIF_REG_RGBAQ = 0x1,
  GIF_REG_ST = 0x2,
  GIF_REG_UV = 0x3,
  GIF_REG_XYZF2 = 0x4,
  GIF_REG_XYZ2 = 0x5,
  GIF_REG_TEX0_1 = 0x6,
  GIF_REG_TEX0_2 = 0x7,
  GIF_REG_CLAMP_1 = 0x8,
  GIF_REG_CLAMP_2 = 0x9,
  GIF_REG_FOG = 0xA,
  GIF_REG_RESERVED = 0xB,
  GIF_REG_XYZF3 = 0xC,
  GIF_REG_XYZ3 = 0xD,
  GIF_REG_AD = 0xE,
  GIF_REG_NOP = 0xF,
};

// The low 64 bits of a GIF tag: loop count, end of packet, PRIM preset, mode, register count
// (0 means 16). The high 64 bits are 16 four-bit register descriptors.
// clang-format off
#define GS_GIFTAG_FIELDS(FLD)                                                                      \
  FLD(NLOOP, 0, 15) FLD(EOP, 15, 1) FLD(PRE, 46, 1) FLD(PRIM, 47, 11) FLD(FLG, 58, 2)              \
  FLD(NREG, 60, 4)
// clang-format on
GS_REGISTER(GifTagLo, GS_GIFTAG_FIELDS);

struct alignas(16) GifTag
{
  GifTagLo lo;
  uint64_t regs = 0;

  unsigned Nreg() const { return lo.NREG() ? lo.NREG() : 16; }
  unsigned Reg(unsigned i) const { return static_cast<unsigned>((regs >> (4 * i)) & 0xF); }
};
static_assert(sizeof(GifTag) == 16);

// ---------------------------------------------------------------------------------------------
// Formatter
// ---------------------------------------------------------------------------------------------
std::string FormatFields(const char* name, uint64_t hex, const FieldInfo* fields, size_t count);

// "TEX0 TBP0=0x2bc0 TBW=4 PSM=0x13 ..." for any register type above.
template <typename Reg> std::string Format(const Reg& reg)
{
  return FormatFields(Reg::NAME, reg.hex, Reg::FIELD_LIST,
                      sizeof(Reg::FIELD_LIST) / sizeof(Reg::FIELD_LIST[0]));
}
std::string Format(const GifTag& tag);
// The decoded form of a value written to drawing register `addr`.
std::string FormatReg(uint8_t addr, uint64_t value);

// Float view of a 32-bit field (Q, S, T).
inline float AsFloat(uint32_t bits)
{
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
} // namespace console::hw::gs
