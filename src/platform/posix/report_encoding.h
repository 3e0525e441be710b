// How the report reaches standard output: as the CP866 bytes the program
// writes, or converted to UTF-8 for a terminal or file of today's Linux.
#pragma once

#include <optional>
#include <string_view>

namespace zeltra::posix {

enum class ReportEncoding {
  Cp866,  // the bytes the program writes, unchanged
  Utf8,   // converted, CR LF kept
};

// The encoding named on a command line: "cp866", "utf8" or "utf-8", in any
// case; nothing for any other name.
std::optional<ReportEncoding> encodingNamed(std::string_view name);

// The encoding that the locale's character set asks for: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty decides, as for any
// program; UTF-8 when it names a UTF-8 character set ("C.UTF-8",
// "ru_RU.utf8", or a bare "UTF-8"), else CP866. Null pointers stand for unset.
ReportEncoding encodingOfLocale(const char* lcAll, const char* lcCtype, const char* lang);

// encodingOfLocale of this process's environment.
ReportEncoding encodingOfEnvironment();

}  // namespace zeltra::posix
