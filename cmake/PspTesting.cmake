# GoogleTest from Debian's sources, built for whichever target this build has.
if(NOT PSP_FUZZ)
  enable_testing()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
endif()

# psp_add_gtest(<name> SOURCES ... [LIBS ...] [PROPERTIES prop value ...])
# PROPERTIES go to every discovered case, e.g. RESOURCE_LOCK service_mapping for
# tests that publish or read the machine-wide snapshot mapping.
# One test executable; its cases are discovered when CTest runs (under Wine for
# the Windows build), so building needs no Wine.
function(psp_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "$<TARGET_FILE_DIR:${name}>"
    PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()
