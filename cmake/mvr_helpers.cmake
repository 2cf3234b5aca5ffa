# Collects every .cpp below DIR (recursively) into OUT.  New files are picked
# up on the next build without touching any CMakeLists.txt.
function(mvr_glob_sources OUT DIR)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${DIR}/*.cpp")
  set(${OUT} ${_src} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder, registered with CTest.
#   mvr_add_test_dir(NAME DIR LIBS ... [QT])
# QT: the folder's tests need a QApplication (offscreen); they get
# tests/support/qt_test_main.cpp instead of gtest_main.
function(mvr_add_test_dir NAME DIR)
  cmake_parse_arguments(T "QT" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${DIR}/*.cpp")
  if(NOT _src)
    return()
  endif()
  add_executable(${NAME} ${_src})
  target_link_libraries(${NAME} PRIVATE ${T_LIBS} mvr_test_support GTest::gtest)
  if(T_QT)
    target_sources(${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${NAME} PRIVATE Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${NAME} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${NAME} PRIVATE
    MVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MVR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MVR_BINARY_DIR=${CMAKE_BINARY_DIR}"
               TIMEOUT 300)
endfunction()
