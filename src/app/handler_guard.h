#pragma once

#include "app/application.h"

#include <type_traits>
#include <utility>

// Every event handler runs through here: an exception leaving it reaches the standard error
// display and the event loop goes on. No exception may cross Qt's event loop.
template <class F> void Guarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        if (Application)
            Application->HandleException();
    }
}

// Wraps a handler for connect(): guard([this] { Button1Click(); }). The signal's arguments reach a
// handler that takes them, guard([this](TMaskEdit* sender) { MaskEdit1Exit(sender); }).
template <class F> auto guard(F handler)
{
    return [handler = std::move(handler)](auto&&... args) {
        if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
            Guarded([&] { handler(std::forward<decltype(args)>(args)...); });
        else
            Guarded(handler);
    };
}
