# Helpers shared by every module's CMakeLists.txt.

# tq_program(name sources...): a deliverable program in bin/.
function(tq_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TQ_BIN_DIR})
endfunction()

# tq_tool(name sources...): a probe tool in tools/ (not a deliverable).
function(tq_tool name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TQ_TOOLS_DIR})
endfunction()

# tq_module(name subdir sources...): a loadable module (extension, panel item)
# placed in bin/<subdir> where the extension manager looks for it.
function(tq_module name subdir)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TQ_BIN_DIR}/${subdir})
endfunction()

# tq_gtest(name sources... LIBS libs... PROPERTIES props...): a GoogleTest executable
# registered with CTest. Tests run with the build folder as working directory and know
# where programs lie. They run headless whatever the desktop (TQ_DISPLAY=none: a display
# test asks for its own); a sanitized build leaves out what the desktop libraries leak.
function(tq_gtest name)
  cmake_parse_arguments(T "" "" "LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tqtestkit GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES ${T_PROPERTIES})
  # The environment is set once the tests are known: gtest_discover_tests
  # flattens a list given among its properties.
  set(env "TQ_DISPLAY=none")
  if(TQ_SANITIZE)
    # The statistics of the suppressions used would land in standard error,
    # which tests compare.
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/winapi/display/lsan.supp:print_suppressions=0")
  endif()
  set(envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  # A test that hangs fails after TQ_TEST_TIMEOUT seconds instead of holding the
  # whole run; a test that sets its own TIMEOUT keeps it.
  set(timeout "TIMEOUT ${TQ_TEST_TIMEOUT}")
  if("TIMEOUT" IN_LIST T_PROPERTIES)
    set(timeout "")
  endif()
  file(WRITE ${envfile} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\" ${timeout})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envfile})
endfunction()
