# Libraries are static; the instrumented trees (cmake/Sanitize.cmake) make
# them shared.
set(DORVANE_LIBRARY_TYPE STATIC)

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
endfunction()

# dorvane_quick_compile(<target>)
# Test code is compiled for quick builds (-Og, line tables): optimizing the
# test bodies' assertion macros took half of a clean build, while the code
# under test keeps its build type's optimization in its own libraries.
function(dorvane_quick_compile target)
  target_compile_options(${target} PRIVATE -Og -g1)
endfunction()

# dorvane_test(<name> SOURCES <files>... DEPS <targets>...)
# One GoogleTest executable registered with CTest, run from the source tree's
# tests folder so fixtures are found by relative path.
function(dorvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    DORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" DORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  dorvane_quick_compile(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES TIMEOUT 300)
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
# The folders are given from the lowest layer up. Stops the configuration when
# a library target links a library of a later folder: dependencies run one
# way, and a layer reaches no header above it.
function(dorvane_check_layers)
  set(rank 0)
  set(checked)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      set(rank_${target} ${rank})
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
