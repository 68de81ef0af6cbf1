// Which language the orvan program speaks.
#pragma once

#include "driver/orvan_texts.h"
#include "messages/messages.h"

enum class OrvanLanguage { english, german };

// The language the locale variables ask for, as a C library picks the
// messages' locale: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty decides (null pointers stand for unset ones), else the
// system's interface language `system` (system_interface_language; null
// where there is none); German when it begins with "de", else English.
OrvanLanguage language_of_locale(const char* lc_all, const char* lc_messages, const char* lang,
                                 const char* system = nullptr);

OrvanCatalogue orvan_catalogue(OrvanLanguage language);
// The editions' catalogue of the same language, for the texts the core's
// terminal prompts and progress line take from it.
Catalogue edition_catalogue(OrvanLanguage language);
