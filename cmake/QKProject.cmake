# Shared build settings and the helpers every folder uses.

set(QK_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)

if(QK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  # The product: a 32-bit GUI program with no run-time DLLs of its own besides the system's.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # SSE2 arithmetic: the x87 unit's extra precision makes doubles compare differently from
  # the host build (a later clock reading could compare lower than an earlier one).
  add_compile_options(-msse2 -mfpmath=sse)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# qk_library(<name> [DEPS <libs>...] [SOURCES <files>...] [GLOB <patterns>...])
# A static library of the engine. GLOB patterns are relative to the calling folder.
function(qk_library name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES;GLOB" ${ARGN})
  set(srcs ${A_SOURCES})
  foreach(p ${A_GLOB})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${p})
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    # Header-only for now: an interface library keeps the dependency graph intact.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# qk_link_anchor(<library> <symbol>)
# Every program that links the library pulls in the object file that defines the extern "C"
# symbol, although nothing refers to it: for a registration made by a static object. C
# symbols carry a leading underscore on 32-bit Windows.
function(qk_link_anchor name symbol)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(symbol _${symbol})
  endif()
  target_link_options(${name} INTERFACE "LINKER:-u,${symbol}")
endfunction()

# qk_test_folder(<folder> LIBS <libs>... [EXCLUDE <subfolders>...] [ENVIRONMENT <VAR=value>...])
# Every .cpp under tests/<folder>/, subfolders included, becomes one GoogleTest program;
# left out are the EXCLUDE subfolders (test folders of their own, named from tests/) and
# any subfolder with a CMakeLists.txt, which builds programs of its own. CTest runs the
# program (under Wine for win32) once per test case, with the ENVIRONMENT variables set.
function(qk_test_folder folder)
  cmake_parse_arguments(A "" "" "LIBS;EXCLUDE;ENVIRONMENT" ${ARGN})
  set(root ${CMAKE_SOURCE_DIR}/tests/${folder})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${root}/*.cpp)
  file(GLOB_RECURSE own_builds CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  set(skip)
  foreach(f ${own_builds})
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND skip ${d})
  endforeach()
  foreach(d ${A_EXCLUDE})
    list(APPEND skip ${CMAKE_SOURCE_DIR}/tests/${d})
  endforeach()
  foreach(d ${skip})
    list(FILTER srcs EXCLUDE REGEX "^${d}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "test_${folder}")
  add_executable(${tname} ${srcs})
  target_compile_options(${tname} PRIVATE ${QK_WARNINGS})
  target_include_directories(${tname} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${tname} PRIVATE ${A_LIBS} qk_gtest_main)
  if(WIN32)
    # Console subsystem so that GoogleTest's output reaches CTest.
    target_link_options(${tname} PRIVATE -mconsole)
  endif()
  set(environment "")
  foreach(variable ${A_ENVIRONMENT})
    string(APPEND environment " [==[${variable}]==]")
  endforeach()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${tname}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${CMAKE_SOURCE_DIR}/cmake/QKTestDiscovery.cmake]==])
qk_discover_tests(EXE [==[$<TARGET_FILE:${tname}>]==] FOLDER [==[${folder}]==]
  LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${tname}_tests.cmake]==] TIMEOUT 300
  EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR}
  ENVIRONMENT [==[QK_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data]==] [==[QK_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp]==]${environment})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# qk_ship_executable(<target>)
# The shipped form of a win32 program: its debug information moves into <name>.debug beside
# it, linked back by a debug link so that a debugger still finds it.
function(qk_ship_executable target)
  if(NOT WIN32)
    return()
  endif()
  if(CMAKE_OBJCOPY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
              $<TARGET_FILE:${target}>
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
      VERBATIM)
  endif()
endfunction()
