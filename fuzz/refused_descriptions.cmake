# zeltra-sim given each description that must be refused: the saved
# refused-* inputs of the description corpus, a header naming a quarter of a
# million nested tables, and a file over 1 MiB. Each must end with exit code
# 2, nothing on standard output and one line on standard error that names
# the file (and the line, where there is one); never a crash or a run.
#
#   cmake -DZELTRA_SIM=PROGRAM -DCORPUS=DIR -DWORK=DIR -P refused_descriptions.cmake
file(MAKE_DIRECTORY ${WORK})
file(GLOB inputs ${CORPUS}/refused-*)

string(REPEAT ".a" 250000 segments)
file(WRITE ${WORK}/deep-header.toml "[a${segments}]\n")
string(REPEAT "#" 1048576 comment)
file(WRITE ${WORK}/too-large.toml "${comment}\n")
list(APPEND inputs ${WORK}/deep-header.toml ${WORK}/too-large.toml)

set(failed 0)
foreach(input IN LISTS inputs)
  execute_process(COMMAND ${ZELTRA_SIM} --machine ${input} --dir ${WORK}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  string(FIND "${err}" "zeltra-sim: ${input}:" at)
  string(REGEX MATCHALL "\n" ends "${err}")
  list(LENGTH ends lines)
  if(NOT code STREQUAL "2" OR NOT out STREQUAL "" OR NOT at EQUAL 0 OR NOT lines EQUAL 1)
    message(SEVERE_ERROR "${input}: exit ${code}, stdout '${out}', stderr '${err}'")
    math(EXPR failed "${failed} + 1")
  else()
    string(STRIP "${err}" err)
    message(STATUS "${err}")
  endif()
endforeach()
list(LENGTH inputs count)
if(failed)
  message(FATAL_ERROR "${failed} of ${count} bad descriptions were not refused cleanly")
endif()
message(STATUS "${count} bad descriptions refused with exit code 2")
