#pragma once

#include "mirtel/configuration/language.h"

namespace mirtel::cloud_protocol {

// The language a request is made in: the helper's own, written as in
// config.toml (configuration::language_code: "it", "en" or "lt").
using configuration::Language;
using configuration::language_code;

} // namespace mirtel::cloud_protocol
