// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tarkanis {

// A call's value, or the error that says why there is none: how the model hands every failure that
// the user must read to its caller, so that a caller checks one thing and catches nothing. (What
// std::expected does; C++20 has none.)
template <typename Value, typename Error> class [[nodiscard]] Result {
    static_assert(!std::is_same_v<Value, Error>, "a value must not be mistaken for an error");

public:
    Result(Value value)
        : m_state(std::in_place_index<0>, std::move(value))
    { }
    Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    { }

    bool hasValue() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return hasValue(); }

    // Each only on its own side: the other throws std::bad_variant_access, a caller's mistake.
    const Value& value() const { return std::get<0>(m_state); }
    Value& value() { return std::get<0>(m_state); }
    const Error& error() const { return std::get<1>(m_state); }

private:
    std::variant<Value, Error> m_state;
};

} // namespace tarkanis
