# Libraries are shared (DORVANE_SHARED_LIBRARIES, on by default): an edit of
# one library's source relinks that library alone, since the programs and
# libraries above it link it by name and are not relinked when it changes
# (LINK_DEPENDS_NO_SHARED). Static libraries made every program above an
# edited area relink. Off builds static libraries; the instrumented trees
# (cmake/Sanitize.cmake) are always shared.
option(DORVANE_SHARED_LIBRARIES "Build the project's libraries shared" ON)
if(DORVANE_SHARED_LIBRARIES)
  set(DORVANE_LIBRARY_TYPE SHARED)
else()
  set(DORVANE_LIBRARY_TYPE STATIC)
endif()
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# A shared library resolves every symbol from what it links: a call into a
# library it does not link (a layer above, an area it does not name) fails its
# own link. The sanitizers' runtimes live in the programs, so instrumented
# libraries leave their symbols open.
function(dorvane_link_closed name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" AND NOT DORVANE_SANITIZE AND NOT DORVANE_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# dorvane_library(<name> [RECURSE] [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One library of DORVANE_LIBRARY_TYPE from the .cpp files of the current
# folder (and its subfolders with RECURSE); the folder is the include root of the library and
# of the targets that link it. DEPS are what its headers need and pass on to
# those targets; PRIVATE_DEPS only its sources use, and they stay out of
# reach of the targets above.
function(dorvane_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} ${DORVANE_LIBRARY_TYPE} ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  dorvane_link_closed(${name})
endfunction()

# dorvane_area_library(<name> AREAS <folders>... [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One library of DORVANE_LIBRARY_TYPE from the files of the given folders
# (areas) of the current folder. A header is named "<area>/<file>.h", and
# the compiler finds it only from a library that links its area: each
# library's include root is a folder of its own in the build tree,
# ${CMAKE_BINARY_DIR}/include/<name>, holding its areas as links to their
# files, and its sources are compiled from there too, so that neither
# "<area>/...", <area/...> nor "../<area>/..." reaches an area it does not
# link. The root is made anew at each configuration (a new file in an area
# configures again); <name>_ROOT names it in the caller, for properties of
# single sources (${<name>_ROOT}/<area>/<file>.cpp). Libraries of one folder
# made this way are layered in the order they are made.
function(dorvane_area_library name)
  cmake_parse_arguments(ARG "" "" "AREAS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  set(sources)
  foreach(area IN LISTS ARG_AREAS)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*)
    foreach(file IN LISTS files)
      get_filename_component(folder ${root}/${file} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${root}/${file} SYMBOLIC)
      if(file MATCHES "\\.(cpp|c)$")
        list(APPEND sources ${root}/${file})
      endif()
    endforeach()
  endforeach()
  add_library(${name} ${DORVANE_LIBRARY_TYPE} ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  dorvane_link_closed(${name})
  dorvane_layered(${name})
  set(${name}_ROOT ${root} PARENT_SCOPE)
endfunction()

# dorvane_layered(<target>)
# Gives the target the next layer of its folder (an aggregate of the folder's
# libraries comes last).
function(dorvane_layered target)
  get_property(layered DIRECTORY PROPERTY DORVANE_LAYERED_TARGETS)
  list(APPEND layered ${target})
  set_property(DIRECTORY PROPERTY DORVANE_LAYERED_TARGETS ${layered})
endfunction()

# dorvane_quick_compile(<target>)
# Test code is compiled for quick builds (line tables, and -Og with GCC,
# -O0 with clang, whose -Og optimizes as -O1 does): optimizing the test
# bodies' assertion macros took half of a clean build, and half of the
# instrumented one, while the code under test keeps its build type's
# optimization in its own libraries.
function(dorvane_quick_compile target)
  target_compile_options(${target} PRIVATE $<IF:$<CXX_COMPILER_ID:Clang>,-O0,-Og> -g1)
endfunction()

# dorvane_test(<name> [RUNS_PROGRAM] SOURCES <files>... DEPS <targets>...)
# One GoogleTest executable registered with CTest, run from the source tree's
# tests folder so fixtures are found by relative path. Each test case is a
# CTest test of its own, unless DORVANE_TEST_PROGRAMS_WHOLE registers each
# program as one test: instrumented programs take over a second to start and
# to check for leaks at exit, which per case would be most of the run.
# RUNS_PROGRAM: the tests run the built program (a copy, program_copy.h); they
# need it built and come before the check that build/bin/ is left unchanged.
function(dorvane_test name)
  cmake_parse_arguments(ARG "RUNS_PROGRAM" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main dorvane_allocator)
  target_compile_definitions(${name} PRIVATE
    DORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" DORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  dorvane_quick_compile(${name})
  set(fixture)
  if(ARG_RUNS_PROGRAM)
    add_dependencies(${name} dorvane)
    set(fixture FIXTURES_REQUIRED program_folder)
  endif()
  if(DORVANE_TEST_PROGRAMS_WHOLE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 ${fixture})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES TIMEOUT 300 ${fixture})
  endif()
endfunction()

# dorvane_protobuf(<target> <file.proto>)
# Compiles a proto2 file for the lite runtime into the build tree and adds the
# generated source, its include folder and the runtime to the target.
function(dorvane_protobuf target proto)
  if(NOT TARGET PkgConfig::PROTOBUF_LITE)
    pkg_check_modules(PROTOBUF_LITE REQUIRED IMPORTED_TARGET protobuf-lite)
  endif()
  find_program(PROTOC_EXECUTABLE protoc REQUIRED)
  get_filename_component(name ${proto} NAME_WE)
  get_filename_component(folder ${proto} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_custom_command(
    OUTPUT ${out}/${name}.pb.cc ${out}/${name}.pb.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${PROTOC_EXECUTABLE} --cpp_out=${out} -I ${folder} ${proto}
    DEPENDS ${proto}
    COMMENT "Compiling ${name}.proto"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${name}.pb.cc)
  target_include_directories(${target} PUBLIC ${out})
  target_link_libraries(${target} PUBLIC PkgConfig::PROTOBUF_LITE)
endfunction()

# dorvane_check_layers(<folders>...)
# The folders are given from the lowest layer up; within a folder, the
# libraries made by dorvane_area_library are layered in the order they are
# made. Stops the configuration when a library target links a library of a
# later layer (dependencies run one way). Includes need no check here: a
# library sees only the include folders of what it links.
function(dorvane_check_layers)
  set(rank 0)
  set(checked)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(layered DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY DORVANE_LAYERED_TARGETS)
    foreach(target IN LISTS targets)
      list(FIND layered ${target} position)
      math(EXPR rank_${target} "${rank} * 1000 + ${position} + 1")
      set(folder_${target} ${folder})
      list(APPEND checked ${target})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  foreach(target IN LISTS checked)
    get_target_property(deps ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS deps interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(DEFINED rank_${dep} AND rank_${dep} GREATER rank_${target})
        message(FATAL_ERROR "${target} (${folder_${target}}) links ${dep} (${folder_${dep}}), a library of a layer above it")
      endif()
    endforeach()
  endforeach()
endfunction()
