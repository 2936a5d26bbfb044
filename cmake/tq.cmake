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

# tq_gtest(name sources... LIBS libs...): a GoogleTest executable registered with CTest.
# Tests run with the build folder as working directory and know where programs lie.
function(tq_gtest name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tqtestkit GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
