# browser.cmake: the browser build, configured by `make web` with emcmake into build-web/.
# The portable layers, the headless and page back-ends (src/platform/headless, src/platform/web),
# the run modes of src/app and the browser entry point (src/app/browser) become marovel.js +
# marovel.wasm; the page, the data set and the icon (favicon.ico) go
# beside them, so build-web/site/ is a static folder any web server can host.
set(MAROVEL_WEB_ZLIB "" CACHE PATH "zlib built with emscripten (scripts/web-deps.sh)")
set(MAROVEL_WEB_OPENMPT "" CACHE PATH "libopenmpt built with emscripten (scripts/web-deps.sh)")
set(MAROVEL_WEB_DATA "" CACHE FILEPATH "marovel.yip, as the native build forges it")
set(MAROVEL_WEB_ICON "" CACHE FILEPATH "marovel.ico, as the native build's forge draws it (the favicon)")
foreach(var MAROVEL_WEB_ZLIB MAROVEL_WEB_OPENMPT MAROVEL_WEB_DATA MAROVEL_WEB_ICON)
  if(NOT EXISTS "${${var}}")
    message(FATAL_ERROR "${var} must name what scripts/web-deps.sh or the native build made (got '${${var}}')")
  endif()
endforeach()

# By folder: a new unit in one of these folders is in the page too.
set(sources)
foreach(folder archive core assets draw engine3d effects scenes show music platform/headless platform/web app app/browser)
  file(GLOB folder_sources CONFIGURE_DEPENDS src/${folder}/*.cpp)
  list(APPEND sources ${folder_sources})
endforeach()

# The page's program links no module player: its music worker renders the sound, and the whole
# song for the verify mode (platform/web/worker_song.cpp), so libopenmpt ships once, in the worker.
list(FILTER sources EXCLUDE REGEX "/src/music/(module_player|module_song|silent_music)\\.cpp$")

# libopenmpt reports a module it cannot read by throwing; only the unit that calls it catches.
set_source_files_properties(src/music/module_player.cpp PROPERTIES COMPILE_OPTIONS -fexceptions)

# The objects are compiled once; the page's program and its profiling twin (below) link them.
add_library(marovel_objects OBJECT ${sources})
target_include_directories(marovel_objects PRIVATE src ${MAROVEL_WEB_ZLIB}/include ${MAROVEL_WEB_OPENMPT}/include)
target_compile_definitions(marovel_objects PRIVATE MAROVEL_VERSION="${PROJECT_VERSION}")
# The page's file system holds the data set in its root, the working directory.
set_source_files_properties(src/app/data_dir.cpp PROPERTIES COMPILE_DEFINITIONS
  "MAROVEL_BUILD_DATA_DIR=\"/\";MAROVEL_INSTALL_DATA_DIR=\"/\"")
# The x86-64 baseline (SSE2) that the raster, solid mesh and blend paths are written in comes from
# emscripten's SSE2 headers over wasm SIMD128, which keep x86's results (rounding conversions,
# saturating adds, 0x80000000 for conversions out of range); the AVX2 paths stay behind their
# x86 check and their plain forms run. SIMD128 also lets the plain loops vectorise, which gives
# the same values lane by lane (no -ffast-math, so nothing is reassociated).
# Bulk memory makes memcpy and memset the wasm instructions instead of a call out to JavaScript for
# large blocks (the band copies); every browser with SIMD128 has it. The non-trapping conversions
# make a float-to-integer conversion one instruction instead of a range check around a trapping
# one; they differ only for values out of range, which the code never converts (those are checked
# first everywhere, as arm64, whose conversions saturate too, needs); every browser with SIMD128
# has them too.
target_compile_options(marovel_objects PRIVATE -O3 -msimd128 -msse2 -mbulk-memory -mnontrapping-fptoint)
set(page ${CMAKE_SOURCE_DIR}/src/platform/web)

# marovel_web_program(TARGET SITE [LINK_OPTIONS...]): the objects linked into SITE/marovel.js +
# marovel.wasm, with the page, its audio worklet and marovel.yip copied beside them.
function(marovel_web_program target site)
  add_executable(${target} $<TARGET_OBJECTS:marovel_objects>)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} OUTPUT_NAME marovel)
  target_link_libraries(${target} PRIVATE ${MAROVEL_WEB_ZLIB}/lib/libz.a)
  target_link_options(${target} PRIVATE
    -O3 -fexceptions -mbulk-memory
    # The start-up's sleeps, the frame wait and the music's fade block as in the native program;
    # ASYNCIFY turns them into returns to the page's event loop.
    -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['emscripten_sleep','marovel_canvas_wait_frame']"
    -sASYNCIFY_STACK_SIZE=65536
    # Drawing and the module renderer never sleep: left uninstrumented, they run at full speed.
    "-sASYNCIFY_REMOVE=['marovel::scenes::*','marovel::engine3d::*','marovel::effects::*','marovel::draw::*','OpenMPT::*','openmpt::*']"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
    -sFORCE_FILESYSTEM=1 -sINVOKE_RUN=0 -sENVIRONMENT=web
    "-sEXPORTED_FUNCTIONS=['_main']"
    "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','addRunDependency','removeRunDependency']"
    --pre-js ${page}/page.js ${ARGN})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${page}/page.js)
  add_dependencies(${target} marovel_music)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page}/index.html ${page}/marovel-audio.js ${site}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${music_site}/marovel-music.js ${music_site}/marovel-music.wasm ${site}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MAROVEL_WEB_DATA} ${site}/marovel.yip
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MAROVEL_WEB_ICON} ${site}/favicon.ico
    COMMENT "The page, its audio worklet, its music worker, marovel.yip and the icon into ${site}")
endfunction()

# The page's music worker, marovel-music.js + marovel-music.wasm: the module player and libopenmpt
# in a Web Worker of their own (src/platform/web/worker), so that the page's thread draws frames
# only. Its few units are compiled again for it; it never sleeps, so it needs no ASYNCIFY, and it
# reads no files (the page hands it the module), so it needs no file system.
set(music_site ${CMAKE_BINARY_DIR}/music-worker)
file(GLOB archive_sources CONFIGURE_DEPENDS src/archive/*.cpp)
add_executable(marovel_music src/platform/web/worker/music_worker.cpp src/music/module_player.cpp
  src/music/module_song.cpp src/music/sync_ring.cpp src/core/portable_math.cpp ${archive_sources})
set_target_properties(marovel_music PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${music_site} OUTPUT_NAME marovel-music)
target_include_directories(marovel_music PRIVATE src ${MAROVEL_WEB_ZLIB}/include ${MAROVEL_WEB_OPENMPT}/include)
target_compile_options(marovel_music PRIVATE -O3 -msimd128 -mbulk-memory)
target_link_libraries(marovel_music PRIVATE ${MAROVEL_WEB_OPENMPT}/lib/libopenmpt.a ${MAROVEL_WEB_ZLIB}/lib/libz.a)
target_link_options(marovel_music PRIVATE
  -O3 -fexceptions -mbulk-memory -sENVIRONMENT=worker -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_FUNCTIONS=['_malloc','_free','_marovel_worker_load','_marovel_worker_reason','_marovel_worker_start_ms','_marovel_worker_start_position','_marovel_worker_batch_frames','_marovel_worker_render','_marovel_worker_ended','_marovel_worker_take_notes','_marovel_worker_render_song','_marovel_worker_song','_marovel_worker_song_end']"
  --pre-js ${page}/worker/music-worker.js)
set_property(TARGET marovel_music APPEND PROPERTY LINK_DEPENDS ${page}/worker/music-worker.js)
# A new worker goes into the sites that exist even when the page's program itself is unchanged.
add_custom_command(TARGET marovel_music POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/site ${CMAKE_BINARY_DIR}/site-profile
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${music_site}/marovel-music.js ${music_site}/marovel-music.wasm
    ${CMAKE_BINARY_DIR}/site/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${music_site}/marovel-music.js ${music_site}/marovel-music.wasm
    ${CMAKE_BINARY_DIR}/site-profile/
  COMMENT "The music worker into the sites")

# build-web/site: the page.
marovel_web_program(marovel ${CMAKE_BINARY_DIR}/site)
# build-web/site-profile (`make web-profile`; not built by default): the same objects and link
# with the wasm functions' names kept, for the browser's profiler.
marovel_web_program(marovel_profile ${CMAKE_BINARY_DIR}/site-profile --profiling-funcs)
set_target_properties(marovel_profile PROPERTIES EXCLUDE_FROM_ALL ON)
