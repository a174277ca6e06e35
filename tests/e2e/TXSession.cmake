# The private X server with a readable frame buffer, and sway inside one as a
# compositing desktop; shared by the end-to-end tests and the benchmarks.
include_guard(GLOBAL)

add_library(tarvenau_xsession STATIC ${CMAKE_CURRENT_LIST_DIR}/TXSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TSwaySession.cpp)
target_link_libraries(tarvenau_xsession PUBLIC Qt6::Core)
target_include_directories(tarvenau_xsession PUBLIC ${CMAKE_CURRENT_LIST_DIR})
