#pragma once
// The platform's own texts (keyboard keys, bar items, menus, sheets) in the
// language the user prefers among those the platform's texts come in here.

#include <string>
#include <string_view>

#include "Platform/Foundation/Locale.hpp"

namespace uikit::system_texts {

/// The first preferred language there are texts for: en, de, fr or it; en otherwise.
inline std::string language() {
    for (const auto& preferred : foundation::Locale::preferredLanguages()) {
        auto code = preferred.substr(0, 2);
        if (code == "de" || code == "fr" || code == "it" || code == "en") return code;
    }
    return "en";
}

/// The text of `language()` among the four.
inline std::string text(std::string_view en, std::string_view de, std::string_view fr, std::string_view it) {
    const auto code = language();
    return std::string(code == "de" ? de : code == "fr" ? fr : code == "it" ? it : en);
}

// The texts that more than one control, or another of the platform's frameworks, shows.
inline std::string done() { return text("Done", "Fertig", "OK", "Fine"); }
inline std::string cancel() { return text("Cancel", "Abbrechen", "Annuler", "Annulla"); }
inline std::string edit() { return text("Edit", "Bearbeiten", "Modifier", "Modifica"); }
inline std::string copy() { return text("Copy", "Kopieren", "Copier", "Copia"); }
inline std::string search() { return text("Search", "Suchen", "Rechercher", "Cerca"); }
inline std::string send() { return text("Send", "Senden", "Envoyer", "Invia"); }

}  // namespace uikit::system_texts
