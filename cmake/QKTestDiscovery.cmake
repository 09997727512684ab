# Runs inside CTest, just before the tests: turns one GoogleTest program into one CTest
# entry per test case, named <folder>/<Suite>.<Case>, so that a failure names its test.
# The program lists its own cases (under the emulator for win32), so the build itself never
# starts Wine; the list is kept until the program changes.
#
# qk_discover_tests(EXE <program> FOLDER <name> LIST_FILE <cache> TIMEOUT <s>
#                   [EMULATOR <cmd>...] [ENVIRONMENT <VAR=value>...])

cmake_policy(VERSION 3.25)

function(qk_discover_tests)
  cmake_parse_arguments(A "" "EXE;FOLDER;LIST_FILE;TIMEOUT" "EMULATOR;ENVIRONMENT" ${ARGN})
  if(NOT EXISTS "${A_EXE}")
    add_test("${A_FOLDER}/(not built)" "${A_EXE}")
    return()
  endif()
  if(EXISTS "${A_LIST_FILE}" AND "${A_LIST_FILE}" IS_NEWER_THAN "${A_EXE}"
     AND "${A_LIST_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
     AND "${A_LIST_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    include("${A_LIST_FILE}")
    return()
  endif()

  # Asked twice at most: Wine now and then dies on a program's exit (see wine-run.sh).
  foreach(attempt 1 2)
    execute_process(COMMAND ${A_EMULATOR} "${A_EXE}" --gtest_list_tests
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 120)
    if(rc EQUAL 0)
      break()
    endif()
  endforeach()
  if(NOT rc EQUAL 0)
    # A program that cannot list its cases is run whole, so that its failure shows; the
    # list is not kept and is asked for again next time.
    file(REMOVE "${A_LIST_FILE}")
    add_test("${A_FOLDER}/(listing failed)" ${A_EMULATOR} "${A_EXE}" --gtest_brief=0)
    return()
  endif()

  # Lines "Suite." (maybe "Prefix/Suite/0.  # TypeParam = ...") then "  Case  # ...".
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(names)
  set(filters)
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " +#.*" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
      list(APPEND names "${A_FOLDER}/${suite}.${CMAKE_MATCH_1}")
      list(APPEND filters "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(script "")
  foreach(name filter IN ZIP_LISTS names filters)
    string(APPEND script "add_test([==[${name}]==]")
    foreach(word IN LISTS A_EMULATOR)
      string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script " [==[${A_EXE}]==] [==[--gtest_filter=${filter}]==] --gtest_brief=0)\n")
    # The cases of one suite share its fixture's outside state (scratch folders, registry
    # keys of the Wine prefix), so they run one at a time; other suites run beside them.
    string(REGEX REPLACE "\\.[^.]*$" "" suite_of_case "${filter}")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT [==[")
    string(APPEND script "${A_ENVIRONMENT}]==] SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    string(APPEND script " RESOURCE_LOCK [==[${A_FOLDER}/${suite_of_case}]==])\n")
  endforeach()
  if(script STREQUAL "")
    add_test("${A_FOLDER}/(no cases)" ${A_EMULATOR} "${A_EXE}" --gtest_brief=0)
    return()
  endif()
  file(WRITE "${A_LIST_FILE}" "${script}")
  include("${A_LIST_FILE}")
endfunction()
