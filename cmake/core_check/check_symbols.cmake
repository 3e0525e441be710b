# Links the core's freestanding objects into one relocatable object and fails
# when it needs any symbol from outside but the memory functions, or holds a
# global constructor. Run with cmake -P and these variables:
#   LINKER LINK_FLAGS NM   the binutils programs, and ld's flags (a list)
#   ARCHIVE                the objects, as a static library
#   OUTPUT                 the relocatable object to write

cmake_minimum_required(VERSION 3.20)

# What GCC may call even in freestanding code, and every platform supplies.
set(allowed memcpy memmove memset memcmp)

file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${LINKER}" ${LINK_FLAGS} -o "${OUTPUT}.partial" --whole-archive "${ARCHIVE}"
                RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The core's objects do not link together:\n${output}")
endif()

execute_process(COMMAND "${NM}" -u "${OUTPUT}.partial" OUTPUT_VARIABLE undefined
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${OUTPUT}.partial")
endif()
string(REGEX MATCHALL "U [^\n]+" undefined "${undefined}")
set(wanted)
foreach(line IN LISTS undefined)
  string(SUBSTRING "${line}" 2 -1 symbol)
  if(NOT symbol IN_LIST allowed)
    list(APPEND wanted ${symbol})
  endif()
endforeach()

execute_process(COMMAND "${NM}" --defined-only "${OUTPUT}.partial" OUTPUT_VARIABLE defined)
string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]+" constructors "${defined}")

if(wanted OR constructors)
  # Name the objects that want each symbol, for a person to act on.
  set(users)
  foreach(symbol IN LISTS wanted)
    execute_process(COMMAND "${NM}" -A -u "${ARCHIVE}" OUTPUT_VARIABLE references)
    string(REGEX MATCHALL "[^\n]*:([^:/\n]+)\\.o: +U ${symbol}\n" lines "${references}")
    foreach(reference IN LISTS lines)
      string(REGEX REPLACE ".*:([^:/\n]+)\\.o: .*" "\\1" object "${reference}")
      list(APPEND users "${symbol} (${object})")
    endforeach()
  endforeach()
  set(found "")
  if(users)
    list(REMOVE_DUPLICATES users)
    list(JOIN users "\n  " user_lines)
    string(APPEND found "Symbols it needs from outside (in the object that wants them):\n  ${user_lines}\n")
  endif()
  if(constructors)
    list(JOIN constructors "\n  " constructor_lines)
    string(APPEND found "Global objects with a constructor:\n  ${constructor_lines}\n")
  endif()
  message(FATAL_ERROR
    "The core must run with nothing but a PortIo and the platform interfaces, "
    "as it does in the 16-bit programs.\n${found}"
    "Write it without the C or C++ library, the heap, exceptions, 64-bit division "
    "or objects built before main.")
endif()
file(RENAME "${OUTPUT}.partial" "${OUTPUT}")
