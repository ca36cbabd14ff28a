# cmake -DIN=FILE -DOUT=FILE.gz -P Gzip.cmake: FILE compressed as Debian wants its manual pages
# and changelogs, at the highest level and without a time stamp, so that two builds give the
# same bytes.
execute_process(COMMAND gzip -9 --no-name --stdout "${IN}" OUTPUT_FILE "${OUT}"
                RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${IN}")
endif()
