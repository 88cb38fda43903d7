#pragma once

#include <expected>
#include <string>
#include <utility>

namespace mirtel::support {

template <class T, class E>
class Expected;

namespace expected_detail {

template <class U>
inline constexpr bool is_expected_or_unexpected = false;
template <class T, class E>
inline constexpr bool is_expected_or_unexpected<std::expected<T, E>> = true;
template <class E>
inline constexpr bool is_expected_or_unexpected<std::unexpected<E>> = true;
template <class T, class E>
inline constexpr bool is_expected_or_unexpected<Expected<T, E>> = true;

} // namespace expected_detail

// std::expected that the compiler insists on: libstdc++ 12 does not mark
// std::expected [[nodiscard]], so a dropped failure would compile silently.
// Everything std::expected offers works unchanged, and a plain std::expected
// converts to it.
template <class T, class E>
class [[nodiscard]] Expected : public std::expected<T, E> {
public:
    using std::expected<T, E>::expected;
    Expected(std::expected<T, E> const& other) : std::expected<T, E>(other) {}
    Expected(std::expected<T, E>&& other) : std::expected<T, E>(std::move(other)) {}

    // std::expected's own comparisons would take an Expected on the other
    // side for a plain value; these match first.
    template <class T2, class E2>
    friend bool operator==(Expected const& left, Expected<T2, E2> const& right) {
        return static_cast<std::expected<T, E> const&>(left) == static_cast<std::expected<T2, E2> const&>(right);
    }
    template <class U>
    requires(!expected_detail::is_expected_or_unexpected<U>) friend bool operator==(Expected const& left,
                                                                                    U const& value) {
        return left.has_value() && *left == value;
    }
    template <class G>
    friend bool operator==(Expected const& left, std::unexpected<G> const& error) {
        return !left.has_value() && left.error() == error.error();
    }
};

// The result of an operation whose failure travels as a short English text.
// A layer that passes the failure on puts its own context, a colon and a
// blank in front of the text.
template <class T>
using Result = Expected<T, std::string>;

} // namespace mirtel::support

// Evaluates the expression, an Expected (or std::expected); on failure returns
// its error from the enclosing function, otherwise gives its value (nothing
// for a void one). The enclosing function's error type must be constructible
// from the expression's. A comma outside parentheses (in a braced
// initialiser) needs no extra pair:
//
//     Settings settings = MIRTEL_TRY(read_settings(path));
//     MIRTEL_TRY(replace_file(path, text, 0600));
//     MIRTEL_TRY(StoredAccount{email, token}.save(path));
#define MIRTEL_TRY(...)                                                                                                \
    __extension__({                                                                                                    \
        auto&& mirtel_try_result_ = (__VA_ARGS__);                                                                     \
        if (!mirtel_try_result_.has_value())                                                                           \
            return std::unexpected(std::move(mirtel_try_result_).error());                                             \
        std::move(mirtel_try_result_).value();                                                                         \
    })
