# Shared CMake helpers. Every deliverable globs its own sources, so adding a
# file never needs an edit of a shared list.

# The precompiled headers of the tests: one list for the book engine's tests
# and one for the application's, so every test program of a side reuses the
# same header (a header is built once per list and library under test).
set(LEAFWRIGHT_SDK_TEST_PCH <vector> <string> <memory> <gtest/gtest.h> <opencv2/core.hpp>)
set(LEAFWRIGHT_APP_TEST_PCH <QtCore> <QtWidgets> <gtest/gtest.h> <opencv2/core.hpp>)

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
    leafwright_add_test_program(${ARG_PREFIX}_${_d}_tests ${root}/${_d}
      LIBS ${ARG_LIBS} PCH ${ARG_PCH} LABELS ${ARG_PREFIX} ${_d})
  endforeach()
endfunction()

# leafwright_add_test_program(<target> <dir> LIBS <libs...> [PCH <headers...>]
#   [DEFINES <definitions...>] [DEPENDS <targets...>] [LABELS <labels...>] [SERIAL]
#   [TIMEOUT <seconds>])
# One GoogleTest program from the .cpp files of <dir>, its tests discovered
# when CTest runs; the folder above <dir> is on the include path. SERIAL
# keeps CTest from running anything beside its tests (tests that load the
# machine themselves and compare times). TIMEOUT (300 s unless given) is
# each test's deadline.
function(leafwright_add_test_program target dir)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "LIBS;PCH;DEFINES;DEPENDS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${target} ${_srcs})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  get_filename_component(_parent ${dir} DIRECTORY)
  target_include_directories(${target} PRIVATE ${_parent})
  target_compile_definitions(${target} PRIVATE
    LEAFWRIGHT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LEAFWRIGHT_BINARY_DIR="${CMAKE_BINARY_DIR}"
    LEAFWRIGHT_TEST_DIR="${dir}"
    ${ARG_DEFINES})
  if(ARG_PCH)
    leafwright_shared_test_pch(_provider PCH ${ARG_PCH} LIBS ${ARG_LIBS})
    target_precompile_headers(${target} REUSE_FROM ${_provider})
  endif()
  leafwright_test_batches(${target})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
  # The discovery script flattens the property list, so a list value keeps
  # its separators only when escaped.
  string(REPLACE ";" "\\;" _labels "${ARG_LABELS}")
  set(_serial FALSE)
  if(ARG_SERIAL)
    set(_serial TRUE)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               LABELS "${_labels}" RUN_SERIAL ${_serial})
endfunction()

# leafwright_test_batches(<target>)
# The files of a test program compile in batches of up to eight (a unity
# build): the files of a folder parse the same project headers and
# instantiate the same templates, and a batch does that once, which halves
# the compile of the tests. A batch is one translation unit: a file whose
# file-scope helpers share names with another file of its folder compiles on
# its own (leafwright_test_files_alone; the compiler says so when two such
# definitions meet), and so does a file that defines a macro, which would
# reach the files after it in its batch and their library headers.
function(leafwright_test_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A batch includes its files, so GCC takes a fixture in a file's anonymous
  # namespace for one declared in a header and warns on every test of it;
  # each file is still its own namespace scope as before.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(_srcs ${target} SOURCES)
  foreach(_s IN LISTS _srcs)
    if(_s MATCHES "\\.cpp$" AND EXISTS ${_s})
      file(STRINGS ${_s} _defines REGEX "^[ \t]*#[ \t]*define[ \t]")
      if(_defines)
        set_source_files_properties(${_s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# leafwright_test_files_alone(<root> <files...>)
# Test files (relative to <root>, the folder of test folders) that compile
# outside the batches because their file-scope helpers share names with
# another file of their folder. Called after leafwright_add_test_dirs: the
# property is set in the folder whose CMakeLists defines the program.
function(leafwright_test_files_alone root)
  foreach(_f IN LISTS ARGN)
    string(REGEX REPLACE "/.*" "" _area ${_f})
    if(EXISTS ${root}/${_area}/CMakeLists.txt)
      set(_scope ${root}/${_area})
    else()
      set(_scope ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    if(NOT EXISTS ${root}/${_f})
      message(FATAL_ERROR "leafwright_test_files_alone: no file ${root}/${_f}")
    endif()
    set_source_files_properties(${root}/${_f} DIRECTORY ${_scope}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# leafwright_shared_test_pch(<out-var> PCH <headers...> LIBS <libs...>)
# One precompiled header per distinct header list and library under test
# (the first of LIBS), shared by all test programs that ask for it: a header
# per program cost a compile of Qt or OpenCV and a few hundred MB each. The
# carrier is an executable so that its code-generation flags (-fPIE) are
# those of the test programs. It links only the library under test: the
# other libraries of a program add include folders that no precompiled
# header reads, and Qt's test library defines the folder of the calling
# CMakeLists, which would tie the header to one folder. A program may define
# more than the carrier (its folders, its model paths) as long as no
# precompiled header reads the name; -Winvalid-pch reports a header that is
# refused.
function(leafwright_shared_test_pch out)
  cmake_parse_arguments(ARG "" "" "PCH;LIBS" ${ARGN})
  list(GET ARG_LIBS 0 _lib)
  set(_key "${ARG_PCH}|${_lib}")
  string(MD5 _hash "${_key}")
  string(SUBSTRING ${_hash} 0 10 _hash)
  set(_provider leafwright_test_pch_${_hash})
  if(NOT TARGET ${_provider})
    set(_src ${CMAKE_BINARY_DIR}/${_provider}.cpp)
    if(NOT EXISTS ${_src})
      file(WRITE ${_src} "int main() { return 0; }\n")
    endif()
    add_executable(${_provider} EXCLUDE_FROM_ALL ${_src})
    target_link_libraries(${_provider} PRIVATE ${_lib} GTest::gtest GTest::gmock)
    target_precompile_headers(${_provider} PRIVATE ${ARG_PCH})
  endif()
  set(${out} ${_provider} PARENT_SCOPE)
endfunction()

# leafwright_generate_test_models(<target> SCRIPT <script.py> OUTPUT <folder>
#   STAMP <one file the script writes>)
# Runs a model-writing script with the system Python (which has onnx) at
# build time; tests depend on <target>.
function(leafwright_generate_test_models target)
  cmake_parse_arguments(ARG "" "SCRIPT;OUTPUT;STAMP" "" ${ARGN})
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}/${ARG_STAMP}
    COMMAND /usr/bin/python3 ${ARG_SCRIPT} ${ARG_OUTPUT}
    DEPENDS ${ARG_SCRIPT}
    COMMENT "Writing test models with ${ARG_SCRIPT}")
  add_custom_target(${target} DEPENDS ${ARG_OUTPUT}/${ARG_STAMP})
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

# leafwright_add_fuzz_target(<name> <source> LIBS <libs...> SEEDS <folder> RUNS <n>)
# A libFuzzer-style target built with the seeded mutation driver, run as a
# short CTest test (label "fuzz") over the seeds in <folder>.
function(leafwright_add_fuzz_target name source)
  cmake_parse_arguments(ARG "" "SEEDS;RUNS" "LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/cmake/fuzz/seeded_driver.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name} -runs=${ARG_RUNS} -seed=1 ${ARG_SEEDS})
  set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
