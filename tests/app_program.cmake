# The program itself: any argument runs the command line without a display;
# no argument opens the window (under a virtual display here).
add_test(NAME program.command_line_needs_no_display
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          HOME=${CMAKE_BINARY_DIR}/test-home XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config
          /bin/sh -c "$<TARGET_FILE:brindlemoor> unknown_argument; test $? -eq 2")
add_test(NAME program.version COMMAND $<TARGET_FILE:brindlemoor> --version)
set_tests_properties(program.version PROPERTIES PASS_REGULAR_EXPRESSION "^brindlemoor [0-9]+\\.[0-9]+\\.[0-9]+")
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME program.window_opens_and_closes
    COMMAND ${XVFB_RUN} -a ${CMAKE_COMMAND} -E env BRINDLEMOOR_QUIT_AFTER_MS=1000
            HOME=${CMAKE_BINARY_DIR}/test-home XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config
            XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/run
            $<TARGET_FILE:brindlemoor>)
  set_tests_properties(program.window_opens_and_closes PROPERTIES TIMEOUT 60)
endif()
