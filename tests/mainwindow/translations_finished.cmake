# Fails when the catalogue lacks a translation: the sources' messages are read into a copy of it,
# as `update_translations` would, and no entry of the copy may be unfinished, vanished or obsolete.
# cmake -DLUPDATE=... -DCATALOGUE=... -DCOPY=... -DSOURCES="a|b|..." -P translations_finished.cmake
string(REPLACE "|" ";" sources "${SOURCES}")
configure_file("${CATALOGUE}" "${COPY}" COPYONLY)
execute_process(COMMAND "${LUPDATE}" -locations none ${sources} -ts "${COPY}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed: ${output}")
endif()
file(READ "${COPY}" text)
string(REGEX MATCHALL "type=\"(unfinished|vanished|obsolete)\"" open "${text}")
list(LENGTH open count)
if(count GREATER 0)
    string(REGEX MATCHALL "<source>[^<]*</source>[^<]*<translation type=\"[a-z]+\"" open "${text}")
    string(REPLACE ";" "\n" open "${open}")
    message(FATAL_ERROR "${count} message(s) of ${CATALOGUE} lack their translation (run the "
                        "update_translations target, then translate them):\n${open}")
endif()
