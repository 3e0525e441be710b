# The 16-bit real-mode build shared by ZELTRA.COM (src/platform/dos) and the
# boot image's program (src/platform/bios): g++ -m16 (386 instructions in
# 16-bit segments), no C or C++ library and no libgcc, each source compiled
# to its own object and linked by GNU ld into one flat image.
#
# Sets ZELTRA_REAL_MODE_WORKS (cached) and, when it is on, provides
#   zeltra_real_mode_image(TARGET name LABEL text OUTPUT file
#                          LINKER_SCRIPT ld BUDGET bytes SOURCES ...)
# which compiles SOURCES, links them with LINKER_SCRIPT into OUTPUT (with
# OUTPUT.elf and OUTPUT.map beside it), fails when OUTPUT exceeds BUDGET or
# the code wants libgcc, and adds the target TARGET (built by default), and
#   zeltra_real_mode_flat_code(OUTPUT file SOURCE file.S ORIGIN address)
# which assembles SOURCE, 8086 code held to it by `.arch i8086`, into the
# flat binary OUTPUT linked at ORIGIN; SOURCE goes through the preprocessor
# and may include headers from src/, and the assembler's warnings are
# errors, so a conditional jump too far for the 8086 stops the build.

# Set apart from the host build's flags: a sanitizer or a debug option of the
# host build must not reach the 16-bit code.
set(ZELTRA_REAL_MODE_FLAGS
  -std=c++20 -m16 -march=i386 -Os
  -ffreestanding -nostdlib -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector
  -ffunction-sections -fdata-sections -mpreferred-stack-boundary=2
  -Wall -Wextra -Wshadow -Wconversion -Werror)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZELTRA_REAL_MODE_CXX ${CMAKE_CXX_COMPILER} CACHE FILEPATH "g++ that builds the 16-bit images")
else()
  find_program(ZELTRA_REAL_MODE_CXX NAMES g++ DOC "g++ that builds the 16-bit images")
endif()
find_program(ZELTRA_REAL_MODE_LINKER NAMES ld.bfd ld DOC "GNU ld that links the 16-bit images")
find_program(ZELTRA_REAL_MODE_OBJCOPY NAMES objcopy DOC "objcopy that makes the 16-bit images flat")

# Can this compiler make 16-bit code? Asked again at every configure until
# the answer is yes (the packages may have been installed meanwhile).
if(NOT ZELTRA_REAL_MODE_WORKS)
  set(works OFF)
  if(ZELTRA_REAL_MODE_CXX AND ZELTRA_REAL_MODE_LINKER AND ZELTRA_REAL_MODE_OBJCOPY)
    set(probe ${CMAKE_BINARY_DIR}/real_mode_probe.o)
    execute_process(
      COMMAND ${ZELTRA_REAL_MODE_CXX} ${ZELTRA_REAL_MODE_FLAGS}
              -c ${CMAKE_CURRENT_LIST_DIR}/probe.cpp -o ${probe}
      RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
      execute_process(
        COMMAND ${ZELTRA_REAL_MODE_LINKER} -m elf_i386 -r -o ${probe}.linked ${probe}
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
      if(result EQUAL 0)
        set(works ON)
      endif()
    endif()
  endif()
  set(ZELTRA_REAL_MODE_WORKS ${works} CACHE BOOL "g++ -m16 and GNU ld can build 16-bit images" FORCE)
endif()

set(ZELTRA_REAL_MODE_LINK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/link_flat.cmake)

function(zeltra_real_mode_image)
  cmake_parse_arguments(ARG "" "TARGET;LABEL;OUTPUT;LINKER_SCRIPT;BUDGET" "SOURCES" ${ARGN})
  # Ninja makes an output's folder itself; Unix Makefiles do not, and the
  # compiler's -MF needs it before the first object is built.
  set(object_dir ${CMAKE_CURRENT_BINARY_DIR}/obj16)
  file(MAKE_DIRECTORY ${object_dir})
  set(objects)
  foreach(source IN LISTS ARG_SOURCES)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" name ${relative})
    set(object ${object_dir}/${name}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${ZELTRA_REAL_MODE_CXX} ${ZELTRA_REAL_MODE_FLAGS} -I${PROJECT_SOURCE_DIR}/src
              -I${CMAKE_CURRENT_BINARY_DIR} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${relative} for ${ARG_LABEL} (16-bit)"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()

  add_custom_command(
    OUTPUT ${ARG_OUTPUT} ${ARG_OUTPUT}.elf
    COMMAND ${CMAKE_COMMAND}
            -DLABEL=${ARG_LABEL}
            -DLINKER=${ZELTRA_REAL_MODE_LINKER} -DOBJCOPY=${ZELTRA_REAL_MODE_OBJCOPY}
            -DLINKER_SCRIPT=${ARG_LINKER_SCRIPT} "-DOBJECTS=${objects}"
            -DOUTPUT=${ARG_OUTPUT} -DBUDGET=${ARG_BUDGET}
            -P ${ZELTRA_REAL_MODE_LINK_SCRIPT}
    DEPENDS ${objects} ${ARG_LINKER_SCRIPT} ${ZELTRA_REAL_MODE_LINK_SCRIPT}
    COMMENT "Linking ${ARG_LABEL}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

function(zeltra_real_mode_flat_code)
  cmake_parse_arguments(ARG "" "OUTPUT;SOURCE;ORIGIN" "" ${ARGN})
  get_filename_component(name ${ARG_SOURCE} NAME)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${ZELTRA_REAL_MODE_CXX} -m16 -Wa,--fatal-warnings -I${PROJECT_SOURCE_DIR}/src
            -MD -MT ${ARG_OUTPUT} -MF ${ARG_OUTPUT}.d -c ${ARG_SOURCE} -o ${ARG_OUTPUT}.o
    COMMAND ${ZELTRA_REAL_MODE_LINKER} -m elf_i386 -Ttext=${ARG_ORIGIN} --oformat binary -e _start
            -o ${ARG_OUTPUT} ${ARG_OUTPUT}.o
    DEPENDS ${ARG_SOURCE}
    DEPFILE ${ARG_OUTPUT}.d
    COMMENT "Assembling ${name}"
    VERBATIM)
endfunction()
