# The browser build's libraries, built with emcc from Debian's source packages by
# scripts/web-libs (kept in a cache outside the build tree), as the targets the
# native build gets from find_package.
if(NOT PFAND_WEB_LIBS)
  execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-libs" OUTPUT_VARIABLE web_libs
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE web_libs_status)
  if(NOT web_libs_status EQUAL 0 OR NOT EXISTS "${web_libs}/versions.txt")
    message(FATAL_ERROR "scripts/web-libs could not build the browser's libraries")
  endif()
  set(PFAND_WEB_LIBS "${web_libs}" CACHE PATH "Prefix of the emcc-built libraries (scripts/web-libs)")
endif()
message(STATUS "Browser libraries: ${PFAND_WEB_LIBS}")

# Header-only, from Debian's nlohmann-json3-dev: only its own folder is put on
# the include path, never the host's /usr/include with its C library.
set(web_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${web_host_headers}")
file(CREATE_LINK /usr/include/nlohmann "${web_host_headers}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${web_host_headers}")

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${PFAND_WEB_LIBS}/lib/libsqlite3.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${PFAND_WEB_LIBS}/include")
# One thread: the game's threads fall back to the calling thread (see key_pool.h).
add_library(Threads::Threads INTERFACE IMPORTED)

foreach(lib SDL2 SDL2_image SDL2_mixer imgui sodium)
  add_library(web::${lib} STATIC IMPORTED)
  set_target_properties(web::${lib} PROPERTIES IMPORTED_LOCATION "${PFAND_WEB_LIBS}/lib/lib${lib}.a")
endforeach()
set_target_properties(web::sodium PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${PFAND_WEB_LIBS}/include")
set_target_properties(web::SDL2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                      "${PFAND_WEB_LIBS}/include;${PFAND_WEB_LIBS}/include/SDL2")

# The game catches exceptions, which emcc ignores unless asked at every compile and link.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# None of emscripten's own SDL (its SDL 1 headers would come first on the path).
add_compile_options(-sUSE_SDL=0)
add_link_options(-sUSE_SDL=0)
# EM_ASM's $0 arguments are emscripten's syntax, not a slip.
add_compile_options(-Wno-dollar-in-identifier-extension)
