tw_benchmark(geo_strokes DEPS tw_geometry)
