/*
 * Chooses German or English from the locale settings and maps that choice to the two text
 * catalogues.
 */
#include "driver/orvan_language.h"

#include <string_view>

OrvanLanguage language_of_locale(const char* lc_all, const char* lc_messages, const char* lang,
                                 const char* system)
{
    for (const char* value : {lc_all, lc_messages, lang, system}) {
        if (value != nullptr && *value != '\0') {
            // The first value that is not empty settles it: "C" gives English even when a later
            // one is "de_DE".
            return std::string_view(value).starts_with("de") ? OrvanLanguage::german : OrvanLanguage::english;
        }
    }
    return OrvanLanguage::english;
}

OrvanCatalogue orvan_catalogue(OrvanLanguage language)
{
    return language == OrvanLanguage::german ? orvan_german_text : orvan_english_text;
}

Catalogue edition_catalogue(OrvanLanguage language)
{
    return language == OrvanLanguage::german ? german_text : english_text;
}
