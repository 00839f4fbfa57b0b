# Where the picture library libfotodec.so is built (fotodec/), known before any folder is added,
# so that every folder can use sonopix_use_fotodec whatever the order of add_subdirectory.
set(SONOPIX_FOTODEC_DIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})

# For every executable that opens pictures: building it builds the library, which it does not
# link, and it finds libfotodec.so through its RUNPATH. An installed program (INSTALLED) carries
# $ORIGIN/../lib already in the build tree, where it sits one folder below lib/ just as it sits in
# bin/ when installed: CMake would otherwise pad its build-tree RUNPATH with an empty entry to make
# room for the install path, and the loader takes an empty entry for the working directory.
function(sonopix_use_fotodec target)
    cmake_parse_arguments(PARSE_ARGV 1 USE "INSTALLED" "" "")
    if(USE_INSTALLED)
        set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    else()
        set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH ${SONOPIX_FOTODEC_DIR})
    endif()
    add_dependencies(${target} fotodec)
endfunction()
