# mips.cmake -- the toolchain of the board's own image (the mips preset): Debian's mipsel
# cross compiler, little-endian MIPS III, o32 with FPXX floating point (right with Status
# FR set: 32 64-bit FPU registers; docs/cabinet.md says why), freestanding: no C library,
# no exceptions or RTTI, libgcc for arithmetic helpers only.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_ASM_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_OBJCOPY mipsel-linux-gnu-objcopy CACHE FILEPATH "objcopy of the board's image")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(cab_flags "-EL -march=mips3 -mabi=32 -mfpxx -mhard-float -ffreestanding -fno-pic -mno-abicalls -G0 -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${cab_flags}")
set(CMAKE_ASM_FLAGS_INIT "${cab_flags}")
set(CMAKE_CXX_FLAGS_INIT "${cab_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
