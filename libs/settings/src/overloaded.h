#pragma once

namespace mirtel::settings {

// Visits a std::variant with one lambda per alternative.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

} // namespace mirtel::settings
