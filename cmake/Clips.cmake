# Music, effects and curses: rendered at build time from assets/audio into ${GULPO_CLIPS_DIR}.
# Each score (.score) becomes one Ogg clip via gulpo-cliprender; each curse (.say) is spoken by
# espeak-ng and encoded the same way. One command per clip, so `cmake --build -j` renders in parallel.
include_guard(GLOBAL)

get_filename_component(_gulpo_clips_root "${CMAKE_CURRENT_LIST_DIR}/.." REALPATH)
set(_gulpo_audio_dir "${_gulpo_clips_root}/assets/audio")
set(_gulpo_tool_dir "${_gulpo_clips_root}/tools/cliprender")

find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
find_program(GULPO_ESPEAK_NG espeak-ng REQUIRED)
find_file(GULPO_SOUNDFONT FluidR3_GM.sf2 PATHS /usr/share/sounds/sf2 NO_DEFAULT_PATH REQUIRED
          DOC "General MIDI soundfont (Debian package fluid-soundfont-gm)")

# Parser, sequencer and audio shaping need no synth: the tests link just this.
add_library(gulpo_cliprender_core STATIC
  "${_gulpo_tool_dir}/ScoreParser.cpp"
  "${_gulpo_tool_dir}/MidiSequencer.cpp"
  "${_gulpo_tool_dir}/PostProcessor.cpp"
  "${_gulpo_tool_dir}/WavReader.cpp"
  "${_gulpo_tool_dir}/Loudness.cpp")
target_include_directories(gulpo_cliprender_core PUBLIC "${_gulpo_tool_dir}")
target_link_libraries(gulpo_cliprender_core PUBLIC PkgConfig::EBUR128)
target_compile_features(gulpo_cliprender_core PUBLIC cxx_std_20)
set_target_properties(gulpo_cliprender_core PROPERTIES CXX_EXTENSIONS OFF)
target_compile_options(gulpo_cliprender_core PRIVATE -Wall -Wextra -Werror)

add_executable(gulpo-cliprender
  "${_gulpo_tool_dir}/main.cpp"
  "${_gulpo_tool_dir}/SynthRenderer.cpp"
  "${_gulpo_tool_dir}/OggWriter.cpp")
set_target_properties(gulpo-cliprender PROPERTIES CXX_EXTENSIONS OFF)
target_compile_options(gulpo-cliprender PRIVATE -Wall -Wextra -Werror)
target_link_libraries(gulpo-cliprender PRIVATE gulpo_cliprender_core PkgConfig::FLUIDSYNTH PkgConfig::VORBISENC)

set(GULPO_CLIPS_DIR "${CMAKE_BINARY_DIR}/clips")
set(GULPO_CLIPS_DIR "${GULPO_CLIPS_DIR}" CACHE INTERNAL "Rendered game clips (Ogg Vorbis)")

# Every clip the audio manager expects; a missing one stops the configure step.
set(_gulpo_single_clips
  MenuSong BioSamPijanac DobraGodinaSong VratiMeni200Eura GulpoDezoriClip SanzakSong KoloZa100KScore
  HereComesTheMoney Mario IntroSoundEffect StartOfGameSoundEffect SlotMachineStartSpinningSoundEffect
  CudoNevidjenoSoundEffect LevelUpSoundEffect)
set(_gulpo_clip_lists
  GameSongs UltimateSongs AudiSongs LadaSongs PufoSongs MasaMasaSongs CrnaDvojkaSongs Lisanor VoziMeNaPale
  Korida GulpoBMW SlotMachineWinningSoundEffects SlotMachineLosingSoundEffects MoneySoundEffects)

set(_gulpo_missing "")
foreach(_field IN LISTS _gulpo_single_clips)
  if(NOT EXISTS "${_gulpo_audio_dir}/${_field}.score")
    list(APPEND _gulpo_missing "${_field}.score")
  endif()
endforeach()
foreach(_field IN LISTS _gulpo_clip_lists)
  file(GLOB _found "${_gulpo_audio_dir}/${_field}/[0-9][0-9]-*.score")
  if(NOT _found)
    list(APPEND _gulpo_missing "${_field}/NN-name.score")
  endif()
endforeach()
file(GLOB _found "${_gulpo_audio_dir}/Psovke/[0-9][0-9]-*.say")
if(NOT _found)
  list(APPEND _gulpo_missing "Psovke/NN-name.say")
endif()
if(_gulpo_missing)
  list(JOIN _gulpo_missing "\n  " _gulpo_missing)
  message(FATAL_ERROR "Clips: these clips are missing in ${_gulpo_audio_dir}:\n  ${_gulpo_missing}")
endif()

# One loudness for every song, effects (and curses) a fixed step under it; true peaks stay under
# the engine's master limiter (-1.5 dBFS), so the limiter only meets overlapping clips.
set(_gulpo_song_lufs -16)
set(_gulpo_effect_lufs -19)
set(_gulpo_true_peak -3)

set(_gulpo_outputs "")
# The browser build downloads its clips: it packs a second, smaller rendering (target
# gulpo_web_clips, built only when asked for).
set(GULPO_WEB_CLIPS_DIR "${CMAKE_BINARY_DIR}/clips-web")
set(GULPO_WEB_CLIPS_DIR "${GULPO_WEB_CLIPS_DIR}" CACHE INTERNAL "Rendered clips for the browser build")
set(_gulpo_web_quality 0)
set(_gulpo_web_outputs "")

