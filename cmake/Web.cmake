# The browser build (configured with emcmake): the libraries come from scripts/web-libs.sh, the
# clips from a native build (their renderer needs FluidSynth), and the output is the .wasm, its
# .js loader and one .data package next to the page of web/.
include_guard(GLOBAL)

set(GULPO_WEB_LIBS "" CACHE PATH "Folder printed by scripts/web-libs.sh")
set(GULPO_WEB_CLIPS "" CACHE PATH "Rendered clips of a native build (its build folder's clips/)")
set(GULPO_WEB_ATLAS "" CACHE PATH "Sprite pages of a native build (its build folder's atlas-web/)")
if(NOT EXISTS "${GULPO_WEB_LIBS}/.complete")
  message(FATAL_ERROR "GULPO_WEB_LIBS must name the folder scripts/web-libs.sh printed")
endif()
if(NOT EXISTS "${GULPO_WEB_ATLAS}/atlas.txt")
  message(FATAL_ERROR "GULPO_WEB_ATLAS must name the atlas-web/ folder of a native build")
endif()
if(NOT EXISTS "${GULPO_WEB_CLIPS}/MenuSong.ogg")
  message(FATAL_ERROR "GULPO_WEB_CLIPS must name the clips/ folder of a native build")
endif()

# Imported libraries whose headers are ordinary includes: Emscripten's own system folders hold
# SDL 1 headers of the same names, which must not win.
function(_gulpo_web_lib target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${GULPO_WEB_LIBS}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${GULPO_WEB_LIBS}/include/SDL2;${GULPO_WEB_LIBS}/include"
    IMPORTED_NO_SYSTEM TRUE)
  if(ARGN)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
  endif()
endfunction()
_gulpo_web_lib(SDL2::SDL2 libSDL2.a)
_gulpo_web_lib(gulpo_web_freetype libfreetype.a)
_gulpo_web_lib(SDL2_image::SDL2_image libSDL2_image.a SDL2::SDL2)
_gulpo_web_lib(SDL2_ttf::SDL2_ttf libSDL2_ttf.a SDL2::SDL2 gulpo_web_freetype)
_gulpo_web_lib(SQLite::SQLite3 libsqlite3.a)
_gulpo_web_lib(box2d::box2d libbox2d.a)
_gulpo_web_lib(gulpo_web_ogg libogg.a)
_gulpo_web_lib(gulpo_web_vorbis libvorbis.a gulpo_web_ogg)
_gulpo_web_lib(PkgConfig::VORBISFILE libvorbisfile.a gulpo_web_vorbis)
# Emscripten's OpenAL on Web Audio (its FindOpenAL module breaks <emscripten.h>).
add_library(OpenAL::OpenAL INTERFACE IMPORTED GLOBAL)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")

# nlohmann-json is headers only: the leaderboard client reads the service's answers with it in
# both builds. Only its own folder is put on the path (the machine's /usr/include must not be).
find_path(GULPO_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH
          DOC "Debian package nlohmann-json3-dev")
if(NOT GULPO_NLOHMANN_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian package nlohmann-json3-dev)")
endif()
set(_nlohmann "${CMAKE_BINARY_DIR}/nlohmann-include")
file(MAKE_DIRECTORY "${_nlohmann}")
file(CREATE_LINK "${GULPO_NLOHMANN_INCLUDE}/nlohmann" "${_nlohmann}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_nlohmann}")

set(GULPO_CLIPS_DIR "/clips")
# The game's C++ reports programming faults as exceptions, caught at the edge of every hook.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# What the page downloads: the art, the clips and the two fonts, at the paths the game reads.
set(GULPO_WEB_FONTS
  /usr/share/fonts/opentype/dosis/Dosis-ExtraBold.otf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)

function(gulpo_web_executable target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  set(_pack
    "--preload-file=${CMAKE_SOURCE_DIR}/assets/sprites@/assets/sprites"
    "--preload-file=${GULPO_WEB_CLIPS}@/clips")
  foreach(_font IN LISTS GULPO_WEB_FONTS)
    list(APPEND _pack "--preload-file=${_font}@${_font}")
  endforeach()
  target_link_options(${target} PRIVATE
    ${_pack}
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    # node: the same game runs headless scripts under Node.js, for the comparison with the native build.
    -sENVIRONMENT=web,worker,node
    -sEXIT_RUNTIME=0
    # The leaderboard's fetch answers come back through the last four.
    -sEXPORTED_FUNCTIONS=_main,_gulpo_command,_gulpo_stats,_malloc,_free,_gulpo_fetch_answer,_gulpo_network_changed,_gulpo_back,_gulpo_upright
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,IDBFS,addRunDependency,removeRunDependency
    -lidbfs.js
    -lnodefs.js
    "--pre-js=${CMAKE_SOURCE_DIR}/web/node-data.js"
    -lopenal)
  # Relink when the packed files change.
  file(GLOB_RECURSE _art CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/sprites/*")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_art} "${CMAKE_SOURCE_DIR}/web/node-data.js")
endfunction()

# build/web/site: the page, the game, its icons and the offline copy, ready to serve.
find_program(GULPO_RSVG_CONVERT rsvg-convert REQUIRED DOC "Debian package librsvg2-bin")
function(gulpo_web_site target)
  set(_web "${CMAKE_SOURCE_DIR}/web")
  set(_out "${CMAKE_BINARY_DIR}/site")
  add_custom_command(
    OUTPUT "${_out}/sw.js"
    COMMAND "${CMAKE_COMMAND}" -DWEB=${_web} -DBIN=$<TARGET_FILE_DIR:${target}> -DOUT=${_out}
            -DSPRITE=${CMAKE_SOURCE_DIR}/assets/sprites/GulpoSprite.svg -DRSVG=${GULPO_RSVG_CONVERT}
            -DATLAS=${GULPO_WEB_ATLAS} -P "${_web}/Site.cmake"
    DEPENDS ${target} "${GULPO_WEB_ATLAS}/atlas.txt" "${_web}/Site.cmake" "${_web}/index.html" "${_web}/gulpo-page.js"
            "${_web}/manifest.webmanifest" "${_web}/sw.js.in" "${CMAKE_SOURCE_DIR}/assets/sprites/GulpoSprite.svg"
    COMMENT "Putting the web site together in ${_out}"
    VERBATIM)
  add_custom_target(gulpo_site ALL DEPENDS "${_out}/sw.js")
endfunction()
