# Puts the browser build's files together into one folder a web server can serve as it is:
#   cmake -DWEB=<web/> -DBIN=<folder of gulpo.js> -DOUT=<site folder> -DSPRITE=<svg> -DRSVG=<rsvg-convert> -P Site.cmake
foreach(_v WEB BIN OUT SPRITE RSVG)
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
foreach(_size 192 512)
  execute_process(COMMAND "${RSVG}" -w ${_size} -h ${_size} -o "${OUT}/icon-${_size}.png" "${OUT}/icon.svg"
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not draw the ${_size} px icon")
  endif()
endforeach()

# The offline copy: every file, under a name made from their contents.
set(_files index.html gulpo-page.js manifest.webmanifest gulpo.js gulpo.wasm gulpo.data icon-192.png icon-512.png)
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
