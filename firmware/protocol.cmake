# The board's protocol on the host, from the sketch's own files: the line's bytes and rate alone
# (the meters' core needs nothing else of the board), and the firmware's plain-C++ protocol
# logic, the one definition the simulated boards and the tests answer with.
set(protocol_sketch_dir ${CMAKE_CURRENT_LIST_DIR}/voltmeter_board)

add_library(line_protocol INTERFACE)

add_library(board_protocol STATIC ${protocol_sketch_dir}/board_protocol.cpp)
target_link_libraries(board_protocol PUBLIC line_protocol)
