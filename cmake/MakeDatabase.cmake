# Runs `postsw-cli makedb DB` unless DB already exists.
if(NOT EXISTS "${DB}")
    execute_process(COMMAND "${CLI}" makedb "${DB}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not make ${DB}")
    endif()
endif()
