# The game core's unit tests that make sense in WebAssembly, built with emcc
# and run under node (tests/web/wasm-gtests.js runs each test in a process of
# its own, as gtest_discover_tests does natively). Those that start the
# native program, crash a child process or need a second user stay native.
set(gtest_src /usr/src/googletest/googletest)
add_library(pfand_wasm_gtest STATIC ${gtest_src}/src/gtest-all.cc ${gtest_src}/src/gtest_main.cc)
target_include_directories(pfand_wasm_gtest SYSTEM PUBLIC ${gtest_src}/include PRIVATE ${gtest_src})
target_compile_definitions(pfand_wasm_gtest PUBLIC GTEST_HAS_PTHREAD=0)
target_compile_options(pfand_wasm_gtest PRIVATE -w)

set(wasm_test_dir "${CMAKE_BINARY_DIR}/wasm-tests")
# The game's own rules, whole folders; of the save files and the save and
# load, the tests of the formats, the cipher, the store and the game's save
# (not those of Linux's file system calls, crashed children, the save tool or
# OpenSSL, which stay native).
set(wasm_test_folders core economy bank items persistence savegame)
set(wasm_native_only restart_test.cpp)
set(wasm_persistence_tests json_reader_test.cpp json_writer_test.cpp key_pool_test.cpp rijndael256_test.cpp
  rijndael256_reference.cpp save_store_test.cpp save_store_report_test.cpp save_vectors_test.cpp)
set(wasm_savegame_tests save_and_load_test.cpp)
foreach(folder IN LISTS wasm_test_folders)
  if(DEFINED wasm_${folder}_tests)
    list(TRANSFORM wasm_${folder}_tests PREPEND "${CMAKE_SOURCE_DIR}/tests/${folder}/" OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    foreach(skip IN LISTS wasm_native_only)
      list(FILTER sources EXCLUDE REGEX "/${skip}$")
    endforeach()
  endif()
  add_executable(pfand_${folder}_wasm_tests ${sources})
  target_include_directories(pfand_${folder}_wasm_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(pfand_${folder}_wasm_tests PRIVATE pfand_game pfand_wasm_gtest)
  target_compile_definitions(pfand_${folder}_wasm_tests PRIVATE PFAND_TEST_ASSETS_DIR="${PFAND_ASSETS_DIR}"
    PFAND_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data" PFAND_BINARY="")
  set_target_properties(pfand_${folder}_wasm_tests PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${wasm_test_dir}")
  # The machine's own files (the tests' temporary folders), as a native program sees them.
  target_link_options(pfand_${folder}_wasm_tests PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=1)
endforeach()
