#pragma once

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace mirtel::configuration {

// Remembers some environment variables and puts them back as they were when
// it is destroyed, so that a test may change them freely.
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::initializer_list<char const*> names) {
        for (char const* name : names) {
            char const* value = std::getenv(name);
            saved_.emplace(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    SavedEnvironment(SavedEnvironment const&) = delete;
    SavedEnvironment& operator=(SavedEnvironment const&) = delete;
    ~SavedEnvironment() {
        for (auto const& [name, value] : saved_)
            assign(name, value);
    }

    // Gives each remembered variable its value in `values` and unsets the others.
    void set(std::map<std::string, std::string> const& values) const {
        for (auto const& [name, old_value] : saved_) {
            auto const it = values.find(name);
            assign(name, it == values.end() ? std::nullopt : std::optional<std::string>(it->second));
        }
    }

private:
    static void assign(std::string const& name, std::optional<std::string> const& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace mirtel::configuration
