# Runs the fuzzer for a bounded time from the seed corpus, in a fresh working
# corpus, so that every run starts alike. Crash inputs are kept beside it.
# cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DSECONDS=... -P run_fuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
        -artifact_prefix=${WORK}-crash- ${WORK} ${SEEDS}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the decoder fuzzer found a fault (status ${status}); see ${WORK}-crash-*")
endif()
