# What the tests and the flash benchmark need of RealtimeKit: a private D-Bus
# daemon, the real service on it (TRealtimeKitSession) and a stand-in service
# that records what it is asked.
include_guard(GLOBAL)

find_package(Qt6 REQUIRED COMPONENTS DBus)

add_library(tarvenau_realtimekit_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/TPrivateBus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TRealtimeKitSession.cpp)
target_link_libraries(tarvenau_realtimekit_support PUBLIC Qt6::Core PRIVATE Qt6::DBus)
target_include_directories(tarvenau_realtimekit_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(realtimekit_standin ${CMAKE_CURRENT_LIST_DIR}/realtimekit_standin.cpp)
target_link_libraries(realtimekit_standin PRIVATE Qt6::DBus)
