// SPDX-License-Identifier: MIT
// One visitor out of several lambdas, one per alternative of a std::variant.
#pragma once

namespace tarvex {

template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace tarvex
