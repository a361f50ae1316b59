# Conformance of the Oracle test server (tools/oracle-test-server): the same
# scenario driven by Oracle's own thin drivers, python-oracledb and
# node-oracledb, once plain and once with the switches that imitate harder
# servers. A scenario whose driver is missing reports itself as skipped.
set(_ora_runner ${CMAKE_SOURCE_DIR}/tools/oracle-test-server/conformance/run_scenario.py)

function(bm_oracle_server_scenario name driver)
  add_test(NAME oracle_server.${name} COMMAND /usr/bin/python3 ${_ora_runner} ${driver} ${ARGN})
  set_tests_properties(oracle_server.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()

bm_oracle_server_scenario(python python)
bm_oracle_server_scenario(python_compressed python --compress-rows --extra-messages)
bm_oracle_server_scenario(node node)
bm_oracle_server_scenario(node_compressed node --compress-rows --extra-messages)
# python-oracledb 1.2.1 cannot read texts cut across packets, so only node
# covers arbitrary packet splits (every response after the ACCEPT).
bm_oracle_server_scenario(node_split node --split-all --compress-rows --extra-messages)

add_test(NAME oracle_server.units
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/oracle-test-server/tests/test_units.py)

add_test(NAME oracle_server.durability
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/oracle-test-server/conformance/durability_python.py)
set_tests_properties(oracle_server.durability PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# A BREAK during a (deliberately slow) call ends it with ORA-01013.
bm_oracle_server_scenario(python_cancel python:cancel --delay-ms 600)
bm_oracle_server_scenario(node_cancel node:cancel --delay-ms 600)
