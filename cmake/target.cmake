# The MIPS32r2 big-endian target build, driven by custom commands so that the
# host build (tools, tests) and the cross build live in one tree.
#
# CROSS_COMPILE is the cross toolchain's prefix: the path and name that come
# before g++, ld, objcopy, objdump and readelf.

set(CROSS_COMPILE "mips-linux-gnu-" CACHE STRING "Prefix of the MIPS cross toolchain")

find_program(TARGET_CXX NAMES ${CROSS_COMPILE}g++ ${CROSS_COMPILE}g++-12 REQUIRED)
find_program(TARGET_LD NAMES ${CROSS_COMPILE}ld REQUIRED)
find_program(TARGET_OBJCOPY NAMES ${CROSS_COMPILE}objcopy REQUIRED)
find_program(TARGET_OBJDUMP NAMES ${CROSS_COMPILE}objdump REQUIRED)
find_program(TARGET_READELF NAMES ${CROSS_COMPILE}readelf REQUIRED)

# Always optimised: -O0 spills to the stack, calls helpers and breaks the
# "calls nothing" routines. No jump tables (they would be .rodata among the
# texts), no memset/memcpy idioms, no merged constants (the end marker would
# vanish into another text's NUL), every function and text in its own section.
set(TARGET_CXXFLAGS
    -march=mips32r2 -EB -mabi=32 -mno-abicalls -fno-pic -G0 -mno-gpopt
    -O2 -std=c++17 -ffreestanding -fno-builtin -nostdlib -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-jump-tables -fno-tree-loop-distribute-patterns
    -fno-merge-constants -ffunction-sections -fdata-sections -mno-check-zero-division
    ${PROJECT_WARNINGS})

set(TARGET_LDFLAGS -EB -nostdlib --orphan-handling=error -z noexecstack)

set(TARGET_ASFLAGS -march=mips32r2 -EB -mabi=32 -mno-abicalls -fno-pic -G0 ${PROJECT_WARNINGS})

set(TARGET_INCLUDES -I${PROJECT_SOURCE_DIR})

# target_object(<out-var> <source>): compile one source for the target and
# return the object's path.
function(target_object out_var source)
    get_filename_component(abs_source ${source} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs_source})
    set(obj ${PROJECT_BINARY_DIR}/target/${rel}.o)
    get_filename_component(obj_dir ${obj} DIRECTORY)
    if(abs_source MATCHES "\\.S$")
        set(flags ${TARGET_ASFLAGS})
    else()
        set(flags ${TARGET_CXXFLAGS})
    endif()
    add_custom_command(
        OUTPUT ${obj}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
        COMMAND ${TARGET_CXX} ${flags} ${TARGET_INCLUDES} -MD -MF ${obj}.d -c ${abs_source} -o ${obj}
        DEPENDS ${abs_source}
        DEPFILE ${obj}.d
        COMMENT "MIPS ${rel}"
        VERBATIM)
    set(${out_var} ${obj} PARENT_SCOPE)
endfunction()

# add_loader_sources(<source>...): add sources to the loader. They are
# compiled where the loader is linked (image/), since custom-command outputs
# are only visible inside the directory that makes them.
function(add_loader_sources)
    foreach(source ${ARGN})
        get_filename_component(abs_source ${source} ABSOLUTE)
        set_property(GLOBAL APPEND PROPERTY LOADER_TARGET_SOURCES ${abs_source})
    endforeach()
endfunction()
