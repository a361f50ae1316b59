# Statements of the Oracle dialect helper (hostile names and values, MERGE,
# row limits, column expressions) run on the Oracle test server through
# python-oracledb.
add_test(NAME dbhelper.oracle_statements
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/engine/dbhelper_oracle.py $<TARGET_FILE:test_engine> ${CMAKE_SOURCE_DIR})
set_tests_properties(dbhelper.oracle_statements PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
