# Every table of the shared sample folder through the program into the Oracle
# test server, table by table and folder by folder, compared with a reading of
# the file bytes (tests/app/all_samples.py). Skipped when the shared folder,
# python3-oracledb or the server is not there; the report of the last run is
# left in the build folder.
add_test(NAME program.all_samples_arrive_whole
  COMMAND ${CMAKE_COMMAND} -E env HOME=${CMAKE_BINARY_DIR}/test-home
          XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config
          /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/app/all_samples.py $<TARGET_FILE:brindlemoor> ${BM_SHARED_DIR}
          ${CMAKE_BINARY_DIR}/all_samples_report.txt)
set_tests_properties(program.all_samples_arrive_whole PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1500)
