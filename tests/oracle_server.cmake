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

# Counting executions with bind rows, for measuring rows per round trip.
bm_oracle_server_scenario(python_call_stats python:stats:${CMAKE_CURRENT_BINARY_DIR}/call-stats.txt
  --call-stats ${CMAKE_CURRENT_BINARY_DIR}/call-stats.txt)

add_test(NAME oracle_server.units
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/oracle-test-server/tests/test_units.py)

add_test(NAME oracle_server.durability
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/oracle-test-server/conformance/durability_python.py)
set_tests_properties(oracle_server.durability PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# A BREAK during a (deliberately slow) call ends it with ORA-01013.
bm_oracle_server_scenario(python_cancel python:cancel --delay-ms 600)
bm_oracle_server_scenario(node_cancel node:cancel --delay-ms 600)

# Break handling of servers without out-of-band breaks: several RESET markers
# before the error. node-oracledb 6.10 takes a second RESET marker for data
# (NJS-103), so only python covers more than one.
bm_oracle_server_scenario(python_cancel_resets2 python:cancel --delay-ms 600 --reset-markers 2)
bm_oracle_server_scenario(python_cancel_resets3 python:cancel --delay-ms 600 --reset-markers 3)

# Listener REDIRECT and RESEND forms. python-oracledb 1.2.1 follows only the
# form with the text in a DATA packet after the REDIRECT, "address NUL connect
# data"; node follows all four.
bm_oracle_server_scenario(python_redirect_data python:connect --redirect data)
bm_oracle_server_scenario(python_redirect_second python:connect --redirect data --redirect-listener)
bm_oracle_server_scenario(node_redirect_data node:connect --redirect data)
bm_oracle_server_scenario(node_redirect_inline node:connect --redirect inline)
bm_oracle_server_scenario(node_redirect_address node:connect --redirect address)
bm_oracle_server_scenario(node_redirect_address_inline node:connect --redirect address-inline)
bm_oracle_server_scenario(node_redirect_second node:connect --redirect inline --redirect-listener)
bm_oracle_server_scenario(python_resend python:connect --resend 1)
bm_oracle_server_scenario(python_resend3 python:connect --resend 3)
bm_oracle_server_scenario(node_resend node:connect --resend 1)
bm_oracle_server_scenario(node_resend3 node:connect --resend 3)

# TCPS with a required client certificate (throwaway certificates made with
# openssl at test time), plain and with RESENDs that ask for a new TLS
# handshake.
bm_oracle_server_scenario(python_tls python:connect --tls-test-certs)
bm_oracle_server_scenario(node_tls node:connect --tls-test-certs)
bm_oracle_server_scenario(python_tls_resend python:connect --tls-test-certs --resend-tls --resend 2)
bm_oracle_server_scenario(node_tls_resend node:connect --tls-test-certs --resend-tls --resend 2)
bm_oracle_server_scenario(python_tls_redirect python:connect --tls-test-certs --redirect data)
bm_oracle_server_scenario(node_tls_redirect node:connect --tls-test-certs --redirect inline --redirect-listener)

# LOB columns read through locators: by default the first execute of a query
# with LOB columns carries no rows and the locators come with the fetches;
# with --lob-locators they come with the first execute already.
bm_oracle_server_scenario(python_lob python:lob)
bm_oracle_server_scenario(node_lob node:lob)
bm_oracle_server_scenario(python_lob_locators python:lob --lob-locators)
bm_oracle_server_scenario(node_lob_locators node:lob --lob-locators)

# LONG binds: LONG binds last (ORA-24816), LONG into VARCHAR2 (ORA-01461).
bm_oracle_server_scenario(python_long_binds python:long)
bm_oracle_server_scenario(node_long_binds node:long)

# Warnings: node reports both; python-oracledb 1.2.1 cannot read a warning's
# text (fixed in 1.3.1) and must fail the way it failed against real servers.
bm_oracle_server_scenario(node_warnings node:connect:warnings --logon-warning --execute-warning)
bm_oracle_server_scenario(python_logon_warning python:connect:warning-unreadable --logon-warning)

# A session that stops answering: after two calls, or in the middle of a fetch.
bm_oracle_server_scenario(python_stall_after python:stall --stall-after 2)
bm_oracle_server_scenario(python_stall_fetch python:stall --stall-fetch)
bm_oracle_server_scenario(node_stall_after node:stall --stall-after 2)
bm_oracle_server_scenario(node_stall_fetch node:stall --stall-fetch)
