#include "platform/posix/report_encoding.h"

#include <cstdlib>
#include <string>

namespace zeltra::posix {

namespace {

std::string lowerCase(std::string_view text) {
  std::string result;
  for (char c : text)
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return result;
}

// Lower case, without '-' and '_', as C libraries compare character-set
// names: "UTF-8" and "utf8" are one.
std::string normalisedCodeset(std::string_view name) {
  std::string result;
  for (char c : lowerCase(name)) {
    if (c != '-' && c != '_')
      result += c;
  }
  return result;
}

bool isSet(const char* value) {
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::optional<ReportEncoding> encodingNamed(std::string_view name) {
  std::string lower = lowerCase(name);
  if (lower == "cp866")
    return ReportEncoding::Cp866;
  if (lower == "utf8" || lower == "utf-8")
    return ReportEncoding::Utf8;
  return std::nullopt;
}

ReportEncoding encodingOfLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* locale = isSet(lcAll) ? lcAll : isSet(lcCtype) ? lcCtype : isSet(lang) ? lang : "C";
  // language[_territory][.codeset][@modifier]
  std::string_view name(locale);
  size_t dot = name.find('.');
  std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return normalisedCodeset(codeset) == "utf8" ? ReportEncoding::Utf8 : ReportEncoding::Cp866;
}

ReportEncoding encodingOfEnvironment() {
  return encodingOfLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

}  // namespace zeltra::posix
