#pragma once

// The options file's text, edited line by line. Only the values of the general section
// (the keys before any section header and those under "[General]", as QSettings' INI
// format has them) are looked at or changed; every other line, also one that cannot be
// parsed, is kept byte for byte with its own line end (LF or CRLF). A leading UTF-8
// byte-order mark is taken as one, not as part of the first line, and kept.
//
// Plain C++: the program file reads the options before Qt is loaded.

#include <optional>
#include <string>
#include <string_view>

// The text of the value Name in the general section, with surrounding blanks, a trailing
// ";" comment and enclosing double quotes taken off; the last one when Name occurs more
// than once; nothing when it is missing.
std::optional<std::string> IniValue(std::string_view Text, std::string_view Name);

// Text with every general-section line of Name set to "Name=Value" (its line end kept),
// or such a line added to the first "[General]" section (or a new one at the top) when
// there is none; added lines end as the file's first line does.
std::string WithIniValue(std::string_view Text, std::string_view Name, std::string_view Value);
