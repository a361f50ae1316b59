# Fuzz targets with the project's own mutation driver (tests/fuzz/FuzzDriver.cpp).
# Each runs in CTest over its seed corpus (tests/fuzz/corpus/<target>) and a
# fixed number of mutated inputs from a fixed seed, so a run is reproducible.
# BM_FUZZ_RUNS scales the count for a longer local run, e.g.
#   build/tests/fuzz_dbf_table --seed 7 --runs 1000000 tests/fuzz/corpus/dbf_table
set(BM_FUZZ_SEED 20261213 CACHE STRING "Seed of the fuzz runs in CTest")
set(_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
add_library(bm_fuzzdriver OBJECT ${_fuzz_dir}/FuzzDriver.cpp ${_fuzz_dir}/FuzzSupport.cpp)

# bm_fuzz_target(name source runs libraries... [NOCI])
function(bm_fuzz_target name source runs)
  cmake_parse_arguments(ARG "NOCI" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${_fuzz_dir}/${source} $<TARGET_OBJECTS:bm_fuzzdriver>)
  target_include_directories(fuzz_${name} PRIVATE ${_fuzz_dir})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  if(NOT ARG_NOCI)
    add_test(NAME fuzz.${name}
             COMMAND fuzz_${name} --seed ${BM_FUZZ_SEED} --runs ${runs} ${_fuzz_dir}/corpus/${name}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
  endif()
endfunction()

bm_fuzz_target(dbf_table FuzzDBFTable.cpp 10000 DEPS bm_dbf)
bm_fuzz_target(dbf_memo FuzzDBFMemo.cpp 8000 DEPS bm_dbf)
bm_fuzz_target(ini_file FuzzIniFile.cpp 8000 DEPS bm_platform)
bm_fuzz_target(tns_names FuzzTnsNames.cpp 15000 DEPS bm_oracle)
bm_fuzz_target(ora_reader FuzzOraReader.cpp 15000 DEPS bm_oracle)
