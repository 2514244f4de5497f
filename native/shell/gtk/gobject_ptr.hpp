// Owners for GLib and GObject resources.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace velmora::shell {

/// A deleter that hands the pointer to a C library's own free function.
template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* resource) const {
        if (resource) Free(resource);
    }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, FreeWith<&g_object_unref>>;
using GCharPtr = std::unique_ptr<char, FreeWith<&g_free>>;
using GBytesPtr = std::unique_ptr<GBytes, FreeWith<&g_bytes_unref>>;
using GErrorPtr = std::unique_ptr<GError, FreeWith<&g_error_free>>;
using GDirPtr = std::unique_ptr<GDir, FreeWith<&g_dir_close>>;

}  // namespace velmora::shell
