# Every date layout of the detector, prepared by the date parser, read by the
# Oracle test server through the bind expression the parser builds, with
# python-oracledb as the client.
add_test(NAME date_masks.read_by_oracle_server
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/db/date_masks_oracle.py $<TARGET_FILE:test_db> ${CMAKE_SOURCE_DIR})
set_tests_properties(date_masks.read_by_oracle_server PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
