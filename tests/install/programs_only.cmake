# Configures and builds the project as if neither GoogleTest nor Google Benchmark
# were installed: both programs and their defaults must still come out, and the
# build must name what the tests lack. The parallelism comes from the
# environment's CMAKE_BUILD_PARALLEL_LEVEL, as "make test" sets it.
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${COMPILER}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build ${WORK})

foreach(file bin/solo bin/duel share/zoltrane/gamma.zt1 share/zoltrane/gamma.pal)
  if(NOT EXISTS ${WORK}/${file})
    message(FATAL_ERROR "${WORK}/${file} was not built")
  endif()
endforeach()
file(GLOB tests ${WORK}/tests/*)
file(GLOB benchmarks ${WORK}/bench/*_bench)
if(tests OR benchmarks)
  message(FATAL_ERROR "tests or benchmarks built without their libraries: ${tests} ${benchmarks}")
endif()
file(READ ${WORK}/tests-missing.txt missing)
if(NOT missing MATCHES "GoogleTest")
  message(FATAL_ERROR "tests-missing.txt does not name GoogleTest: ${missing}")
endif()
file(REMOVE_RECURSE ${WORK})
