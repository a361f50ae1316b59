# The include edges of src/ against the layer order in cmake/layers.txt, and
# the check's own proof that it refuses a wrong include.
add_test(NAME layers.order COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/check-layers.py --root ${CMAKE_SOURCE_DIR})
add_test(NAME layers.selftest COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/check-layers.py --self-test)
