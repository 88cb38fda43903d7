#pragma once

namespace mirtel::support {

// Visits a std::variant with one lambda per alternative:
// std::visit(Overloaded{[](A const&) { ... }, [](B const&) { ... }}, value).
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

} // namespace mirtel::support
