# Checks the decoder's MIPS objects as the compiler left them: the raw image's
# read-only data must be the loader's texts alone, and the decoder runs
# without a library, so
#  - the core (lzma_decoder.cpp.o) has no relocation at all: no call, no
#    .rodata table (a switch's jump table, a constant array), no data;
#  - the wiring (lzma_decode_buffer.cpp.o) refers only to loader_globals,
#    stack_top and the core's entry;
#  - neither has a non-empty .rodata, .data or .bss section.
# cmake -DOBJDUMP=... -DCORE_OBJECT=... -DWIRING_OBJECT=... -P check_target_objects.cmake

function(objdump_output out_var object)
    if(NOT EXISTS ${object})
        message(FATAL_ERROR "${object} does not exist: build the loader first")
    endif()
    execute_process(COMMAND ${OBJDUMP} ${ARGN} ${object}
        OUTPUT_VARIABLE output RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} ${ARGN} ${object} failed")
    endif()
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(check_no_data_sections object)
    objdump_output(headers ${object} -h)
    string(REGEX MATCHALL "\\.(rodata|data|bss|sdata|sbss)[^ ]* +[0-9a-f]+" sections "${headers}")
    foreach(section ${sections})
        if(NOT section MATCHES " 0+$")
            message(SEND_ERROR "${object}: non-empty section ${section}")
        endif()
    endforeach()
endfunction()

function(relocations out_var object)
    objdump_output(listing ${object} -dr)
    string(REGEX MATCHALL "R_MIPS_[A-Z0-9_]+[ \t]+[^\n]+" found "${listing}")
    set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

check_no_data_sections(${CORE_OBJECT})
check_no_data_sections(${WIRING_OBJECT})

relocations(core_relocations ${CORE_OBJECT})
foreach(relocation ${core_relocations})
    message(SEND_ERROR "${CORE_OBJECT}: the core refers to something: ${relocation}")
endforeach()

relocations(wiring_relocations ${WIRING_OBJECT})
set(core_calls 0)
foreach(relocation ${wiring_relocations})
    if(relocation MATCHES "R_MIPS_26[ \t]+_ZN4lzma6decode")
        math(EXPR core_calls "${core_calls} + 1")
    elseif(NOT relocation MATCHES "R_MIPS_(HI16|LO16)[ \t]+(loader_globals|stack_top)$")
        message(SEND_ERROR "${WIRING_OBJECT}: unexpected reference: ${relocation}")
    endif()
endforeach()
if(NOT core_calls EQUAL 1)
    message(SEND_ERROR "${WIRING_OBJECT}: ${core_calls} calls of the core, expected 1")
endif()
