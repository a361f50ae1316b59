# Conformance of the Oracle test server (tools/oracle-test-server): the same
# scenario driven by Oracle's own thin drivers, python-oracledb and
# node-oracledb, once plain and once with the switches that imitate harder
# servers. A scenario whose driver is missing reports itself as skipped.
set(_ora_runner ${CMAKE_SOURCE_DIR}/tools/oracle-test-server/conformance/run_scenario.py)
set(_ora_cases
  "python|"
  "python_compressed|--compress-rows;--extra-messages"
  "node|"
  "node_compressed|--compress-rows;--extra-messages"
  "node_split|--split-packets;--compress-rows;--extra-messages")
foreach(_case ${_ora_cases})
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(LENGTH _parts _n)
  set(_switches "")
  if(_n GREATER 1)
    list(SUBLIST _parts 1 -1 _switches)
  endif()
  string(REGEX REPLACE "_.*" "" _driver "${_name}")
  add_test(NAME oracle_server.${_name}
    COMMAND /usr/bin/python3 ${_ora_runner} ${_driver} ${_switches})
  set_tests_properties(oracle_server.${_name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
