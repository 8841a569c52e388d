/*
 * Link layout of the raw loader image, linked to run at 0x81800000:
 * start-up first, the rest of the code, the constant texts (each 4-byte
 * aligned, zero-filled gaps), then the compressed stream at the next 4-byte
 * boundary, and nothing behind it. The constants below follow from where
 * the stream ends, so an image is linked for the one stream it carries.
 * Link with --orphan-handling=error: any section not named here (writable
 * data above all) fails the link.
 */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(startup)

SECTIONS
{
    . = 0x81800000;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
        . = ALIGN(4);
        *(.rodata .rodata.*)
        . = ALIGN(4);
        compressed_stream_start = .;
        KEEP(*(.compressed_stream))
        compressed_stream_end = .;
    } =0

    loader_image_end = ALIGN(compressed_stream_end, 32);
    loader_globals = loader_image_end;
    globals_end = loader_image_end + 32;
    stack_top = globals_end + 8192;

    /* Bookkeeping that the assembler and compiler emit; none of it is loaded. */
    /DISCARD/ : {
        *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.gnu.attributes) *(.pdr)
        *(.comment) *(.note.*) *(.mdebug.*) *(.eh_frame) *(.gcc_except_table)
    }

    /* Compilers emit these empty; anything in them is writable data that
       would not survive start-up's zeroing or would be zero-filled. */
    .writable_data_must_be_empty (NOLOAD) : { *(.data .data.* .bss .bss.* .sdata .sdata.* .sbss .sbss.* COMMON) }
    ASSERT(SIZEOF(.writable_data_must_be_empty) == 0, "writable data in the loader: only the globals block may be written")

    .symtab 0 : { *(.symtab) }
    .strtab 0 : { *(.strtab) }
    .shstrtab 0 : { *(.shstrtab) }
}
