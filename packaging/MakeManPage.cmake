# Writes the manual page of qotarn-tool from its own help: cmake -DTOOL=... -DVERSION=... -DOUTPUT=... -P this file.
execute_process(COMMAND "${TOOL}" help OUTPUT_VARIABLE help ERROR_VARIABLE help_error RESULT_VARIABLE result)
if(help STREQUAL "")
    set(help "${help_error}")
endif()
if(help STREQUAL "")
    message(FATAL_ERROR "qotarn-tool printed no help (exit ${result})")
endif()
# Roff: a backslash is written \e, a line that starts with a dot or an apostrophe is protected by \&.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE "${OUTPUT}" ".TH QOTARN-TOOL 1 \"2026-12-15\" \"qotarn ${VERSION}\" \"User Commands\"
.SH NAME
qotarn-tool \\- technician's tool of the QO-TARN endometriosis registry
.SH SYNOPSIS
.B qotarn-tool
.I command
[\\fIoptions\\fR]
.SH DESCRIPTION
.B qotarn-tool
works on a QO-TARN program folder from the command line: it makes new program folders, reads and stores the
ciphered configuration, checks and exports the registry, makes demonstration registries and reserve copies.
What follows is the tool's own help.
.PP
.nf
${help}
.fi
.SH SEE ALSO
.BR qotarn (1)
")
