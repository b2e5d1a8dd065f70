#pragma once

#include "platform/application.h"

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

// Wraps a handler for connect(): guard([this] { Button1Click(); }).
template <class F> auto guard(F handler)
{
    return [handler = std::move(handler)](auto&&...) { Guarded(handler); };
}