file(GLOB_RECURSE _gulpo_scores CONFIGURE_DEPENDS RELATIVE "${_gulpo_audio_dir}" "${_gulpo_audio_dir}/*.score")
foreach(_rel IN LISTS _gulpo_scores)
  set(_lufs ${_gulpo_song_lufs})
  if(_rel MATCHES "SoundEffect")
    set(_lufs ${_gulpo_effect_lufs})
  endif()
  set(_level --loudness ${_lufs} --true-peak ${_gulpo_true_peak})
  string(REGEX REPLACE "\\.score$" ".ogg" _out "${GULPO_CLIPS_DIR}/${_rel}")
  get_filename_component(_out_dir "${_out}" DIRECTORY)
  file(MAKE_DIRECTORY "${_out_dir}")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND gulpo-cliprender --sf2 "${GULPO_SOUNDFONT}" ${_level} -o "${_out}" "${_gulpo_audio_dir}/${_rel}"
    DEPENDS "${_gulpo_audio_dir}/${_rel}" gulpo-cliprender "${GULPO_SOUNDFONT}"
    COMMENT "Rendering clip ${_rel}"
    VERBATIM)
  list(APPEND _gulpo_outputs "${_out}")
  string(REGEX REPLACE "\\.score$" ".ogg" _web "${GULPO_WEB_CLIPS_DIR}/${_rel}")
  get_filename_component(_web_dir "${_web}" DIRECTORY)
  file(MAKE_DIRECTORY "${_web_dir}")
  add_custom_command(
    OUTPUT "${_web}"
    COMMAND gulpo-cliprender --sf2 "${GULPO_SOUNDFONT}" --quality ${_gulpo_web_quality} ${_level} -o "${_web}"
            "${_gulpo_audio_dir}/${_rel}"
    DEPENDS "${_gulpo_audio_dir}/${_rel}" gulpo-cliprender "${GULPO_SOUNDFONT}"
    COMMENT "Rendering clip ${_rel} for the web"
    VERBATIM)
  list(APPEND _gulpo_web_outputs "${_web}")
endforeach()

# A .say file: optional lines "@ <espeak-ng options>", then the words to speak.
# The text goes to a file (rewritten only when it changes) so no shell ever quotes it.
file(GLOB_RECURSE _gulpo_says CONFIGURE_DEPENDS RELATIVE "${_gulpo_audio_dir}" "${_gulpo_audio_dir}/*.say")
foreach(_rel IN LISTS _gulpo_says)
  set(_src "${_gulpo_audio_dir}/${_rel}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_src}")
  file(STRINGS "${_src}" _lines ENCODING UTF-8)
  set(_opts "")
  set(_text "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^@(.*)$")
      separate_arguments(_more UNIX_COMMAND "${CMAKE_MATCH_1}")
      list(APPEND _opts ${_more})
    elseif(NOT _line STREQUAL "")
      string(APPEND _text "${_line}\n")
    endif()
  endforeach()
  if(_text STREQUAL "")
    message(FATAL_ERROR "Clips: ${_src} has no words to speak")
  endif()
  string(REGEX REPLACE "\\.say$" "" _stem "${_rel}")
  set(_txt "${CMAKE_BINARY_DIR}/clips-speech/${_stem}.txt")
  set(_wav "${CMAKE_BINARY_DIR}/clips-speech/${_stem}.wav")
  set(_out "${GULPO_CLIPS_DIR}/${_stem}.ogg")
  get_filename_component(_wav_dir "${_wav}" DIRECTORY)
  file(CONFIGURE OUTPUT "${_txt}" CONTENT "${_text}" @ONLY)
  get_filename_component(_out_dir "${_out}" DIRECTORY)
  file(MAKE_DIRECTORY "${_out_dir}")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_wav_dir}"
    COMMAND "${GULPO_ESPEAK_NG}" -v bs ${_opts} -w "${_wav}" -f "${_txt}"
    COMMAND gulpo-cliprender --wav --loudness ${_gulpo_effect_lufs} --true-peak ${_gulpo_true_peak} -o "${_out}"
            "${_wav}"
    DEPENDS "${_src}" "${_txt}" gulpo-cliprender
    COMMENT "Speaking clip ${_rel}"
    VERBATIM)
  list(APPEND _gulpo_outputs "${_out}")
  set(_web "${GULPO_WEB_CLIPS_DIR}/${_stem}.ogg")
  get_filename_component(_web_dir "${_web}" DIRECTORY)
  file(MAKE_DIRECTORY "${_web_dir}")
  # Speech is short: the same clip serves.
  add_custom_command(
    OUTPUT "${_web}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${_out}" "${_web}"
    DEPENDS "${_out}"
    VERBATIM)
  list(APPEND _gulpo_web_outputs "${_web}")
endforeach()

add_custom_target(gulpo_clips ALL DEPENDS ${_gulpo_outputs})
add_custom_target(gulpo_web_clips DEPENDS ${_gulpo_web_outputs})
add_dependencies(gulpo_web_clips gulpo_clips)

# The tool's tests live in tests/tools/ and are globbed into the game's test binary; give it
# the parser library and the tool's path once the whole top-level file has been read.
function(_gulpo_clips_wire_tests)
  if(TARGET gulpo_tests)
    target_link_libraries(gulpo_tests PRIVATE gulpo_cliprender_core)
    target_compile_definitions(gulpo_tests PRIVATE GULPO_CLIPRENDER="$<TARGET_FILE:gulpo-cliprender>")
    add_dependencies(gulpo_tests gulpo-cliprender)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _gulpo_clips_wire_tests)
