# The core's own rules, checked on the core alone, whatever platforms this
# machine can build: every source and every header of the core compiles
# freestanding (no C++ library, exceptions, RTTI, thread-safe statics or,
# on x86, floating point), and the objects linked together need nothing
# from outside but the four memory functions a freestanding compiler may
# call. That keeps out a heap, a library function, a pure-virtual or
# static-guard helper, a global object with a constructor, and (on 32-bit
# x86, where the check compiles when it can) the compiler's helpers for
# 64-bit division. A platform then needs to lend the core nothing else.
#
# Uses ZELTRA_CORE_DIRS and ZELTRA_CORE_SOURCES; adds the targets
# zeltra_core_freestanding_check (the objects, as a static library) and
# zeltra_core_alone (the link and the symbol check, built by default).

include(CheckCXXSourceCompiles)

# No sanitizer or other instrumentation of the host build reaches the check:
# it would bring in its run-time library.
set(ZELTRA_CORE_CHECK_FLAGS
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -nostdinc++ -fno-pic
  -fno-sanitize=all)
set(core_check_ld_flags -r)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|i[3-6]86|AMD64)$")
  # 32-bit code wants helpers for 64-bit division, as the 16-bit build does.
  # Compiled only, never linked: no 32-bit C library is needed.
  set(CMAKE_REQUIRED_FLAGS "-m32 -march=i386 -ffreestanding -nostdinc++")
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  check_cxx_source_compiles("#include <stdint.h>\nint main() { return 0; }" ZELTRA_CORE_CHECK_M32)
  unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
  unset(CMAKE_REQUIRED_FLAGS)
  if(ZELTRA_CORE_CHECK_M32)
    list(APPEND ZELTRA_CORE_CHECK_FLAGS -m32 -march=i386)
    list(APPEND core_check_ld_flags -m elf_i386)
  endif()
  list(APPEND ZELTRA_CORE_CHECK_FLAGS -mgeneral-regs-only)
endif()

# One translation unit per header, so each compiles on its own as well.
set(header_units)
foreach(dir IN LISTS ZELTRA_CORE_DIRS)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
       ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
  foreach(header IN LISTS headers)
    string(REPLACE "/" "_" unit ${header})
    set(unit ${CMAKE_BINARY_DIR}/core_check/${unit}.cpp)
    file(GENERATE OUTPUT ${unit} CONTENT "#include \"${header}\"\n")
    list(APPEND header_units ${unit})
  endforeach()
endforeach()

# A static library, not an object library, so that the link below depends on
# one file under both generators.
add_library(zeltra_core_freestanding_check STATIC ${ZELTRA_CORE_SOURCES} ${header_units})
target_include_directories(zeltra_core_freestanding_check PRIVATE ${PROJECT_SOURCE_DIR}/src)
# Set, not added to: the directory's options (the sanitizers) stay out.
set_property(TARGET zeltra_core_freestanding_check PROPERTY COMPILE_OPTIONS ${ZELTRA_CORE_CHECK_FLAGS})
target_link_libraries(zeltra_core_freestanding_check PRIVATE zeltra_warnings)

set(core_alone ${CMAKE_BINARY_DIR}/core_check/core_alone.o)
add_custom_command(
  OUTPUT ${core_alone}
  COMMAND ${CMAKE_COMMAND} -DLINKER=${CMAKE_LINKER} "-DLINK_FLAGS=${core_check_ld_flags}"
          -DNM=${CMAKE_NM} -DARCHIVE=$<TARGET_FILE:zeltra_core_freestanding_check>
          -DOUTPUT=${core_alone} -P ${CMAKE_CURRENT_LIST_DIR}/check_symbols.cmake
  DEPENDS zeltra_core_freestanding_check ${CMAKE_CURRENT_LIST_DIR}/check_symbols.cmake
  COMMENT "Checking that the core needs nothing from outside"
  VERBATIM)
add_custom_target(zeltra_core_alone ALL DEPENDS ${core_alone})
