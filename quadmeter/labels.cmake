# The styled labels of the four-channel window, in a library of their own so that their tests
# need not build the window.
include_guard(GLOBAL)
add_library(quadmeter_labels STATIC
    ${CMAKE_CURRENT_LIST_DIR}/label_placement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vrlabel.cpp
)
target_include_directories(quadmeter_labels PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quadmeter_labels PUBLIC Qt6::Widgets)
