# browser.cmake: the browser build, configured by `make web` with emcmake into build-web/.
# The portable layers, the headless and page back-ends (src/platform/headless, src/platform/web),
# the run modes of src/app and the browser entry point (src/app/browser) become marovel.js +
# marovel.wasm; the page and the data set go
# beside them, so build-web/site/ is a static folder any web server can host.
set(MAROVEL_WEB_ZLIB "" CACHE PATH "zlib built with emscripten (scripts/web-deps.sh)")
set(MAROVEL_WEB_OPENMPT "" CACHE PATH "libopenmpt built with emscripten (scripts/web-deps.sh)")
set(MAROVEL_WEB_DATA "" CACHE FILEPATH "marovel.yip, as the native build forges it")
foreach(var MAROVEL_WEB_ZLIB MAROVEL_WEB_OPENMPT MAROVEL_WEB_DATA)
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

set(site ${CMAKE_BINARY_DIR}/site)
add_executable(marovel ${sources})
set_target_properties(marovel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})
target_include_directories(marovel PRIVATE src ${MAROVEL_WEB_ZLIB}/include ${MAROVEL_WEB_OPENMPT}/include)
target_compile_definitions(marovel PRIVATE MAROVEL_VERSION="${PROJECT_VERSION}")
# The page's file system holds the data set in its root, the working directory.
set_source_files_properties(src/app/data_dir.cpp PROPERTIES COMPILE_DEFINITIONS
  "MAROVEL_BUILD_DATA_DIR=\"/\";MAROVEL_INSTALL_DATA_DIR=\"/\"")
# libopenmpt reports a module it cannot read by throwing; only the unit that calls it catches.
set_source_files_properties(src/music/module_player.cpp PROPERTIES COMPILE_OPTIONS -fexceptions)
# The x86-64 baseline (SSE2) that the raster, solid mesh and blend paths are written in comes from
# emscripten's SSE2 headers over wasm SIMD128, which keep x86's results (rounding conversions,
# saturating adds, 0x80000000 for conversions out of range); the AVX2 paths stay behind their
# x86 check and their plain forms run. SIMD128 also lets the plain loops vectorise, which gives
# the same values lane by lane (no -ffast-math, so nothing is reassociated).
target_compile_options(marovel PRIVATE -O3 -msimd128 -msse2)
target_link_libraries(marovel PRIVATE ${MAROVEL_WEB_OPENMPT}/lib/libopenmpt.a ${MAROVEL_WEB_ZLIB}/lib/libz.a)
set(page ${CMAKE_SOURCE_DIR}/src/platform/web)
target_link_options(marovel PRIVATE
  -O3 -fexceptions
  # The start-up's sleeps, the frame wait and the music's fade block as in the native program;
  # ASYNCIFY turns them into returns to the page's event loop.
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['emscripten_sleep','marovel_canvas_wait_frame']"
  -sASYNCIFY_STACK_SIZE=65536
  # Drawing and the module renderer never sleep: left uninstrumented, they run at full speed.
  "-sASYNCIFY_REMOVE=['marovel::scenes::*','marovel::engine3d::*','marovel::effects::*','marovel::draw::*','OpenMPT::*','openmpt::*']"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1 -sINVOKE_RUN=0 -sENVIRONMENT=web
  "-sEXPORTED_FUNCTIONS=['_main','_marovel_pump_audio']"
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','addRunDependency','removeRunDependency']"
  --pre-js ${page}/page.js)
set_property(TARGET marovel APPEND PROPERTY LINK_DEPENDS ${page}/page.js)

add_custom_command(TARGET marovel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page}/index.html ${page}/marovel-audio.js ${site}/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MAROVEL_WEB_DATA} ${site}/marovel.yip
  COMMENT "The page, its audio worklet and marovel.yip into ${site}")
