/* ZELTRA.BIN: one flat image that the boot sector loads at 1000:0000. Code,
   constants and data follow each other; .bss comes after the image and is
   zeroed by the startup code; the stack grows down from the top of the
   64 KB segment. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0;

  .text : {
    KEEP(*(.text.zeltra_entry))
    *(.text .text.*)
  }

  .rodata : {
    *(.rodata .rodata.*)
    *(.data.rel.ro .data.rel.ro.*)
  }

  .data : {
    *(.data .data.*)
  }

  /* Nothing runs before zeltraMain but the startup code: a global object
     with a constructor or destructor is a build error, not a silent skip. */
  .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.* .init)) }
  .fini_array : { KEEP(*(.fini_array .fini_array.* .dtors .dtors.* .fini)) }
  ASSERT(SIZEOF(.init_array) == 0 && SIZEOF(.fini_array) == 0,
         "ZELTRA.BIN has no static constructors or destructors: a global object needs one")

  __image_end = .;

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }

  _end = .;
  /* The run's deepest calls and the objects of zeltraMain (the FAT among
     them) need about 12 KB of stack below FFF0h. */
  ASSERT(_end < 0xC000, "ZELTRA.BIN: code, data and .bss leave no room for the stack")

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
  }
}
