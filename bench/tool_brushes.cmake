# The brush tools driven on a real image view through the tests' tool harness (its source only:
# the benchmark needs no test framework).
tw_benchmark(tool_brushes DEPS tw_app tw_tools)
target_sources(bench_tool_brushes PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ToolHarness.cpp)
target_include_directories(bench_tool_brushes PRIVATE ${CMAKE_SOURCE_DIR}/tests)
