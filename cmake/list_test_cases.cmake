# Run by CTest before the tests: lists the GoogleTest cases of one test executable and writes one
# CTest entry per case, named <library>.<source file>.<suite>.<case> (the source file without its
# "_test" ending), so that `ctest -R fog` picks the cases of fog_test.cpp.
#
# Inputs: EXE (the test executable), LIB (its library's name), OUT (the CTest file to write),
# DIR (the working directory of the tests), PER_FILE (when true, one entry per source file,
# <library>.<source file>, running that file's cases in one process: the sanitizer build, where
# starting a test program costs up to a third of a second), LAUNCH (the command every entry runs
# the executable under, when there is one: the sanitizer build's retry).

set(launch "")
foreach(word ${LAUNCH})
  string(APPEND launch "[=[${word}]=] ")
endforeach()

# The entry for `name`, running the cases of `filter` (a GoogleTest filter).
function(entry name filter)
  string(APPEND script
         "add_test([=[${name}]=] ${launch}[=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n"
         "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${DIR}]=])\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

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
set(stems "")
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
    if(PER_FILE)
      list(FIND stems "${stem}" known)
      if(known EQUAL -1)
        list(APPEND stems "${stem}")
      endif()
      string(APPEND "cases_${stem}" ":${suite}.${case}")
    else()
      entry("${LIB}.${stem}.${suite}.${case}" "${suite}.${case}")
    endif()
  endforeach()
endforeach()
foreach(stem ${stems})
  string(SUBSTRING "${cases_${stem}}" 1 -1 filter)
  entry("${LIB}.${stem}" "${filter}")
endforeach()
file(WRITE "${OUT}" "${script}")
