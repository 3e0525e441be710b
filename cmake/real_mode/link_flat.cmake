# Links 16-bit objects into one flat real-mode image (ZELTRA.COM, the boot
# image's program) and checks the result. Run with cmake -P and these
# variables:
#   LABEL            the image's name in messages
#   LINKER OBJCOPY   the binutils programs
#   LINKER_SCRIPT    the image's linker script
#   OBJECTS          the objects (a CMake list)
#   OUTPUT           the flat file to write; OUTPUT.elf and OUTPUT.map stay
#   BUDGET           the largest size allowed, in bytes

set(elf "${OUTPUT}.elf")
set(map "${OUTPUT}.map")
file(REMOVE "${OUTPUT}")

execute_process(
  COMMAND "${LINKER}" -m elf_i386 -T "${LINKER_SCRIPT}" --gc-sections --no-warn-rwx-segments
          -Map "${map}" -o "${elf}" ${OBJECTS}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(NOT result EQUAL 0)
  # libgcc's helpers for 64-bit division and for floating point: a real-mode
  # image has no libgcc (its code is 32-bit and would run wrongly in 16-bit mode).
  set(helper_pattern "undefined reference to `(__(u?div|u?mod|udivmod)di[34]|__[a-z]+[sdtx]f[0-9]?|__float[a-z]+|__fix[a-z]+)'")
  string(REGEX MATCHALL "${helper_pattern}" helpers "${output}")
  if(helpers)
    # ld names the function of each unresolved reference in the line before.
    string(REGEX MATCHALL "in function `[^']*'" functions "${output}")
    list(REMOVE_DUPLICATES helpers)
    list(REMOVE_DUPLICATES functions)
    list(JOIN helpers "\n  " helper_lines)
    list(JOIN functions "\n  " function_lines)
    message(FATAL_ERROR
      "${LABEL}: the code calls libgcc, which the 16-bit build does not have.\n"
      "Helpers wanted (64-bit division or floating point):\n  ${helper_lines}\n"
      "Needed ${function_lines}\n"
      "Rewrite that arithmetic in 32-bit integers.\n\nThe linker said:\n${output}")
  endif()
  message(FATAL_ERROR "${LABEL}: linking failed.\n${output}")
endif()

execute_process(COMMAND "${OBJCOPY}" -O binary "${elf}" "${OUTPUT}" RESULT_VARIABLE result
                ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${LABEL}: objcopy failed.\n${output}")
endif()

file(SIZE "${OUTPUT}" size)
if(size GREATER BUDGET)
  file(RENAME "${OUTPUT}" "${OUTPUT}.too-big")
  message(FATAL_ERROR "${LABEL} is ${size} bytes, over its budget of ${BUDGET} bytes "
                      "(the image is kept as ${OUTPUT}.too-big; see ${map}).")
endif()
message("${LABEL}: ${size} bytes (budget ${BUDGET})")
