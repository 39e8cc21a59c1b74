# dorvane_library(<name> [RECURSE] [DEPS <targets>...])
# One static library from the .cpp files of the current folder (and its
# subfolders with RECURSE); the folder is the public include root.
function(dorvane_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;EXCLUDE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
