tw_benchmark(geo_paper DEPS tw_geometry)
