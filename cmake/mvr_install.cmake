# Install rules every program gets from mvr_add_app: the binary in bin/ and a
# manual page made from its own --help by help2man, so that a new program is
# installed and documented without a line here.
include(GNUInstallDirs)

find_program(MVR_HELP2MAN help2man)
find_program(MVR_GZIP gzip)
# A sanitizer build is never installed, and its programs may report on exit.
if(MVR_HELP2MAN AND MVR_GZIP AND NOT MVR_SANITIZE AND NOT MVR_FUZZ)
  set(MVR_MAN_PAGES ON)
else()
  set(MVR_MAN_PAGES OFF)
  if(NOT MVR_SANITIZE AND NOT MVR_FUZZ)
    message(STATUS "help2man not found: no manual pages (scripts/setup.sh installs it)")
  endif()
endif()

# The NAME line of each manual page; a program not listed gets a plain one.
set(MVR_SUMMARY_MVR-2700 "maintenance tool for the MVR-2700 power plant controller (serial or TCP)")
set(MVR_SUMMARY_MVR-2700_UDP "UDP service tool for the MVR-2700 controller: status, settings, alarm log, firmware")
set(MVR_SUMMARY_mvr2700-cli "MVR-2700 controller status, logs and firmware update from scripts")
set(MVR_SUMMARY_mvr2700-sim "simulated MVR-2700 controller on TCP, a serial pseudo-terminal and UDP")
set(MVR_SUMMARY_mvr2700-exporter "Prometheus exporter for MVR-2700 controllers")

function(mvr_install_program NAME)
  install(TARGETS ${NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT MVR_MAN_PAGES)
    return()
  endif()
  if(DEFINED MVR_SUMMARY_${NAME})
    set(summary "${MVR_SUMMARY_${NAME}}")
  else()
    set(summary "${NAME} of the MVR-2700 tools")
  endif()
  # Sections help2man cannot find in --help (SEE ALSO), per program or shared.
  set(include ${CMAKE_SOURCE_DIR}/packaging/man/${NAME}.h2m)
  if(NOT EXISTS ${include})
    set(include ${CMAKE_SOURCE_DIR}/packaging/man/common.h2m)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/man)
  # Found on PATH so that the usage line names the program, not the build folder.
  # No display: the windowed tools answer --help and --version without one.
  add_custom_command(OUTPUT ${dir}/${NAME}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
            PATH=$<TARGET_FILE_DIR:${NAME}>:/usr/bin:/bin
            ${MVR_HELP2MAN} --no-info --section=1 --name=${summary} --include=${include}
            --output=${dir}/${NAME}.1 ${NAME}
    COMMAND ${MVR_GZIP} -9nf ${dir}/${NAME}.1
    DEPENDS ${NAME} ${include}
    COMMENT "Manual page of ${NAME}"
    VERBATIM)
  add_custom_target(man_${NAME} ALL DEPENDS ${dir}/${NAME}.1.gz)
  install(FILES ${dir}/${NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
