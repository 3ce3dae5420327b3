# WebAssembly builds with emscripten (emcmake cmake; make wasm, make test-wasm).
# Included from the top-level CMakeLists.txt before any target, so that every
# target, GoogleTest built from source included, is compiled and linked alike.
#
# ORVEL_WASM_EXCEPTIONS   wasm: native WebAssembly exceptions (-fwasm-exceptions,
#                         the default), js: exceptions through JavaScript
#                         (-fexceptions). The library's tests need one of the two.
# ORVEL_WASM_SIMD         WebAssembly SIMD (-msimd128, on by default: Node 20
#                         and current browsers run it): the stroke decoders'
#                         128-bit variant and the compiler's vectorised loops.
# ORVEL_WASM_LTO          link-time optimisation (-flto, on by default).
# ORVEL_NODE              the Node that runs the test programs.

set(ORVEL_WASM_EXCEPTIONS "wasm" CACHE STRING "WebAssembly exception handling (wasm or js)")
set_property(CACHE ORVEL_WASM_EXCEPTIONS PROPERTY STRINGS wasm js)
if(ORVEL_WASM_EXCEPTIONS STREQUAL "wasm")
  set(ORVEL_WASM_EXCEPTION_FLAG -fwasm-exceptions)
elseif(ORVEL_WASM_EXCEPTIONS STREQUAL "js")
  set(ORVEL_WASM_EXCEPTION_FLAG -fexceptions)
else()
  message(FATAL_ERROR "ORVEL_WASM_EXCEPTIONS must be wasm or js, not '${ORVEL_WASM_EXCEPTIONS}'")
endif()
add_compile_options(${ORVEL_WASM_EXCEPTION_FLAG})
option(ORVEL_WASM_SIMD "WebAssembly SIMD (-msimd128)" ON)
if(ORVEL_WASM_SIMD)
  add_compile_options(-msimd128)
endif()
# Link-time optimisation of everything built here, on by default: the
# module's read then inlines across the library, the bulk interface and the
# bindings (about 10 % of the read of a page of ink).
option(ORVEL_WASM_LTO "Link-time optimisation (-flto)" ON)
if(ORVEL_WASM_LTO)
  add_compile_options(-flto)
  add_link_options(-flto)
endif()
# Memory grows with the document. The test programs' exit status is main's
# (EXIT_RUNTIME), so that ctest sees a failing suite.
add_link_options(${ORVEL_WASM_EXCEPTION_FLAG} -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# The test programs run under Node. emcmake's default emulator option
# --experimental-wasm-threads is refused by Node 20, and Node 20's fetch()
# would be tried on the .wasm's file path: the emulator is Node with
# --no-experimental-fetch, whatever emcmake passed.
find_program(ORVEL_NODE NAMES node nodejs REQUIRED)
set(ORVEL_NODE_ARGS ${CMAKE_CROSSCOMPILING_EMULATOR})
if(ORVEL_NODE_ARGS)
  list(POP_FRONT ORVEL_NODE_ARGS)
endif()
list(REMOVE_ITEM ORVEL_NODE_ARGS --experimental-wasm-threads --no-experimental-fetch)
set(ORVEL_WASM_EMULATOR ${ORVEL_NODE} --no-experimental-fetch ${ORVEL_NODE_ARGS})
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVEL_WASM_EMULATOR}" CACHE STRING "Runs the WebAssembly test programs" FORCE)
