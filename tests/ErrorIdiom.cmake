# Fails when a source file in one of FOLDERS (separated by "|", below ROOT) takes a failure's
# message through a parameter, such as `bool Open(..., std::string& error)`: below the window and
# the converter a failure comes back as std::optional of the error, alone or in a result (see
# the README's architecture section).
string(REPLACE "|" ";" folders "${FOLDERS}")
set(parameter "[(,][ \t\n]*std::string[ \t]*[&*][ \t]*[A-Za-z_]*([Ee]rror|[Mm]essage|[Rr]eason|[Ww]hy|[Ff]ailure)[ \t]*[,)]")
set(found "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.c")
    foreach(source IN LISTS sources)
        file(READ "${source}" text)
        string(REGEX MATCHALL "${parameter}" hits "${text}")
        foreach(hit IN LISTS hits)
            file(RELATIVE_PATH name "${ROOT}" "${source}")
            string(APPEND found "\n  ${name}: ${hit}")
        endforeach()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "a message out-parameter below app/ and cli/; return std::optional of the error instead:${found}")
endif()
