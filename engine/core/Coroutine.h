// The C++20 coroutine library under its standard names. The browser build's libc++ still keeps
// it in <experimental/coroutine>; the compiler finds the traits there either way.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// Every coroutine of a file that includes this finds its traits there, which clang 14 warns of.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
