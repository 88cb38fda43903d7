/*
 * Translates a key code to an X keysym through the key's configuration name; a name missing from
 * the table gives 0.
 */
#include "mirtel/x11/keysyms.h"

#include "keysym_table.h"

#include "mirtel/configuration/shortcut.h"

#include <string_view>

namespace mirtel::x11 {

std::uint32_t keysym(std::uint8_t key_code) {
    std::string_view const name = configuration::key_name(key_code);
    for (KeyKeysym const& entry : keysyms_by_key_name)
        if (entry.key_name == name)
            return entry.keysym;
    return 0;
}

} // namespace mirtel::x11
