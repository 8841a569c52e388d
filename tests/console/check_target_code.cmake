# Checks the console's MIPS code for what the emulated board cannot see:
# which symbols each routine refers to (no library call such as memset, no
# jump table or other constant in .rodata), that its two texts are 4-byte
# aligned sections of their own with contents, and that halt_forever is one
# branch to itself and its delay slot.
#
# cmake -DLOADER_OBJECT=... -DLOADER_FUNCTIONS_ELF=... -DTARGET_READELF=...
#       -DTARGET_OBJDUMP=... -P check_target_code.cmake

set(failures "")

execute_process(COMMAND ${TARGET_READELF} -rW ${LOADER_OBJECT} OUTPUT_VARIABLE relocations RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET_READELF} -r ${LOADER_OBJECT} failed")
endif()

# The symbols each routine may refer to; the formatter's halt path may stand
# on its own or be folded into lp_Print.
set(routines uart_put_char console_write format_number lp_Print console_printf halt_forever formatter_halt)
set(allowed_uart_put_char "")
set(allowed_console_write uart_put_char)
set(allowed_format_number "")
set(allowed_lp_Print console_write format_number end_marker formatter_halt_message halt_forever formatter_halt)
set(allowed_console_printf lp_Print)
set(allowed_halt_forever "")
set(allowed_formatter_halt formatter_halt_message console_write halt_forever)

# One block per relocation section: "Relocation section '.rel.text.NAME' ...".
string(REPLACE "Relocation section '" ";" blocks "${relocations}")
foreach(block ${blocks})
    if(NOT block MATCHES "^\\.rel\\.text\\.([^']+)'")
        continue()
    endif()
    set(section ${CMAKE_MATCH_1})
    set(routine "")
    foreach(candidate ${routines})
        if(section STREQUAL candidate OR (candidate STREQUAL "formatter_halt" AND section MATCHES "formatter_halt"))
            set(routine ${candidate})
        endif()
    endforeach()
    if(routine STREQUAL "")
        continue()
    endif()
    string(REGEX MATCHALL "R_MIPS_[A-Z0-9_]+ +[0-9a-f]+ +[^\n]+" entries "${block}")
    foreach(entry ${entries})
        string(REGEX REPLACE "^R_MIPS_[A-Z0-9_]+ +[0-9a-f]+ +" "" symbol "${entry}")
        string(STRIP "${symbol}" symbol)
        set(ok FALSE)
        foreach(name ${allowed_${routine}})
            if(symbol STREQUAL name OR symbol MATCHES "${name}")
                set(ok TRUE)
            endif()
        endforeach()
        if(NOT ok)
            string(APPEND failures "${routine} refers to ${symbol}\n")
        endif()
    endforeach()
endforeach()

execute_process(COMMAND ${TARGET_READELF} -SW ${LOADER_OBJECT} OUTPUT_VARIABLE sections)
foreach(text end_marker formatter_halt_message)
    if(NOT sections MATCHES "\\.rodata\\.${text} +PROGBITS +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+) +[0-9a-f]+ +A +[0-9]+ +[0-9]+ +4\n")
        string(APPEND failures "${text} is not a 4-byte aligned read-only section of its own with contents\n")
    endif()
endforeach()

execute_process(COMMAND ${TARGET_OBJDUMP} -d --disassemble=halt_forever ${LOADER_FUNCTIONS_ELF} OUTPUT_VARIABLE halt_code)
string(REGEX MATCHALL "\n[0-9a-f]+:\t[0-9a-f]+" halt_words "${halt_code}")
string(REGEX REPLACE "\n[0-9a-f]+:\t" "" halt_words "${halt_words}")
if(NOT halt_words STREQUAL "1000ffff;00000000")
    string(APPEND failures "halt_forever is not one branch to itself with a nop in its delay slot: ${halt_words}\n")
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "console target code: references, texts and halt loop as expected")
