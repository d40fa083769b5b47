tw_benchmark(fx_blends DEPS tw_fxlib)
target_compile_definitions(bench_fx_blends PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
# libvips in the same process, as a second peer, when its development files are installed
# (Debian: libvips-dev). Linked into this benchmark only; without it that peer's rows are skipped.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(TW_VIPS QUIET vips)
endif()
if(TW_VIPS_FOUND)
  target_include_directories(bench_fx_blends SYSTEM PRIVATE ${TW_VIPS_INCLUDE_DIRS})
  target_link_libraries(bench_fx_blends PRIVATE ${TW_VIPS_LINK_LIBRARIES})
  target_compile_definitions(bench_fx_blends PRIVATE TW_BENCH_VIPS_IN_PROCESS=1)
endif()
