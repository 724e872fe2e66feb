# Shared CMake helpers. Every deliverable globs its own sources, so adding a
# file never needs an edit of a shared list.

# leafwright_add_test_dirs(<root> PREFIX <name> LIBS <libs...> [PCH <headers...>])
# Each sub-folder of <root> that holds .cpp files becomes one GoogleTest
# program <name>_<folder>_tests; a sub-folder with its own CMakeLists.txt is
# added as it is instead (for tests that generate fixtures or need more).
function(leafwright_add_test_dirs root)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBS;PCH" ${ARGN})
  file(GLOB _dirs LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(_d IN LISTS _dirs)
    if(NOT IS_DIRECTORY ${root}/${_d})
      continue()
    endif()
    if(EXISTS ${root}/${_d}/CMakeLists.txt)
      add_subdirectory(${root}/${_d})
      continue()
    endif()
    file(GLOB _srcs CONFIGURE_DEPENDS ${root}/${_d}/*.cpp)
    if(NOT _srcs)
      continue()
    endif()
    set(_t ${ARG_PREFIX}_${_d}_tests)
    add_executable(${_t} ${_srcs})
    target_link_libraries(${_t} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${_t} PRIVATE ${root})
    target_compile_definitions(${_t} PRIVATE
      LEAFWRIGHT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      LEAFWRIGHT_BINARY_DIR="${CMAKE_BINARY_DIR}"
      LEAFWRIGHT_TEST_DIR="${root}/${_d}")
    if(ARG_PCH)
      target_precompile_headers(${_t} PRIVATE ${ARG_PCH})
    endif()
    gtest_discover_tests(${_t}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS "${ARG_PREFIX};${_d}"
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# leafwright_add_benchmarks(<dir> LIBS <libs...>): one program per .cpp file,
# named bench_<file>, built into <build>/bench for scripts/bench to run.
function(leafwright_add_benchmarks dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(_s IN LISTS _srcs)
    get_filename_component(_n ${_s} NAME_WE)
    add_executable(bench_${_n} ${_s})
    target_link_libraries(bench_${_n} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(bench_${_n} PRIVATE LEAFWRIGHT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set_target_properties(bench_${_n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()
