# Turns the style sheet into a C++ raw string literal.
file(READ ${INPUT} css)
file(WRITE ${OUTPUT} "#pragma once\n// Generated from resources/zelmora.css; edit that file.\nnamespace zelmora::gtk {\ninline constexpr const char* kStyleSheet = R\"zelmoracss(${css})zelmoracss\";\n}\n")
