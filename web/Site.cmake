# Puts the browser build's files together into one folder a web server can serve as it is:
#   cmake -DWEB=<web/> -DBIN=<folder of gulpo.js> -DOUT=<site folder> -DSPRITE=<svg> -DRSVG=<rsvg-convert>
#         -DATLAS=<sprite pages> -P Site.cmake
foreach(_v WEB BIN OUT SPRITE RSVG ATLAS)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "Site.cmake needs -D${_v}=")
  endif()
endforeach()

file(MAKE_DIRECTORY "${OUT}")
foreach(_f index.html gulpo-page.js manifest.webmanifest)
  configure_file("${WEB}/${_f}" "${OUT}/${_f}" COPYONLY)
endforeach()
foreach(_f gulpo.js gulpo.wasm gulpo.data)
  configure_file("${BIN}/${_f}" "${OUT}/${_f}" COPYONLY)
endforeach()
# The sprite pages: the index and its PNG pages (pages of an older build removed).
file(GLOB _old "${OUT}/atlas-*.png")
if(_old)
  file(REMOVE ${_old})
endif()
file(STRINGS "${ATLAS}/atlas.txt" _pages REGEX "^page ")
list(LENGTH _pages _page_count)
set(_atlas_files atlas.txt)
if(_page_count GREATER 0)
  math(EXPR _last "${_page_count} - 1")
  foreach(_i RANGE ${_last})
    list(APPEND _atlas_files "atlas-${_i}.png")
  endforeach()
endif()
foreach(_f IN LISTS _atlas_files)
  configure_file("${ATLAS}/${_f}" "${OUT}/${_f}" COPYONLY)
endforeach()

# The leaderboard's address for the page, the host's to set (kept when the site is built again);
# none by default, and the game then uses the one its saves keep.
if(NOT EXISTS "${OUT}/leaderboard.json")
  file(WRITE "${OUT}/leaderboard.json" "{\"url\": \"\"}\n")
endif()

# The icon: Gulpo himself on the evening sky of the game, on a square.
file(READ "${SPRITE}" _sprite)
string(REGEX REPLACE "^.*<svg[^>]*viewBox=\"([^\"]*)\"[^>]*>" "" _body "${_sprite}")
string(REGEX MATCH "viewBox=\"([^\"]*)\"" _vb "${_sprite}")
set(_viewbox "${CMAKE_MATCH_1}")
string(REGEX REPLACE "</svg>[ \t\r\n]*$" "" _body "${_body}")
file(WRITE "${OUT}/icon.svg"
  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
  "<linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#3d2f6b\"/>"
  "<stop offset=\"0.6\" stop-color=\"#8a4f8e\"/><stop offset=\"1\" stop-color=\"#e6798a\"/></linearGradient>\n"
  "<rect width=\"512\" height=\"512\" rx=\"96\" fill=\"url(#sky)\"/>\n"
  "<svg x=\"36\" y=\"96\" width=\"440\" height=\"320\" viewBox=\"${_viewbox}\">${_body}</svg>\n</svg>\n")
# The maskable one: the sky to every edge and Gulpo inside the middle circle a launcher may cut to.
file(WRITE "${OUT}/icon-maskable.svg"
  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
  "<linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#3d2f6b\"/>"
  "<stop offset=\"0.6\" stop-color=\"#8a4f8e\"/><stop offset=\"1\" stop-color=\"#e6798a\"/></linearGradient>\n"
  "<rect width=\"512\" height=\"512\" fill=\"url(#sky)\"/>\n"
  "<svg x=\"106\" y=\"147\" width=\"300\" height=\"218\" viewBox=\"${_viewbox}\">${_body}</svg>\n</svg>\n")
execute_process(COMMAND "${RSVG}" -w 512 -h 512 -o "${OUT}/icon-maskable-512.png" "${OUT}/icon-maskable.svg"
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "rsvg-convert could not draw the maskable icon")
endif()
foreach(_size 192 512)
  execute_process(COMMAND "${RSVG}" -w ${_size} -h ${_size} -o "${OUT}/icon-${_size}.png" "${OUT}/icon.svg"
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not draw the ${_size} px icon")
  endif()
endforeach()

# The offline copy: every file, under a name made from their contents.
set(_files index.html gulpo-page.js manifest.webmanifest gulpo.js gulpo.wasm gulpo.data icon-192.png icon-512.png
           icon-maskable-512.png
           ${_atlas_files})
set(_hashes "")
set(_list "'./'")
foreach(_f IN LISTS _files)
  file(SHA256 "${OUT}/${_f}" _h)
  string(APPEND _hashes "${_h}")
  string(APPEND _list ", '${_f}'")
endforeach()
string(SHA256 _version "${_hashes}")
string(SUBSTRING "${_version}" 0 16 GULPO_SITE_VERSION)
set(GULPO_SITE_FILES "${_list}")
configure_file("${WEB}/sw.js.in" "${OUT}/sw.js" @ONLY)
file(WRITE "${OUT}/version.txt" "${GULPO_SITE_VERSION}\n")
