// OR and AND for the public flag enumerations of scaling and output format, whose fields may
// hold several flags at once. An enumeration opts in by specialising FlagEnumeration.
#pragma once

#include <type_traits>

namespace VorkalApi {

template <class E>
struct FlagEnumeration : std::false_type {};

template <class E>
requires FlagEnumeration<E>::value constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

template <class E>
requires FlagEnumeration<E>::value constexpr E operator&(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}

template <class E>
requires FlagEnumeration<E>::value constexpr E& operator|=(E& a, E b) {
    return a = a | b;
}

} // namespace VorkalApi
