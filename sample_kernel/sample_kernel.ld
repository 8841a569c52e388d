/* The sample kernel, linked to run at the kernel load address; its head of
   no-operations first. Its stack lies in the 4 KiB behind its image. */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(kernel_head)

SECTIONS
{
    . = 0x80060000;
    .text : {
        KEEP(*(.kernel_head))
        *(.text .text.*)
        *(.rodata .rodata.*)
    } =0
    kernel_image_end = .;
    kernel_stack_top = ALIGN(kernel_image_end, 16) + 4096;

    /DISCARD/ : {
        *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.gnu.attributes) *(.pdr)
        *(.comment) *(.note.*) *(.mdebug.*) *(.eh_frame)
    }
    .writable_data_must_be_empty (NOLOAD) : { *(.data .data.* .bss .bss.* .sdata .sdata.* .sbss .sbss.* COMMON) }
    ASSERT(SIZEOF(.writable_data_must_be_empty) == 0, "the sample kernel has no writable data")

    .symtab 0 : { *(.symtab) }
    .strtab 0 : { *(.strtab) }
    .shstrtab 0 : { *(.shstrtab) }
}
