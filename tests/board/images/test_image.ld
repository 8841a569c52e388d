/* The board's test programs: one loadable segment at the kernel load
   address, as the boot firmware loads a boot image. */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(image_start)

SECTIONS
{
    . = 0x80060000;
    .text : {
        *(.text .text.*)
        *(.data .data.* .bss .bss.*)
    } =0
    /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.gnu.attributes) *(.pdr) *(.note.*) }
    .symtab 0 : { *(.symtab) }
    .strtab 0 : { *(.strtab) }
    .shstrtab 0 : { *(.shstrtab) }
}
