# Runs a fuzzer from its seed corpus, in a fresh working corpus, so that
# every run starts alike: for SECONDS, or for RUNS executions in FORK
# processes (default 1). Crash inputs are kept beside the working corpus.
# cmake -DFUZZER=... -DSEEDS=... -DWORK=... (-DSECONDS=... | -DRUNS=... [-DFORK=...]) -P run_fuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(DEFINED RUNS)
    set(limit -runs=${RUNS})
    if(DEFINED FORK AND FORK GREATER 1)
        list(APPEND limit -fork=${FORK})
    endif()
else()
    set(limit -max_total_time=${SECONDS})
endif()
execute_process(
    COMMAND ${FUZZER} ${limit} -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
        -artifact_prefix=${WORK}-crash- ${WORK} ${SEEDS}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FUZZER} found a fault (status ${status}); see ${WORK}-crash-*")
endif()
