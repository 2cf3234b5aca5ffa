# cmake -DPROGRAM=path -DFORBIDDEN="libA;libB" -P needed_test.cmake: fails when
# the program names any of FORBIDDEN among the libraries loaded at its start
# (its NEEDED entries).  The links open Qt Network and Qt Serial Port with the
# first link a program makes; a program that names them itself loads them,
# and everything behind them, at every start.
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
foreach(lib ${FORBIDDEN})
  string(FIND "${dynamic}" "[${lib}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} loads ${lib} at its start")
  endif()
endforeach()
message(STATUS "${PROGRAM}: none of ${FORBIDDEN} at start")
