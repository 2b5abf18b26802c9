# qo_embed_text(<target> <function> <header> <file>): compiles the text of <file> into <target> as the function
# "QString <function>()" declared in <header>. The build configures again when the file changes.
include_guard(GLOBAL)

function(qo_embed_text target function header file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(READ "${file}" QO_EMBEDDED_TEXT)
    if(QO_EMBEDDED_TEXT MATCHES "\\)qotext\"")
        message(FATAL_ERROR "${file} holds the text that closes an embedded text")
    endif()
    set(QO_EMBEDDED_FUNCTION "${function}")
    set(QO_EMBEDDED_HEADER "${header}")
    file(RELATIVE_PATH QO_EMBEDDED_SOURCE "${PROJECT_SOURCE_DIR}" "${file}")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbeddedText.cpp.in" "${generated}" @ONLY)
    target_sources(${target} PRIVATE "${generated}")
endfunction()
