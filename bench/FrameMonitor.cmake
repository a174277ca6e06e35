# What the benchmarks on screen and the end-to-end tests share to watch the real
# program: the program run with its settings, keys through XTEST, the probe of
# the word's pixels, the simulated monitor on the X server's Present clock, and
# the machine's load.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
include(${PROJECT_SOURCE_DIR}/tests/e2e/TXSession.cmake)
include(${PROJECT_SOURCE_DIR}/tests/realtimekit/RealtimeKit.cmake)

pkg_check_modules(XCB_PRESENT IMPORTED_TARGET xcb xcb-xtest xcb-present)
if(XCB_PRESENT_FOUND)
    set(bench ${CMAKE_CURRENT_LIST_DIR})
    add_library(tarvenau_frame_monitor STATIC
        ${bench}/flash/TBenchMachine.cpp
        ${bench}/flash/TCpuLoad.cpp
        ${bench}/flash/TFlashProbe.cpp
        ${bench}/flash/TFlashSeries.cpp
        ${bench}/flash/TKeySender.cpp
        ${bench}/flash/TOtherLoad.cpp
        ${bench}/flash/TProgramRun.cpp
        ${bench}/frames/TFrameMonitor.cpp
        ${bench}/frames/TFrameSeries.cpp
        ${bench}/frames/TPresentClock.cpp
    )
    target_include_directories(tarvenau_frame_monitor PUBLIC ${bench}/flash ${bench}/frames)
    target_link_libraries(tarvenau_frame_monitor PUBLIC tarvenau_xsession
        tarvenau_realtimekit_support PkgConfig::XCB_PRESENT)
    unset(bench)
else()
    message(STATUS "The simulated monitor is left out: xcb-present or xcb-xtest is missing "
                   "(./run.sh installs them)")
endif()
