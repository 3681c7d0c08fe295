# Writes OUT with GULPO_BUILD_ID: a hash of the game's code and sprites (not of the program around
# it), so two builds that play alike carry the same identifier and any change to the game a new one.
# Usage: cmake -DROOT=source-dir -DOUT=header -DVERSION=x.y -P BuildId.cmake
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/src/*.cpp" "${ROOT}/src/*.hpp" "${ROOT}/assets/sprites/*")
list(SORT files)
set(acc "")
foreach(f IN LISTS files)
  if(f MATCHES "^src/app/")
    continue()
  endif()
  file(SHA256 "${ROOT}/${f}" h)
  string(APPEND acc "${f} ${h}\n")
endforeach()
string(SHA256 id "${acc}")
string(SUBSTRING "${id}" 0 16 short)
file(WRITE "${OUT}.tmp" "#define GULPO_BUILD_ID \"gulpo-${VERSION}-${short}\"\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
