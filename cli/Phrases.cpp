// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Phrases.h"

#include <cstdlib>

namespace quorvenda::cli {

namespace {
// Derives the user's language and date locale from the environment and supplies the phrases that
// depend on the language. firstSet gives the first variable that is set and not empty, so the
// order of its names is their priority, and localeId reduces the value to a bare id. userLanguage
// and dateLocale read different variables, so messages and dates may follow different locales. The
// %1 and %2 in the phrases are placeholders in the form that formatPositional fills in.
std::string firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

// "fr_CA.UTF-8@euro" -> "fr_CA"; "C" and "POSIX" name no language.
std::string localeId(std::string raw) {
  raw = raw.substr(0, raw.find_first_of(".@"));
  if (raw == "C" || raw == "POSIX") return {};
  return raw;
}
} // namespace

Language userLanguage() {
  // LANGUAGE is a priority list ("fr:en"); its first entry wins when set.
  std::string id = localeId(firstSet({"LC_ALL", "LC_MESSAGES", "LANG"}));
  const std::string languages = firstSet({"LANGUAGE"});
  // LANGUAGE counts only beside a locale that names a language: LANG=en_US.UTF-8 with
  // LANGUAGE=fr:en gives "fr", but with LANG=C it is ignored and the result is English.
  if (!languages.empty() && !id.empty()) id = languages.substr(0, languages.find(':'));
  return id.rfind("fr", 0) == 0 ? Language::french : Language::english;
}

std::string dateLocale(Language language) {
  const std::string id = localeId(firstSet({"LC_ALL", "LC_TIME", "LANG"}));
  const std::string lang = language == Language::french ? "fr" : "en";
  const auto underscore = id.find('_');
  // Only the region comes from the time locale: LC_TIME=en_GB.UTF-8 for a French user gives
  // "fr_GB". An id without a region falls through to the default.
  if (underscore != std::string::npos && underscore + 1 < id.size())
    return lang + "_" + id.substr(underscore + 1);
  return language == Language::french ? "fr_FR" : "en_US";
}

std::string_view withDatePhrase(Language language) {
  return language == Language::french ? "%2 \xE2\x80\x93 %1" : "%2 \xE2\x80\x93 %1";
}

std::string_view historyKeptAsidePhrase(Language language) {
  return language == Language::french
             ? "le fichier d’historique était endommagé ; il a été conservé sous %1"
             : "the history file was damaged; it was kept as %1";
}

std::string_view historyDamagedPhrase(Language language) {
  return language == Language::french
             ? "le fichier d’historique %1 est endommagé ; il sera conservé à côté au prochain enregistrement"
             : "the history file %1 is damaged; it will be kept aside at the next record";
}

std::string_view historyFromBackupPhrase(Language language) {
  return language == Language::french ? "l’historique est lu depuis sa copie de secours %1"
                                      : "the history is read from its backup copy %1";
}

std::string_view historyLockedPhrase(Language language) {
  return language == Language::french
             ? "l’historique est verrouillé par un autre programme ; il n’a pas été mis à jour"
             : "the history is locked by another program; it was not updated";
}

std::string_view historyBackupFailedPhrase(Language language) {
  return language == Language::french
             ? "la copie de secours de l’historique n’a pas pu être écrite (%1) ; elle ne contient pas encore ce "
               "lancement"
             : "the backup copy of the history could not be written (%1); it does not hold this run yet";
}

std::string formatPositional(std::string_view format, const std::vector<std::string>& arguments) {
  std::string out;
  for (std::size_t k = 0; k < format.size(); ++k) {
    const char c = format[k];
    if (c == '%' && k + 1 < format.size()) {
      const char next = format[k + 1];
      if (next == '%') {
        out += '%';
        ++k;
        continue;
      }
      if (next >= '1' && next <= '9') {
        const auto index = static_cast<std::size_t>(next - '1');
        // A number past the last argument is dropped. An inserted argument is not scanned again,
        // so a path containing "%1" prints as it is.
        if (index < arguments.size()) out += arguments[index];
        ++k;
        continue;
      }
    }
    // A "%" at the end, or before any other character, is plain text and is kept.
    out += c;
  }
  return out;
}

} // namespace quorvenda::cli
