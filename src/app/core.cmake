# The application core that every subsystem may use: logging, the class
# registry, INI access, settings and global stores. The units listed in
# BM_APP_TOP_UNITS sit on top of all subsystems and form bm_app instead.
set(BM_APP_TOP_UNITS
  main UApp UConvertApp UDBConvertApp UDEViDI UBrindlemoor
  UDBObjectFactory UDBConvertObjectFactory
  UDBFDBClassInit UDBFConvertClassInit UOracleDBClassInit UOracleConvertClassInit
  UCmdLineProcessor UDBConvertCmdLineProcessor UConvertSessionCmdHandler)
file(GLOB _core_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
set(BM_APP_TOP_SRCS "")
foreach(u ${BM_APP_TOP_UNITS})
  set(_f ${CMAKE_SOURCE_DIR}/src/app/${u}.cpp)
  list(REMOVE_ITEM _core_srcs ${_f})
  if(EXISTS ${_f})
    list(APPEND BM_APP_TOP_SRCS ${_f})
  endif()
endforeach()
add_library(bm_core STATIC ${_core_srcs})
target_include_directories(bm_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(bm_core PUBLIC bm_platform Threads::Threads)
