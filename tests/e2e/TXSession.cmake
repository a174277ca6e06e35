# The private X server with a readable frame buffer, shared by the end-to-end
# tests and the flash benchmark.
include_guard(GLOBAL)

add_library(tarvenau_xsession STATIC ${CMAKE_CURRENT_LIST_DIR}/TXSession.cpp)
target_link_libraries(tarvenau_xsession PUBLIC Qt6::Core)
target_include_directories(tarvenau_xsession PUBLIC ${CMAKE_CURRENT_LIST_DIR})
