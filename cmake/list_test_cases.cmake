# Run by CTest before the tests: lists the GoogleTest cases of one test executable and writes one
# CTest entry per case, named <library>.<source file>.<suite>.<case> (the source file without its
# "_test" ending), so that `ctest -R fog` picks the cases of fog_test.cpp.
#
# Inputs: EXE (the test executable), LIB (its library's name), OUT (the CTest file to write),
# DIR (the working directory of the tests).
set(json "${OUT}.json")
execute_process(COMMAND "${EXE}" --gtest_list_tests "--gtest_output=json:${json}"
                WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS "${json}")
  # One failing entry says why, rather than a suite that silently runs nothing.
  file(WRITE "${OUT}" "add_test([=[${LIB}.listing]=] \"${CMAKE_COMMAND}\" -E false)\n")
  message(WARNING "could not list the cases of ${EXE}: ${err}")
  return()
endif()
file(READ "${json}" listing)
file(REMOVE "${json}")

set(script "")
string(JSON suites LENGTH "${listing}" testsuites)
math(EXPR last_suite "${suites} - 1")
foreach(s RANGE ${last_suite})
  string(JSON suite GET "${listing}" testsuites ${s} name)
  string(JSON cases LENGTH "${listing}" testsuites ${s} testsuite)
  math(EXPR last_case "${cases} - 1")
  foreach(c RANGE ${last_case})
    string(JSON case GET "${listing}" testsuites ${s} testsuite ${c} name)
    string(JSON file GET "${listing}" testsuites ${s} testsuite ${c} file)
    get_filename_component(stem "${file}" NAME_WE)
    string(REGEX REPLACE "_test$" "" stem "${stem}")
    set(name "${LIB}.${stem}.${suite}.${case}")
    string(APPEND script
           "add_test([=[${name}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.${case}]=])\n"
           "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${DIR}]=])\n")
  endforeach()
endforeach()
file(WRITE "${OUT}" "${script}")
