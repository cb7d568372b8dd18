/* cabinet.ld -- the board's image: linked at 0x80000000 (kseg0), the header and the vector
 * stubs first, nothing in 0x400-0x7FF (the crash record, which the flash loader never
 * writes), the boot code at 0x80010000, the game's read-only data from its link word on, and
 * the zero-initialised data's end recorded. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_start)

RAM_END = 0x80800000;
/* The boot's stack grows down from 0x807FFFFC; the image keeps this much below it free. */
STACK_ROOM = 0x10000;

SECTIONS
{
  . = 0x80000000;
  __executable_start = .;
  .vectors : { KEEP(*(.cabheader)) KEEP(*(.cabvectors)) }
  ASSERT(. <= 0x80000400, "the header and vector stubs run into the crash record at 0x400")
  . = 0x80010000;
  .boot : { KEEP(*(.cabboot)) }
  .text : { *(.text .text.*) }
  .rodata : {
    /* The game's link word (0xDEADBEEF and its block) begins its read-only data. */
    __start_cabgame = .;
    KEEP(*(cabgame))
    __stop_cabgame = .;
    *(.rodata .rodata.*)
  }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) *(.sdata .sdata.*) }
  _loaded_end = .;
  .bss (NOLOAD) : {
    _bss_start = .;
    *(.sbss .sbss.*) *(.bss .bss.*) *(COMMON)
    . = ALIGN(8);
    _end = .;
  }
  /* The loader copies at most 8 MB: an image that would be cut is refused here. */
  ASSERT(_end <= RAM_END - STACK_ROOM,
         "the image (loaded part and zeroed data) does not fit below the stack area")
  ASSERT(_loaded_end - 0x80000000 <= 0x00800000, "the loaded image is over 8 MB")
  /* The FP ABI stays readable in .gnu.attributes, which is not loaded. */
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.eh_frame*) *(.note*)
               *(.fini_array*) }
}
